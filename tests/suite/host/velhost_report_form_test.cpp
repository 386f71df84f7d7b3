// The report form's footer and sign-off blocks as a person uses them through velhost run,
// against a real velserver over TCP: codes typed or picked, their lines, their messages.
#include <gtest/gtest.h>

#include <regex>

#include "tests/suite/server/server_process.h"
#include "tests/support/shell.h"
#include "tests/support/demo_users.h"
#include "tests/support/temp_dir.h"

namespace {

class VelhostReportForm : public ::testing::Test {
protected:
    void SetUp() override { server_ = std::make_unique<ServerProcess>(dir_.File("server.db")); }
    // Plays `script` against the server; answers velhost's output.
    std::string Play(const std::string& script) {
        dir_.Write("script.txt", script);
        std::string cmd = "env -u VEL_REGISTRY TMPDIR=" + veltest::ShellQuote(dir_.Path()) + " " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " run --server localhost:" +
                          std::to_string(server_->Port()) + " " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " +
                          veltest::ShellQuote(dir_.File("script.txt")) + " 2>&1";
        return veltest::ShellOutput(cmd);
    }
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    veltest::TempDir dir_;
    // velhost signs in over TCP as its default user, the demo user.
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
    std::unique_ptr<ServerProcess> server_;
};

}  // namespace

TEST_F(VelhostReportForm, AFooterCodeFillsItsLinesAndAnUnknownOneIsRefused) {
    // The program's defaults first, then F02 typed over F01, then an unknown code.
    std::string out = Play(
        "show edNoteID.Text\nshow edNote1.Text\n"
        "set edNoteID F02\nkey edNoteID Tab\n"
        "show edNote1.Text\nshow edNote2.Text\nshow edNote3.Text\n"
        "type ed01 2024/03\nvalue grpNote\n"
        "set edNoteID F99\nkey edNoteID Tab\n"
        "show edNoteID.Text\nshow edNote1.Text\nshow frmQMLK07.ActiveControl\n"
        "set edNoteID F0\npick [0]\nkey edNoteID F2\nkey edNoteID Tab\nvalue grpNote\n");
    EXPECT_TRUE(Has(out, "edNoteID.Text=F01")) << out;
    EXPECT_TRUE(Has(out, "edNote1.Text=本表仅供内部使用")) << out;
    EXPECT_TRUE(Has(out, "edNote1.Text=机密资料")) << out;
    EXPECT_TRUE(Has(out, "edNote2.Text=请勿外传")) << out;
    EXPECT_TRUE(Has(out, "edNote3.Text=")) << out;
    EXPECT_TRUE(Has(out, "grpNote=[\"每页打印页脚\",false,\"F02\",\"机密资料\",\"请勿外传\",\"\"]")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\ndialog warning .*不存在！\n"))) << out;
    EXPECT_TRUE(Has(out, "edNoteID.Text=")) << out;
    EXPECT_TRUE(Has(out, "edNote1.Text=")) << out;
    EXPECT_TRUE(Has(out, "frmQMLK07.ActiveControl=edNoteID")) << out;
    // F2 in the code: the picked code and its lines, accepted when left.
    EXPECT_TRUE(Has(out, "grpNote=[\"每页打印页脚\",false,\"F01\",\"本表仅供内部使用\",\"金额单位：元\",\"\"]")) << out;
}

TEST_F(VelhostReportForm, TheSignOffButtonPicksACodeWithItsLines) {
    std::string out = Play(
        "set edSignInID S0\n"  // the lookup window searches for what was typed
        "pick [1]\nclick btnSignIn\n"
        "show edSignInID.Text\nshow edSignIn1.Text\nshow edSignIn2.Text\nshow edSignIn3.Text\n"
        "key edSignInID Tab\nshow edSignIn1.Text\n"
        "set edSignInID S01\nkey edSignInID Tab\nshow edSignIn3.Text\n");
    EXPECT_TRUE(Has(out, "lookup CMSMS 01")) << out;
    EXPECT_TRUE(Has(out, "lookup rows [[\"S01\",\"三级签核\",\"制表\",\"审核\",\"核准\"],"
                         "[\"S02\",\"两级签核\",\"经办\",\"主管\",\"\"]]")) << out;
    EXPECT_TRUE(Has(out, "edSignInID.Text=S02")) << out;
    EXPECT_TRUE(Has(out, "edSignIn1.Text=经办")) << out;
    EXPECT_TRUE(Has(out, "edSignIn2.Text=主管")) << out;
    EXPECT_TRUE(Has(out, "edSignIn3.Text=")) << out;
    EXPECT_TRUE(Has(out, "edSignIn3.Text=核准")) << out;
    EXPECT_EQ(out.find("dialog"), std::string::npos) << out;
}
