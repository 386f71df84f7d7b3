// The work center on a Big5 screen, on a Big5 machine and on a GB one: the form's texts reach
// the browser as UTF-8 in traditional characters, the lookup window shows the server's rows as
// they are, and the person's input and the form's answers travel as on a GB screen.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/client_install.h"
#include "tests/support/temp_dir.h"

namespace {

using veltest::web::Browser;
using veltest::web::Reply;

TEST(WebBig5, ABig5ScreenShowsTheFormInTraditionalCharactersOnABig5OrAGbMachine) {
    struct Machine {
        const char* what;
        const char* acp;
        bool screenConfigured;  // UICodePage=950 in the installed client, else the machine's own
        const char* title;      // the title bar is the machine's: converted on a Big5 machine only
    } machines[] = {
        {"Big5 machine", "950", false, "成本差異分析表"},
        {"GB machine with a Big5 screen", "936", true, "成本差异分析表"},
    };
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.what);
        veltest::TempDir dir, installed;
        std::vector<std::string> env = {std::string("VEL_ACP=") + m.acp};
        if (m.screenConfigured) {
            // The installed client keeps its code pages when the gateway runs on its own server.
            env.push_back("VEL_REGISTRY=" + veltest::WriteClientInstallation(installed, "127.0.0.1", 211,
                                                                             "[CodePage]\nUICodePage=950\n"));
        }
        veltest::Gateway gateway(dir, env);
        ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
        Browser b{gateway.Port(), "", ""};
        ASSERT_TRUE(b.SignIn("DS", "demo"));
        std::string state = b.FormState();
        ASSERT_FALSE(state.empty());
        EXPECT_NE(state.find(std::string("\"caption\":\"") + m.title), std::string::npos) << state.substr(0, 300);
        for (const char* text : {"選擇倉庫", "僅打印有差異者", "公曆 YYYYMMDD", "系統選項"})
            EXPECT_NE(state.find(text), std::string::npos) << text << "\n" << state.substr(0, 600);
        for (const char* text : {"选择仓库", "仅打印有差异者", "公历"})
            EXPECT_EQ(state.find(text), std::string::npos) << "a simplified text reached the page: " << text;

        // The lookup window shows the server's rows; the picked code reaches the form.
        Reply lookup = b.Post("/api/input", "op=click&name=sp03.btnBegin");
        EXPECT_NE(lookup.body.find("[\"W01\",\"原料仓\",\"1\"]"), std::string::npos)
            << lookup.body.substr(lookup.body.find("\"window\""), 300);
        Reply picked = b.Post("/api/input", "op=pick&text=[1]");
        EXPECT_TRUE(std::regex_search(picked.body, std::regex("\"name\":\"edBegin\",[^}]*\"caption\":\"W02\"")));

        // A wrong date is said in traditional characters; a right one gets its job reference.
        ASSERT_EQ(b.Post("/api/input", "op=type&name=ed01&text=2026/13").status, 200);
        Reply wrong = b.Post("/api/input", "op=click&name=btnOk");
        EXPECT_NE(wrong.body.find("日期或時間格式不正確"), std::string::npos) << wrong.body.substr(0, 600);
        EXPECT_EQ(b.Post("/api/input", "op=answer&name=ok").status, 200);
        ASSERT_EQ(b.Post("/api/input", "op=set&name=ed01&text=2026/12").status, 200);
        std::string ok = b.Post("/api/input", "op=click&name=btnOk").body;
        EXPECT_TRUE(std::regex_search(ok, std::regex("作業編號：J\\d{8}-\\d+"))) << ok.substr(0, 600);
        b.Post("/api/signout", "");
    }
}

}  // namespace
