// velctl as an administrator runs it: the built binary, its output and its exit code.
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }

class VelctlTest : public ::testing::Test {
protected:
    // Runs velctl with the given words; `env` is prepended as NAME=value words, `input` is
    // its standard input.
    Result Run(const std::vector<std::string>& words, const std::vector<std::string>& env = {},
               const std::string& input = "") {
        // Standard input is written on every run, even when empty, so the redirect below always
        // names an existing file.
        dir_.Write("stdin", input);
        // VEL_REGISTRY points at registry.ini in this test's directory, so velctl reads only what
        // the test writes there (nothing until a test writes one), and TMPDIR keeps its temporary
        // files in the same directory.
        std::string cmd = "env VEL_REGISTRY=" + Quote(dir_.File("registry.ini")) + " TMPDIR=" + Quote(dir_.File("tmp"));
        // Extra NAME=value words come after the fixed ones, so env applies them last and a test
        // can override either fixed setting.
        for (const auto& e : env) cmd += " " + Quote(e);
        // The binary comes from the build directory, not from PATH.
        cmd += " " + Quote(std::string(VEL_BIN_DIR) + "/velctl");
        for (const auto& w : words) cmd += " " + Quote(w);
        // Standard error goes to its own file, so r.out holds standard output alone and the usage
        // text can be checked apart from it.
        cmd += " <" + Quote(dir_.File("stdin")) + " 2>" + Quote(dir_.File("stderr"));
        Result r;
        r.out = veltest::ShellOutput(cmd, &r.code);
        // The stderr file is read back in 4096-byte pieces; if it cannot be opened, err stays
        // empty.
        std::FILE* e = std::fopen(dir_.File("stderr").c_str(), "rb");
        if (e) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
            std::fclose(e);
        }
        return r;
    }
    // For runs that should succeed: a nonzero exit fails the test and prints standard error, but
    // the output is still returned so the caller's comparison reports too.
    std::string Out(const std::vector<std::string>& words, const std::vector<std::string>& env = {},
                    const std::string& input = "") {
        Result r = Run(words, env, input);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    // Whole-line match: the leading newline lets the first line match, and the trailing one keeps
    // "ErrorCode=" from matching "ErrorCode=E;000015". A last line without a newline never
    // matches.
    static bool Has(const std::string& out, const std::string& line) {
        return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
    }

    veltest::TempDir dir_;
};

// Each expected text includes its newline: "\n" means one empty line was printed (hourly:2
// first-run), and "" means nothing at all (hourly:2 runs).
TEST_F(VelctlTest, DateCommands) {
    struct Case {
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        {{"date", "first-run", "20240508", "weekly:1:5"}, "20240510\n"},
        {{"date", "first-run", "20240508", "weekly:1:1"}, "20240513\n"},
        {{"date", "first-run", "20240508", "monthly-weekday:1:0:5"}, "20240607\n"},
        {{"date", "first-run", "20240531", "monthly-weekday:1:4:5"}, "20240531\n"},
        {{"date", "first-run", "20240410", "monthly-day:1:31"}, "20240430\n"},
        {{"date", "first-run", "20240508", "daily:3"}, "20240508\n"},
        {{"date", "first-run", "20240508", "hourly:2"}, "\n"},
        {{"date", "runs", "20240110", "monthly-day:1:31", "3"}, "20240131\n20240229\n20240331\n"},
        {{"date", "runs", "20240508", "hourly:2", "3"}, ""},
        {{"date", "shift", "20240131", "M", "1"}, "20240229\n"},
        {{"date", "shift", "20240131", "m", "-1"}, "20231231\n"},
        {{"date", "resolve", "20240515", "-1", "1", "2", "0"}, "20240430\n"},
        {{"date", "resolve", "20240515", "0", "0", "1", "0"}, "20240512\n"},
        {{"date", "resolve", "202405", "2", "1", "0", "0"}, "202407\n"},
        {{"date", "format", "1", "/", "20240507"}, "2024/05/07\n"},
        {{"date", "format", "4", "/", "20240507"}, "113/05/07\n"},
        {{"date", "format", "3", "", "20240507"}, "07052024\n"},
        {{"date", "format-ym", "2", "/", "20240507"}, "05/2024\n"},
        {{"date", "parse", "1", "/", "2024 / 5 / 7"}, "20240507\n"},
        {{"date", "parse", "1", "/", "2024/02/30"}, "20240301\n"},
        {{"date", "valid", "20240229"}, "true\n"},
        {{"date", "valid", "17521231"}, "false\n"},
        {{"date", "valid", ""}, "true\n"},
    };
    // Each row goes through Out, so a nonzero exit fails it too, and the words are printed to show
    // which row failed.
    for (const auto& c : cases) EXPECT_EQ(Out(c.words), c.expected) << testing::PrintToString(c.words);
}

// Texts on the command line are UTF-8 and go through the machine's code page both ways.
TEST_F(VelctlTest, TextsTravelThroughTheCodePage) {
    // The separator is a multibyte character; the same output under VEL_ACP=950 shows the result
    // does not depend on that setting.
    EXPECT_EQ(Out({"date", "format", "1", "年", "20240507"}), "2024年05年07\n");
    EXPECT_EQ(Out({"date", "format", "1", "年", "20240507"}, {"VEL_ACP=950"}), "2024年05年07\n");
    EXPECT_EQ(Out({"date", "parse", "1", "年", "2024年5年7"}), "20240507\n");
    std::string stored = Out({"password", "encode", "密码"});
    ASSERT_EQ(stored.size(), 9u);  // two GBK characters, two hexadecimal digits per byte
    // The newline is dropped so only the hexadecimal digits are passed back to decode.
    stored.pop_back();
    EXPECT_EQ(Out({"password", "decode", stored}), "密码\n");
}

TEST_F(VelctlTest, Passwords) {
    EXPECT_EQ(Out({"password", "encode", "a"}), "b0\n");
    EXPECT_EQ(Out({"password", "decode", "b0"}), "a\n");
    std::string empty = Out({"password", "encode", ""});
    // An empty password does not encode to an empty string: 74 hexadecimal digits plus the newline
    // are expected, and decoding them gives back an empty line.
    EXPECT_EQ(empty.size(), 2 * 37 + 1u);
    empty.pop_back();
    EXPECT_EQ(Out({"password", "decode", empty}), "\n");
    // Text that does not decode still exits 0, with the message on standard output.
    EXPECT_EQ(Out({"password", "decode", "zz"}), "Vel_Say_Password_Error\n");
}

TEST_F(VelctlTest, WrongArgumentsExitTwoWithUsage) {
    // Each command line here must be rejected with exit 2, no standard output and the usage on
    // standard error. They cover missing words, non-numeric counts, an unknown schedule kind, and
    // call addresses whose port is absent, above 65535 or zero.
    std::vector<std::vector<std::string>> bad = {
        {},
        {"nosuch"},
        {"date"},
        {"date", "shift", "20240131", "M"},
        {"date", "shift", "20240131", "M", "x"},
        {"date", "format", "a", "/", "20240507"},
        {"date", "first-run", "20240508", "weekly:1"},
        {"date", "first-run", "20240508", "yearly:1"},
        {"date", "first-run", "20240508", "weekly:1:x"},
        {"config"},
        {"config", "both"},
        {"password", "decode"},
        {"convert"},
        {"convert", "gb2big5", "x"},
        {"convert", "big5"},
        {"call", "SQLType"},                  // no port
        {"call", "127.0.0.1:99999", "SQLType"},
        {"call", "127.0.0.1:0", "SQLType"},
        {"call", "127.0.0.1:211"},            // no method
    };
    for (const auto& words : bad) {
        Result r = Run(words);
        EXPECT_EQ(r.code, 2) << testing::PrintToString(words);
        EXPECT_EQ(r.out, "") << testing::PrintToString(words);
        EXPECT_NE(r.err.find("usage: velctl"), std::string::npos) << testing::PrintToString(words) << r.err;
    }
    // help is the one usage request that succeeds: exit 0, with the usage on standard output.
    Result help = Run({"help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("velctl config client | server"), std::string::npos);
}

TEST_F(VelctlTest, ConvertRoundTripsThroughTheLanguageLibrary) {
    const std::string gb = "\xB9\xFA\xBC\xD2\xCD\xB3\xBC\xC6\xBE\xD6\r\nQMLK07\n";    // 国家统计局
    const std::string big5 = "\xB0\xEA\xAE\x61\xB2\xCE\xAD\x70\xA7\xBD\r\nQMLK07\n";  // 國家統計局
    // The text goes in on standard input and comes out on standard output; the CRLF and the ASCII
    // tail must pass through unchanged.
    EXPECT_EQ(Out({"convert", "gb2big5"}, {}, gb), big5);
    EXPECT_EQ(Out({"convert", "big52gb"}, {}, big5), gb);
    // Empty input gives empty output and exit 0.
    EXPECT_EQ(Out({"convert", "gb2big5"}, {}, ""), "");
    // Input larger than one conversion block, ending without a newline.
    std::string manyGb, manyBig5;
    // 19 bytes × 120000 = 2,280,000 bytes. The first 4 bytes are then added, so the input ends
    // mid-line.
    for (int i = 0; i < 120000; ++i) manyGb += gb, manyBig5 += big5;
    manyGb += gb.substr(0, 4), manyBig5 += big5.substr(0, 4);
    std::string out = Out({"convert", "gb2big5"}, {}, manyGb);
    // The size is checked first so a mismatch reports lengths; EXPECT_TRUE keeps gtest from
    // printing megabytes of both strings.
    EXPECT_EQ(out.size(), manyBig5.size());
    EXPECT_TRUE(out == manyBig5);

    // VEL_LIBRARY_PATH points at the test directory, which holds no language library, so loading
    // fails: exit 1, no output, one error line.
    Result missing = Run({"convert", "gb2big5"}, {"VEL_LIBRARY_PATH=" + dir_.Path()}, gb);
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "velctl: Load Library Vellanguage.so Error!\n");
}

TEST_F(VelctlTest, ConfigClientAndServer) {
    // With no registry.ini yet, client config exits 1 but still prints its fields, with an error
    // code set and no Servers line.
    Result none = Run({"config", "client"});
    EXPECT_EQ(none.code, 1);  // the error code also fails the command (velctl_bad_input_test)
    EXPECT_TRUE(Has(none.out, "ErrorCode=E;000015")) << none.out;
    EXPECT_FALSE(Has(none.out, "Servers=127.0.0.1:211")) << none.out;

    const std::string suite = dir_.Path() + "/suite";
    // Both client and server paths point at the same suite folder.
    dir_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + suite +
                                   "\nServerPath=" + suite + "\n");
    dir_.Write("suite/VantrelC.ini",
               "[Server Information]\nComputerName=alpha;beta;\nServerPort=300\n"
               "[WorkDLLPath]\nOne=\\Pkg\nTwo=D:\\X\n[CodePage]\nUICodePage=950\n");
    std::string client = Out({"config", "client"});
    // Each host in ComputerName gets its own Servers line with the shared port: "alpha;beta;" with
    // port 300 gives alpha:300 and beta:300. The trailing ';' adds no line.
    EXPECT_NE(client.find("Servers=alpha:300\nServers=beta:300\n"), std::string::npos) << client;
    // The relative \Pkg is joined to the suite path with '/', and a '/' is appended to each entry.
    EXPECT_NE(client.find("WorkDLLPath=" + suite + "/Pkg/\nWorkDLLPath=D:\\X/\n"), std::string::npos) << client;
    for (const char* line : {"ErrorCode=", "ScreenMode=2", "DataMode=2", "UserName=Default", "LangType=ENG",
                             "SupportCallBack=false", "LoginCheck=0"})
        EXPECT_TRUE(Has(client, line)) << line << "\n" << client;
    EXPECT_TRUE(Has(client, "ClientPath=" + suite + "/"));
    EXPECT_TRUE(Has(client, "IniFileName=" + suite + "/VantrelC.ini"));
    // The machine's code page decides the system code page and the modes.
    std::string big5 = Out({"config", "client"}, {"VEL_ACP=950"});
    EXPECT_TRUE(Has(big5, "SystemCodePage=950")) << big5;
    std::string other = Out({"config", "client"}, {"VEL_ACP=1252"});
    EXPECT_TRUE(Has(other, "SystemCodePage=437")) << other;

    std::string server = Out({"config", "server"});
    // Only two cells of DBSettings are checked.
    for (const char* line : {"DBSettings[0,0]=Zorvan", "DBSettings[2,1]=211", "MainDBKind=0", "ErrorCode="})
        EXPECT_TRUE(Has(server, line)) << line << "\n" << server;
    EXPECT_TRUE(Has(server, "WorkDLLPath=" + suite + "/S_PKG/")) << server;
}

}  // namespace
