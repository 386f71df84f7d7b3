// velhost run as an integrator uses it: the built host opening the built module against a
// real velserver over TCP, or against the server object inside the host (local mode).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/text/codepage.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// Every path, flag value and script file passes through the shell, so each is quoted to keep
// spaces or quotes in the temporary directory from splitting a word.
std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }

// No server is started here: each test builds its own ServerProcess when it needs TCP, and
// local-mode tests use only the host.
class VelhostRun : public ::testing::Test {
protected:
    // Plays `script` with velhost run and the given connection flags; answers its output.
    std::string Play(const std::string& flags, const std::string& script) {
        // Every Play writes the same file, so a later Play replaces the earlier script; this works
        // because each run finishes before the next one starts.
        dir_.Write("script.txt", script);
        return Velhost("run " + flags + " " + Quote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " +
                       Quote(dir_.File("script.txt")));
    }
    // velhost with other words, with a private local database and temporary directory.
    std::string Velhost(const std::string& words) {
        // Unsetting VEL_REGISTRY keeps an installed client's registry out of these runs.
        // VEL_SERVER_DB sends every local-mode run in one test to the same local.db, which is what
        // lets a scheme saved in one run be found in the next. 2>&1 merges in stderr, where
        // velserver's messages appear.
        std::string cmd = "env -u VEL_REGISTRY VEL_SERVER_DB=" + Quote(dir_.File("local.db")) + " TMPDIR=" +
                          Quote(dir_.Path()) + " " + Quote(std::string(VEL_BIN_DIR) + "/velhost") + " " + words + " 2>&1";
        return veltest::ShellOutput(cmd);
    }
    // Matches the text followed by a newline, so the text must end a line. For example,
    // "initialize 0" is found in "initialize 0\n" but not in "initialize 01\n".
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    // dir_ is declared first, so it is built before password_ and destroyed after it.
    veltest::TempDir dir_;
    // velhost run signs in as its default user, the demo user.
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
};

}  // namespace

TEST_F(VelhostRun, CaptionComesFromTheServerOverTcpAndInLocalMode) {
    const std::string caption = "frmQMLK07.Caption=成本差异分析表[示范公司]";
    // The server keeps its own server.db, apart from local.db, so the same caption in both runs
    // shows that each database carries the demo company.
    ServerProcess server(dir_.File("server.db"));
    std::string tcp = Play("--server localhost:" + std::to_string(server.Port()), "show frmQMLK07.Caption\n");
    // The host's initialize result; the stopped-server test expects -1 here.
    EXPECT_TRUE(Has(tcp, "initialize 0")) << tcp;
    EXPECT_TRUE(Has(tcp, caption)) << tcp;
    std::string local = Play("--local", "show frmQMLK07.Caption\n");
    EXPECT_TRUE(Has(local, caption)) << local;
}

TEST_F(VelhostRun, AStoppedServerMeansNoForm) {
    int port;
    {
        // The block ends the server before Play, so the port was once live but now refuses
        // connections.
        ServerProcess server(dir_.File("server.db"));
        port = server.Port();
    }
    std::string out = Play("--server localhost:" + std::to_string(port), "show frmQMLK07.Caption\n");
    EXPECT_TRUE(Has(out, "dialog error 无法连接应用服务器，请检查服务器地址与端口设置！")) << out;
    EXPECT_TRUE(Has(out, "initialize -1")) << out;
}

TEST_F(VelhostRun, AShortHostParameterArrayIsReported) {
    // A parameter array with only four entries, and an empty script: the refusal comes before any
    // command.
    std::string out = Play("--local --params '[\"DS\",\"DEMO\",\"DEMO\",0]'", "");
    EXPECT_TRUE(Has(out, "dialog error 主程序传入的参数不足，无法执行！")) << out;
}

TEST_F(VelhostRun, PrintDateIsCheckedWhenLeftAndPackedAsYmd) {
    std::string out = Play("--local",
                           "type ed01 2024/03\n"
                           "type edPrintDate 2024/3/5\nkey edPrintDate Tab\nvalue edPrintDate\n"
                           "type edPrintDate 2024/02/30\nkey edPrintDate Tab\nshow frmQMLK07.ActiveControl\n");
    // A date typed as 2024/3/5 is packed zero-padded as "20240305".
    EXPECT_TRUE(Has(out, "edPrintDate=\"20240305\"")) << out;
    // 2024/02/30 is refused when the field is left, and focus stays on the date field.
    EXPECT_TRUE(Has(out, "dialog error 日期或时间格式不正确！")) << out;
    EXPECT_TRUE(Has(out, "frmQMLK07.ActiveControl=edPrintDate")) << out;
}

TEST_F(VelhostRun, PanelsTakeLookupPicksAndPackTheirValues) {
    std::string out = Play("--local",
                           "click sp02.chkUserChoice\n"
                           "pick [[\"A001\",\"a\",\"b\",\"c\",\"d\",\"e\"],[\"B001\",\"a\",\"b\",\"c\",\"d\",\"e\"],"
                           "[\"C001\",\"a\",\"b\",\"c\",\"d\",\"e\"]]\n"
                           "key sp02.ListBox F2\n"
                           "type sp03.edBegin A001\n"
                           "type ed01 2024/03\nvalue sp02\nvalue sp03\n");
    EXPECT_TRUE(Has(out, "lookup INVMB 01")) << out;
    // Each picked row has six cells, but the list's value keeps only the first four, e.g.
    // "A001","a","b","c".
    EXPECT_TRUE(Has(out, "sp02=[\"\\u0005\",[\"A001\",\"a\",\"b\",\"c\"],[\"B001\",\"a\",\"b\",\"c\"],[\"C001\",\"a\",\"b\",\"c\"]]"))
        << out;
    EXPECT_TRUE(Has(out, "sp03=[\"\\u0004\",\"A001\",\"\"]")) << out;
}

TEST_F(VelhostRun, ASchemeSavedInOneRunOpensInTheNextForItsOwnerOnly) {
    std::string saved = Play("--local",
                             "type ed01 2024/03\n"
                             "click sp02.chkUserChoice\n"
                             "pick [[\"A001\",\"a\"],[\"B001\",\"b\"]]\n"
                             "key sp02.ListBox F2\n"
                             "type sp03.edBegin W01\ntype sp03.edFinal W02\n"
                             "click chk04\n"
                             "click btnInsert\ntype edConName 月结\nclick btnOk\nclose\n");
    // Saving the scheme raises no dialog at all.
    EXPECT_EQ(saved.find("dialog"), std::string::npos) << saved;
    const std::string open = "select lstCondition 月结\nclick btnOpen\nvalue ed01\nvalue sp02\nvalue sp03\nvalue chk04\n";
    std::string reopened = Play("--local", open);
    EXPECT_TRUE(Has(reopened, "ed01=\"202403\"")) << reopened;
    EXPECT_TRUE(Has(reopened, "sp02=[\"\\u0005\",[\"A001\",\"a\"],[\"B001\",\"b\"]]")) << reopened;
    EXPECT_TRUE(Has(reopened, "sp03=[\"\\u0004\",\"W01\",\"W02\"]")) << reopened;
    EXPECT_TRUE(Has(reopened, "chk04=\"N\"")) << reopened;
    // U2 shares the same local.db, so this failure shows the scheme is kept from other users, not
    // lost.
    std::string other = Play("--user U2 --local", open);
    EXPECT_TRUE(Has(other, "error line 1: no item 月结 in lstCondition")) << other;
}

// The shipped demo: the report of the job it submits keeps to its conditions, and without
// "differences only" it shows a superset.
TEST_F(VelhostRun, TheDemoScriptSubmitsAJobWhoseReportKeepsToItsConditions) {
    // Reads the demo script that ships in the source tree, so this test changes whenever that
    // script changes.
    std::ifstream file(std::string(VEL_SOURCE_DIR) + "/suite/host/scripts/qmlk07_demo.txt");
    std::stringstream shipped;
    shipped << file.rdbuf();
    const std::string script = shipped.str();
    // The later replace needs this anchor; without it, find would return npos.
    ASSERT_NE(script.find("click btnOk"), std::string::npos);

    // If no job reference is found, the EXPECT records the failure and m[1] is empty, so the
    // report call that follows fails as well.
    auto report = [&](const std::string& text) {
        std::string out = Play("--local", text);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(out, m, std::regex("result 1 \"(J[0-9]{8}-[0-9]{6})\""))) << out;
        return Velhost("report " + m[1].str() + " --local --wait");
    };
    // The header line is dropped and a trailing CR is removed. The set ignores row order and
    // merges duplicate rows.
    auto rows = [](const std::string& csv) {
        std::set<std::string> lines;
        std::istringstream in(csv);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line))
            if (!line.empty()) lines.insert(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
        return lines;
    };
    std::set<std::string> differences = rows(report(script));
    ASSERT_FALSE(differences.empty());
    for (const std::string& row : differences) {
        std::vector<std::string> f;
        std::stringstream cells(row);
        for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
        // Nine cells per row, matching the report header. Item codes are compared as strings, so
        // "A001" to "P999" is a lexical range.
        ASSERT_EQ(f.size(), 9u) << row;
        EXPECT_TRUE(f[0] >= "A001" && f[0] <= "P999") << row;
        EXPECT_TRUE(f[2] == "W01" || f[2] == "W02") << row;
        // stod throws if the difference cell is not a number, which fails the test.
        EXPECT_NE(std::stod(f[8]), 0.0) << row;
    }
    std::string all = script;
    // A replace of length 0 inserts the chk04 click just before the first "click btnOk", leaving
    // the rest of the script unchanged.
    all.replace(all.find("click btnOk"), 0, "click chk04\n");
    std::set<std::string> everything = rows(report(all));
    EXPECT_GT(everything.size(), differences.size());
    for (const std::string& row : differences) EXPECT_EQ(everything.count(row), 1u) << row;
}

// A warehouse that does not exist, typed by hand: the job runs, its HTML output says that no
// row matches, its CSV is the header line alone, and velhost jobs counts 0 rows for it.
TEST_F(VelhostRun, AReportWithoutRowsSaysSoAndItsJobCountsNone) {
    std::string out = Play("--local", "type ed01 2026/12\ntype sp03.edBegin W99\ntype sp03.edFinal W99\n"
                                      "click chkHTML\nclick btnOk\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("result 1 \"(J[0-9]{8}-[0-9]{6})\""))) << out;
    const std::string ref = m[1].str();

    // --wait makes the job finish before the HTML is fetched, so the CSV request after it needs no
    // wait.
    std::string html = Velhost("report " + ref + " --local --wait --format html");
    EXPECT_NE(html.find("<td colspan=\"9\" class=\"none\">没有符合条件的资料</td>"), std::string::npos) << html;
    std::string csv = Velhost("report " + ref + " --local");
    // An empty report is the header line alone, ending in CRLF.
    EXPECT_EQ(csv, "品号,品名,仓库,仓库名称,数量,金额,单位成本,标准成本,差异金额\r\n");

    // The demo's job beside it has rows, and says how many.
    std::string demo = Play("--local", "type ed01 2026/12\nclick btnOk\n");
    ASSERT_TRUE(std::regex_search(demo, m, std::regex("result 1 \"(J[0-9]{8}-[0-9]{6})\""))) << demo;
    const std::string other = m[1].str();
    // rfind with position 0 checks that the output starts with the header.
    ASSERT_EQ(Velhost("report " + other + " --local --wait").rfind("品号", 0), 0u);
    std::string jobs = Velhost("jobs --local");
    EXPECT_TRUE(std::regex_search(jobs, std::regex(ref + "  done  .*  0 rows\n"))) << jobs;
    EXPECT_TRUE(std::regex_search(jobs, std::regex(other + "  done  .*  3 rows\n"))) << jobs;
}

// Local mode's config file with a job time limit that is no number: the reason is said, the
// default limit holds, and the user's job still goes through.
TEST_F(VelhostRun, ALocalModeJobTimeLimitThatIsNoNumberIsSaidAndTheDefaultHolds) {
    // Write returns the file's path. The variable is restored when the test ends, so other tests
    // keep the default limit.
    veltest::ScopedEnv config("VEL_SERVER_CONFIG", dir_.Write("server.ini", "[Server]\nJobTimeout=forever\n"));
    std::string out = Play("--local", "type ed01 2026/12\nclick btnOk\n");
    EXPECT_TRUE(Has(out, "velserver: Invalid value for JobTimeout: forever (seconds, 0.01 to 86400); "
                         "the job time limit stays 1800 seconds")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("result 1 \"J\\d{8}-\\d{6}\""))) << out;
}
