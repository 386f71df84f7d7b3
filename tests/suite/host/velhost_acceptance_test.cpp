// A person whose OK was refused for a wrong field mends that field with Backspace and sends
// again, with velhost against a real velserver: the mended value goes, and only it.
#include <gtest/gtest.h>

#include <string>

#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// Members are built in declaration order: the temp dir, then VEL_PASSWORD, then the server. That
// is why server_'s initializer can use dir_ for its database path.
class VelhostAcceptance : public ::testing::Test {
protected:
    VelhostAcceptance() : server_(dir_.File("server.db")) {}

    std::string Velhost(const std::string& words) {
        // Removing VEL_REGISTRY from the environment stops velhost from reading a registry file
        // named there; standard error is merged into the returned output.
        std::string cmd = "env -u VEL_REGISTRY TMPDIR=" + veltest::ShellQuote(dir_.Path()) + " " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " " + words + " 2>&1";
        return veltest::ShellOutput(cmd);
    }
    std::string Server() const { return "--server localhost:" + std::to_string(server_.Port()); }
    std::string Play(const std::string& script) {
        dir_.Write("script.txt", script);
        return Velhost("run " + Server() + " " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " +
                       veltest::ShellQuote(dir_.File("script.txt")));
    }
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    veltest::TempDir dir_;
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
    ServerProcess server_;
};

}  // namespace

TEST_F(VelhostAcceptance, ARefusedFieldMendedWithBackspaceIsSent) {
    // The first OK is refused for month 13; two Backspaces turn "2024/13" into "2024/", and typing
    // 05 gives 202405. The footer code ZZZ is then refused, erased with three Backspaces and
    // replaced by F02 before the final OK.
    std::string out = Play(
        "type ed01 2024/13\nclick btnOk\n"
        "key ed01 Backspace Backspace\ntype ed01 05\nvalue ed01\n"
        "set edNoteID ZZZ\nclick btnOk\n"
        "key edNoteID Backspace Backspace Backspace\ntype edNoteID F02\nkey edNoteID Tab\nshow edNote1.Text\n"
        "click btnOk\n");
    EXPECT_NE(out.find("dialog error 日期或时间格式不正确！"), std::string::npos) << out;
    EXPECT_NE(out.find("dialog warning 页脚代号不存在！"), std::string::npos) << out;
    EXPECT_TRUE(Has(out, "ed01=\"202405\"")) << out;
    EXPECT_TRUE(Has(out, "edNote1.Text=机密资料")) << out;
    ASSERT_NE(out.find("作业已送出"), std::string::npos) << out;

    // Exactly one QMLK07 job must reach the server, so the refused sends left none behind.
    std::string jobs = Velhost("jobs " + Server());
    size_t first = jobs.find("QMLK07");
    ASSERT_NE(first, std::string::npos) << jobs;
    EXPECT_EQ(jobs.find("QMLK07", first + 1), std::string::npos) << jobs;
}
