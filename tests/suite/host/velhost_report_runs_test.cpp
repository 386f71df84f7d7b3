// The report form's direct query, design and web report as a person and a host use them
// through velhost run, against a real velserver (the query also in local mode): the jobs
// they leave in velhost jobs, the page of the web report site that is asked for and opened,
// and what is said when the queue manager or the site is missing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>

#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/http_listener.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }
std::string Bin(const std::string& name) { return Quote(std::string(VEL_BIN_DIR) + "/" + name); }

// The job lines of `jobs` whose status is `status`.
std::vector<std::string> JobsIn(const std::string& jobs, const std::string& status) {
    std::vector<std::string> refs;
    std::regex line("(J[0-9]{8}-[0-9]{6})  " + status + "  QMLK07  DS");
    for (std::sregex_iterator it(jobs.begin(), jobs.end(), line), end; it != end; ++it) refs.push_back((*it)[1]);
    return refs;
}

class VelhostReportRuns : public ::testing::Test {
protected:
    VelhostReportRuns() : server_(dir_.File("server.db")) {}

    std::string Server() const { return " --server localhost:" + std::to_string(server_.Port()); }
    // velhost with its own client setup (`how` " --server ..." or " --local").
    std::string Velhost(const std::string& words) {
        return veltest::ShellOutput("env -u VEL_REGISTRY VEL_SERVER_DB=" + Quote(dir_.File("local.db")) +
                                    " TMPDIR=" + Quote(dir_.Path()) + " " + Bin("velhost") + " " + words + " 2>&1");
    }
    std::string Play(const std::string& how, const std::string& script) {
        dir_.Write("script.txt", script);
        return Velhost("run" + how + " " + Bin("QMLK07C.so") + " " + Quote(dir_.File("script.txt")));
    }
    // The demo company's web report site now lives at `site`.
    void SetSite(const std::string& site) { Update("UPDATE CMSMA SET MA002 = ?1", site); }
    // An administrator's change to the server's data, as its own tools would make it.
    void Update(const char* sql, const std::string& value) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir_.File("server.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    veltest::TempDir dir_;
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
    ServerProcess server_;
};

}  // namespace

TEST_F(VelhostReportRuns, ADirectQueryIsLoggedWhenTheProgramAsksForIt) {
    // A person in local mode: the year-month is required first, then the query goes.
    std::string out = Play(" --local", "click btnQuery\ntype ed01 2026/12\nclick btnQuery\nshow btnQuery.Enabled\n");
    EXPECT_TRUE(std::regex_search(out, std::regex("\ndialog error [^\n]*\n"))) << out;  // the missing year-month
    EXPECT_NE(out.find("btnQuery.Enabled=True\n"), std::string::npos) << out;
    EXPECT_NE(out.find("result 0 "), std::string::npos) << out;  // a query hands the host nothing
    EXPECT_EQ(JobsIn(Velhost("jobs --local"), "logged").size(), 1u) << Velhost("jobs --local");

    // The host pushes a query over TCP: it runs and the form closes, also when it is refused.
    out = Play(Server(), "type ed01 2026/12\npush [4,[true,[[\"ed01\"],[\"202612\"]]]]\n");
    EXPECT_NE(out.find("notify 304\n"), std::string::npos) << out;
    EXPECT_EQ(JobsIn(Velhost("jobs" + Server()), "logged").size(), 1u) << Velhost("jobs" + Server());
    out = Play(Server(), "push [4,[true,[[\"ed01\"],[\"202612\"]]]]\n");
    EXPECT_TRUE(std::regex_search(out, std::regex("\ndialog error [^\n]*\n"))) << out;
    EXPECT_NE(out.find("notify 304\n"), std::string::npos) << out;
    EXPECT_EQ(JobsIn(Velhost("jobs" + Server()), "logged").size(), 1u) << Velhost("jobs" + Server());

    // The program's log switch off: the query runs and the server hears nothing of it.
    Update("UPDATE ADMMB SET MB006 = ?1 WHERE MB001 = 'QMLK07'", "N");
    out = Play(Server(), "type ed01 2026/12\npush [4,[true,[[\"ed01\"],[\"202612\"]]]]\n");
    EXPECT_NE(out.find("notify 304\n"), std::string::npos) << out;
    EXPECT_EQ(JobsIn(Velhost("jobs" + Server()), "logged").size(), 1u) << Velhost("jobs" + Server());
}

TEST_F(VelhostReportRuns, ADesignWithoutAQueueManagerSaysSoAndKeepsTheJob) {
    // An installed client whose registry names the server's classes and no queue manager.
    dir_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + dir_.File("client") +
                                   "\n\n[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\nLibrary=" +
                                   std::string(VEL_BIN_DIR) + "/ReportCounterS.so\n");
    dir_.Write("client/VantrelC.ini",
               "[Server Information]\nComputerName=localhost\nServerPort=" + std::to_string(server_.Port()) + "\n");
    dir_.Write("script.txt", "type ed01 2026/12\npush [3,[true,[[\"ed01\"],[\"202612\"]]]]\n");
    std::string out = veltest::ShellOutput("VEL_REGISTRY=" + Quote(dir_.File("registry.ini")) + " TMPDIR=" + Quote(dir_.Path()) +
                                           " " + Bin("velhost") + " run " + Bin("QMLK07C.so") + " " +
                                           Quote(dir_.File("script.txt")) + " 2>&1");
    EXPECT_NE(out.find("dialog error 启动队列管理员失败!\n"), std::string::npos) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("result 1 \"(J[0-9]{8}-[0-9]{6})\""))) << out;
    EXPECT_EQ(JobsIn(Velhost("jobs" + Server()), "logged"), std::vector<std::string>{m[1].str()});
}

TEST_F(VelhostReportRuns, AWebReportOpensThePageTheSiteWasAskedFor) {
    veltest::HttpListener site;
    SetSite(site.Site());
    std::string out = Play(Server(), "type ed01 2026/12\nclick btnWebDesign\nshow btnWebDesign.Enabled\n");
    std::smatch job;
    ASSERT_TRUE(std::regex_search(out, job, std::regex("result 1 \"(J[0-9]{8}-[0-9]{6})\""))) << out;
    const std::string ref = job[1];
    ASSERT_EQ(site.Targets().size(), 1u) << out;
    const std::string target = site.Targets()[0];
    EXPECT_TRUE(std::regex_match(target, std::regex("/Server/ReportView\\.aspx\\?UserID=DS&CompanyID=DEMO&DbName=DEMO"
                                                    "&Culture=zh-CHS&ReportID=QMLK07&ExtName=&MainTable=QMLK07" + ref +
                                                    ref.substr(0, 8) + "0001&IsPageBreak='N'&SendKey=[0-9]{14}")))
        << target;
    EXPECT_NE(out.find("\nopen " + site.Site() + target + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("btnWebDesign.Enabled=True\n"), std::string::npos) << out;
    EXPECT_EQ(JobsIn(Velhost("jobs" + Server()), "logged"), std::vector<std::string>{ref});

    // The site is down: the person is told, and nothing is opened.
    SetSite("http://127.0.0.1:" + std::to_string(veltest::ClosedPort()));
    out = Play(Server(), "type ed01 2026/12\nclick btnWebDesign\n");
    EXPECT_NE(out.find("dialog error web报表网址配置不正确或无法访问！"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nopen "), std::string::npos) << out;
}
