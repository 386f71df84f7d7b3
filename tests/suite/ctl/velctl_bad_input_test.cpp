// velctl on input it cannot use: a message naming the fault on stderr, nothing on stdout
// and exit 1 (wrong arguments stay exit 2 with the usage).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// The exit code and both output streams of one velctl run. The code starts at -1 unless
// ShellOutput fills it in.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

class VelctlBadInput : public ::testing::Test {
protected:
    // Each run points VEL_REGISTRY at a registry file inside the test's own temporary directory,
    // so until a test writes that file velctl finds no store. Every word is shell-quoted, so an
    // empty word or a "/" still reaches velctl as one argument.
    Result Run(const std::vector<std::string>& words) {
        std::string cmd = "env VEL_REGISTRY=" + veltest::ShellQuote(dir_.File("registry.ini")) + " " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velctl");
        for (const auto& w : words) cmd += " " + veltest::ShellQuote(w);
        // Stderr is redirected into a file and read back after the run, which keeps it apart from
        // the stdout text that ShellOutput returns.
        cmd += " 2>" + veltest::ShellQuote(dir_.File("stderr"));
        Result r;
        r.out = veltest::ShellOutput(cmd, &r.code);
        // The file is read as raw bytes, so the messages, including the Chinese ones, are compared
        // byte for byte.
        std::ifstream e(dir_.File("stderr"), std::ios::binary);
        std::stringstream text;
        text << e.rdbuf();
        r.err = text.str();
        return r;
    }
    veltest::TempDir dir_;
};

// Each case must exit 1, leave stdout empty and print exactly its one-line message. The cases are
// type codes outside 1..5 (7, 0, -1 and 6), a date that does not exist (20240230, since February
// 2024 has 29 days) or is too short, a unit other than Y, M or D (including an empty one), a shift
// past 99991231, a resolve whose base or offset cannot be read, and rules that give no first run.
TEST_F(VelctlBadInput, DateRoutinesThatGiveNothingFailWithTheReason) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    const Case cases[] = {
        {{"date", "format", "7", "/", "20240507"}, "velctl date: unknown date type code 7 (1..5)\n"},
        {{"date", "format", "0", "/", "20240507"}, "velctl date: unknown date type code 0 (1..5)\n"},
        {{"date", "format-ym", "-1", "/", "20240507"}, "velctl date: unknown date type code -1 (1..5)\n"},
        {{"date", "format", "1", "/", "20240230"}, "velctl date: not a yyyymmdd date: '20240230'\n"},
        {{"date", "format-ym", "1", "/", "2024"}, "velctl date: not a yyyymmdd date: '2024'\n"},
        {{"date", "parse", "1", "/", "2024/13/01"}, "velctl date: cannot read '2024/13/01' as a date of type 1\n"},
        {{"date", "parse", "6", "/", "2024/05/01"}, "velctl date: unknown date type code 6 (1..5)\n"},
        {{"date", "parse", "2", "/", ""}, "velctl date: cannot read '' as a date of type 2\n"},
        {{"date", "shift", "20240131", "W", "1"}, "velctl date: unknown unit 'W' (Y, M or D)\n"},
        {{"date", "shift", "20240131", "", "1"}, "velctl date: unknown unit '' (Y, M or D)\n"},
        {{"date", "shift", "2024013", "D", "1"}, "velctl date: cannot shift '2024013' by 1 D\n"},
        {{"date", "shift", "99991231", "D", "1"}, "velctl date: cannot shift '99991231' by 1 D\n"},
        {{"date", "resolve", "2024", "1", "1", "0", "0"},
         "velctl date: cannot resolve base '2024' with offset '1', unit '1', mode '0', days '0'\n"},
        {{"date", "resolve", "20240515", "x", "1", "0", "0"},
         "velctl date: cannot resolve base '20240515' with offset 'x', unit '1', mode '0', days '0'\n"},
        {{"date", "first-run", "20240508", "weekly:1:9"},
         "velctl date: the rule 'weekly:1:9' gives no run date from '20240508'\n"},
        {{"date", "first-run", "20240508", "monthly-weekday:1:6:1"},
         "velctl date: the rule 'monthly-weekday:1:6:1' gives no run date from '20240508'\n"},
        {{"date", "first-run", "2024", "daily:1"}, "velctl date: the rule 'daily:1' gives no run date from '2024'\n"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.words);
        EXPECT_EQ(r.code, 1) << testing::PrintToString(c.words);
        EXPECT_EQ(r.out, "") << testing::PrintToString(c.words);
        EXPECT_EQ(r.err, c.message) << testing::PrintToString(c.words);
    }
}

// The fields are still shown, so the administrator sees how far the reader got.
TEST_F(VelctlBadInput, ConfigWithAnErrorCodeShowsItAndFails) {
    // No registry file has been written yet, so the client and server configurations both report
    // E;000015. Stdout still carries the ErrorCode line even though the exit code is 1.
    Result noStore = Run({"config", "client"});
    EXPECT_EQ(noStore.code, 1);
    EXPECT_NE(noStore.out.find("ErrorCode=E;000015\n"), std::string::npos) << noStore.out;
    EXPECT_EQ(noStore.err, "velctl config: client configuration error E;000015: 无法读取系统注册表设置，请重新安装客户端！\n");
    Result server = Run({"config", "server"});
    EXPECT_EQ(server.code, 1);
    EXPECT_NE(server.err.find("server configuration error E;000015"), std::string::npos) << server.err;

    // Now the registry points at a client directory whose ini gives ComputerName only as " ;".
    // That is reported as having no server address, E;000016.
    dir_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + dir_.File("client") + "\n");
    dir_.Write("client/VantrelC.ini", "[Server Information]\nComputerName= ;\n");
    Result noServer = Run({"config", "client"});
    EXPECT_EQ(noServer.code, 1);
    EXPECT_NE(noServer.out.find("ErrorCode=E;000016\n"), std::string::npos) << noServer.out;
    EXPECT_EQ(noServer.err, "velctl config: client configuration error E;000016: 客户端配置中没有应用服务器地址！\n");

    // With a real name, the same command exits 0 and writes nothing to stderr.
    dir_.Write("client/VantrelC.ini", "[Server Information]\nComputerName=alpha\n");
    Result good = Run({"config", "client"});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(good.err, "");
}

}  // namespace
