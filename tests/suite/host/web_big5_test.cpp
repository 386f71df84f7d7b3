// The work center on a Big5 screen: the form's texts reach the browser as UTF-8 in traditional
// characters, and the person's input and the form's answers travel as on a GB screen.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/temp_dir.h"

namespace {

using veltest::web::Browser;

TEST(WebBig5, ABig5MachineShowsTheFormInTraditionalCharacters) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir, {"VEL_ACP=950"});
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    Browser b{gateway.Port(), "", ""};
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    std::string state = b.FormState();
    ASSERT_FALSE(state.empty());
    for (const char* text : {"成本差異分析表", "選擇倉庫", "僅打印有差異者"})
        EXPECT_NE(state.find(text), std::string::npos) << text << "\n" << state.substr(0, 600);
    EXPECT_EQ(state.find("差异"), std::string::npos) << "a simplified text reached the page";
    // The person's input reaches the form as on any screen; the answer comes back traditional.
    ASSERT_EQ(b.Post("/api/input", "op=type&name=ed01&text=2026/12").status, 200);
    std::string ok = b.Post("/api/input", "op=click&name=btnOk").body;
    EXPECT_TRUE(std::regex_search(ok, std::regex("作業編號：J\\d{8}-\\d+"))) << ok.substr(0, 600);
    b.Post("/api/signout", "");
}

}  // namespace
