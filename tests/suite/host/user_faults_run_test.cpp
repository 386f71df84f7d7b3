// Faults a user met through velhost run, played again as that user: message texts in words,
// and a module file named without its suffix letter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// Plays `script` in local mode with the module file `module`; answers velhost's output.
std::string Play(const veltest::TempDir& dir, const std::string& module, const std::string& script) {
    dir.Write("script.txt", script);
    std::string cmd = "env -u VEL_REGISTRY VEL_SERVER_DB=" + veltest::ShellQuote(dir.File("local.db")) + " TMPDIR=" +
                      veltest::ShellQuote(dir.Path()) + " " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") +
                      " run --local " + veltest::ShellQuote(module) + " " + veltest::ShellQuote(dir.File("script.txt")) +
                      " 2>&1";
    return veltest::ShellOutput(cmd);
}

bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

}  // namespace

TEST(UserFaultsRun, MessagesOfTheReportFormAreSaidInWords) {
    veltest::TempDir dir;
    std::string out = Play(dir, std::string(VEL_BIN_DIR) + "/QMLK07C.so",
                           "click chkView\nclick chkHTML\nclick chkDirectPrint\n"  // no output left
                           "type edNoteID ZZZ\nkey edNoteID Tab\n"                   // no such footer code
                           "type edSignInID ZZZ\nkey edSignInID Tab\n");             // nor sign-off code
    EXPECT_TRUE(Has(out, "dialog information 请至少选择一种报表生成方式！")) << out;
    EXPECT_TRUE(Has(out, "dialog warning 页脚代号不存在！")) << out;
    EXPECT_TRUE(Has(out, "dialog warning 签核代号不存在！")) << out;
    EXPECT_EQ(out.find("Can not Get Message"), std::string::npos) << out;
}

TEST(UserFaultsRun, AModuleFileWithoutItsSuffixLetterIsStillProgramQmlk07) {
    veltest::TempDir dir;
    const std::string module = dir.File("QMLK07.so");
    std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/QMLK07C.so", module);
    std::string out = Play(dir, module, "show frmQMLK07.Caption\n");
    EXPECT_TRUE(Has(out, "initialize 0")) << out;
    // The program's name from its master record, found by the identifier QMLK07.
    EXPECT_TRUE(Has(out, "frmQMLK07.Caption=成本差异分析表[示范公司]")) << out;
}
