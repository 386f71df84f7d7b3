// velhost run's exit status: a script that ran clean exits 0; a failing line is reported where
// it happened, the rest of the script still plays, and the run exits 1 with a summary on
// stderr. A form that could not initialize fails the run the same way.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/suite/server/server_process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

struct Case {
    const char* script;
    int code;
    const char* summary;  // the last line on stderr ("" for none)
    const char* played;   // a line the output must still hold
};

TEST(VelhostExit, AFailingScriptLineFailsTheRun) {
    veltest::TempDir dir;
    const Case cases[] = {
        {"show frmQMLK07.Caption\n", 0, "", "result"},
        {"bogus\nshow frmQMLK07.Caption\n", 1, "velhost: 1 script line(s) failed, the first at line 1",
         "frmQMLK07.Caption="},
        {"# comment\nshow frmQMLK07.Caption\nclick nosuch\nselect lstCondition nosuch\nshow frmQMLK07.Caption\n", 1,
         "velhost: 2 script line(s) failed, the first at line 3", "error line 4: "},
        {"key ed01 NoSuchKey\n", 1, "velhost: 1 script line(s) failed, the first at line 1", "error line 1: unknown key NoSuchKey"},
    };
    for (const Case& c : cases) {
        dir.Write("script.txt", c.script);
        std::string cmd = "env -u VEL_REGISTRY VEL_SERVER_DB=" + veltest::ShellQuote(dir.File("local.db")) +
                          " TMPDIR=" + veltest::ShellQuote(dir.Path()) + " " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " run --local " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " +
                          veltest::ShellQuote(dir.File("script.txt")) + " 2>" + veltest::ShellQuote(dir.File("stderr"));
        int code = -1;
        std::string out = veltest::ShellOutput(cmd, &code);
        std::ifstream e(dir.File("stderr"));
        std::stringstream err;
        err << e.rdbuf();
        EXPECT_EQ(code, c.code) << c.script << out << err.str();
        EXPECT_NE(out.find(c.played), std::string::npos) << c.script << out;
        if (*c.summary) EXPECT_NE(err.str().find(std::string(c.summary) + "\n"), std::string::npos) << c.script << err.str();
        else EXPECT_EQ(err.str().find("failed"), std::string::npos) << err.str();
    }
    int code = -1;
    veltest::ShellOutput(veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " run --local " +
                             veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " +
                             veltest::ShellQuote(dir.File("absent.txt")) + " 2>/dev/null",
                         &code);
    EXPECT_EQ(code, 1);

    // A server that is gone: the form does not initialize, even an empty script fails.
    int port;
    {
        ServerProcess server(dir.File("server.db"));
        port = server.Port();
    }
    dir.Write("empty.txt", "");
    std::string out = veltest::ShellOutput(veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " run --server localhost:" +
                                               std::to_string(port) + " " +
                                               veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " +
                                               veltest::ShellQuote(dir.File("empty.txt")) + " 2>&1",
                                           &code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("initialize -1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("velhost: the module's form did not initialize (initialize -1)\n"), std::string::npos) << out;
}

}  // namespace
