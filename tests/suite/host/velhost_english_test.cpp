// velhost run and the work center on an English screen (UICodePage=437) with an English
// language pack: the pack's texts replace the authored ones, the rest still reads as the GB
// text it is, on an English machine as on a GB one, and the form works as on any screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/client_install.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

class EnglishScreen : public ::testing::Test {
protected:
    EnglishScreen() {
        veltest::WriteClientInstallation(dir_, "127.0.0.1", 211, "[CodePage]\nUICodePage=437\n");
        dir_.Write("client/MultiLanguage/ENG/TfrmQMLK07.Lng",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><frmQMLK07><lbl01 Caption=\"Year-month\"/>"
                   "<sp02 Caption=\"Items\" HintWord=\"Range\"/><chk04 Caption=\"Differences only\"/></frmQMLK07>");
    }
    std::string Play(const std::string& script, const std::string& acp) {
        dir_.Write("script.txt", script);
        auto q = veltest::ShellQuote;
        return veltest::ShellOutput("env VEL_ACP=" + acp + " VEL_REGISTRY=" + q(dir_.File("registry.ini")) +
                                    " VEL_SERVER_DB=" + q(dir_.File("local.db")) + " TMPDIR=" + q(dir_.Path()) + " " +
                                    q(std::string(VEL_BIN_DIR) + "/velhost") + " run " +
                                    q(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " + q(dir_.File("script.txt")) + " 2>&1");
    }
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    veltest::TempDir dir_;
};

TEST_F(EnglishScreen, ThePacksTextsShowAndTheRestReadsAsGbOnAnEnglishOrAGbMachine) {
    const std::string script =
        "show lbl01.Caption\nshow sp02.Caption\nshow sp02.chkUserChoice.Caption\nshow chk04.Caption\n"
        "show lblToday.Caption\nshow lbl01.Font.Name\n"
        "type ed01 2026/13\nclick btnOk\nset ed01 2026/12\nclick btnOk\n";
    for (const char* acp : {"437", "936"}) {
        SCOPED_TRACE(std::string("machine code page ") + acp);
        std::string out = Play(script, acp);
        for (const char* line : {"lbl01.Caption=Year-month", "sp02.Caption=Items", "sp02.chkUserChoice.Caption=Range",
                                 "chk04.Caption=Differences only", "lblToday.Caption=制表日期", "lbl01.Font.Name=Tahoma",
                                 "dialog error 日期或时间格式不正确！"})
            EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
        EXPECT_TRUE(std::regex_search(out, std::regex("result 1 \"J\\d{8}-\\d{6}\""))) << out;
        EXPECT_EQ(out.find("error line"), std::string::npos) << out;
        std::filesystem::remove(dir_.File("local.db"));
    }
}

// The work center on the installed client (its own server, as the installed client names local
// mode): the page shows the installed packs' texts and the English title; the packs outlive the
// gateway's installation.
TEST_F(EnglishScreen, TheWorkCenterShowsThePacksTexts) {
    auto gateway = std::make_unique<veltest::Gateway>(
        dir_, std::vector<std::string>{"VEL_ACP=936", "VEL_REGISTRY=" + dir_.File("registry.ini")}, std::vector<std::string>{});
    ASSERT_GT(gateway->Port(), 0) << "velhost web did not start";
    veltest::web::Browser b{gateway->Port(), "", ""};
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    std::string state = b.FormState();
    for (const char* text : {"\"caption\":\"Cost Difference Report", "\"caption\":\"Year-month\"", "\"caption\":\"Items\"",
                             "\"caption\":\"Differences only\"", "\"caption\":\"制表日期\""})
        EXPECT_NE(state.find(text), std::string::npos) << text << "\n" << state.substr(0, 400);
    ASSERT_EQ(b.Post("/api/input", "op=type&name=ed01&text=2026/13").status, 200);
    std::string wrong = b.Post("/api/input", "op=click&name=btnOk").body;
    EXPECT_NE(wrong.find("日期或时间格式不正确"), std::string::npos) << wrong.substr(0, 600);
    EXPECT_EQ(b.Post("/api/input", "op=answer&name=ok").status, 200);
    b.Post("/api/signout", "");
    gateway.reset();
    EXPECT_TRUE(std::filesystem::exists(dir_.File("client/MultiLanguage/ENG/TfrmQMLK07.Lng")));
}

}  // namespace
