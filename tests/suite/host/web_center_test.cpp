// The work center's requests over loopback HTTP: the programs a user may run open the form
// (one process per session, with the token), "my jobs" and a job's report belong to their
// user only, the report's HTML comes under a sandbox policy and its CSV as an attachment, and
// an idle session ends with its processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/suite/host/gateway_suite.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/client_install.h"
#include "tests/support/temp_dir.h"

namespace {

using veltest::web::Browser;
using veltest::web::Reply;

// How many processes `parent` started for sessions (or with one of `words`).
int Children(pid_t parent, const std::vector<std::string>& words = {"account", "session"}) {
    return static_cast<int>(veltest::ChildPids(parent, words).size());
}

// Waits for DS's job `ref` to be done in `b`'s jobs.
bool JobDone(const Browser& b, const std::string& ref) {
    for (int i = 0; i < 200; ++i) {
        std::string jobs = b.Get("/api/jobs").body;
        if (jobs.find("{\"ref\":\"" + ref + "\",\"program\":\"QMLK07\",\"mode\":\"queue\",\"status\":\"done\"") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class WebCenter : public veltest::GatewaySuite {};

TEST_F(WebCenter, TheUsersProgramsOpenTheFormInOneProcessPerSession) {
    Browser b = NewBrowser();
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    const int signedIn = Children(gateway_->Pid());
    Reply programs = b.Get("/api/programs");
    EXPECT_EQ(programs.status, 200);
    EXPECT_EQ(programs.body, "{\"programs\":[{\"id\":\"QMLK07\",\"name\":\"成本差异分析表\",\"english\":\"Cost Difference Report\"}]}");
    // Nothing runs before a program is opened; no input reaches a form that is not there.
    EXPECT_EQ(b.Get("/api/state").body, "null");
    EXPECT_EQ(b.Post("/api/input", "op=click&name=btnOk").status, 409);
    struct Case {
        const char* body;
        bool token;
        int status;
    } refused[] = {
        {"program=QMLK07", false, 403},  // no token
        {"program=QMLK99", true, 403},   // not in the program master
        {"program=QMLK07%0Aclick", true, 403},
    };
    for (const Case& c : refused) EXPECT_EQ(b.Post("/api/open", c.body, c.token).status, c.status) << c.body;
    EXPECT_EQ(Children(gateway_->Pid()), signedIn);

    Reply opened = b.Post("/api/open", "program=QMLK07");
    ASSERT_EQ(opened.status, 200);
    EXPECT_NE(opened.body.find("\"class\":\"TfrmQMLK07\""), std::string::npos) << opened.body.substr(0, 200);
    // Opening it again while it is up keeps the one process.
    EXPECT_EQ(b.Post("/api/open", "program=QMLK07").status, 200);
    EXPECT_EQ(Children(gateway_->Pid()), signedIn + 1);
    // The form's process signs in with the account's ticket; the gateway kept no password.
    EXPECT_EQ(veltest::ChildPids(gateway_->Pid(), {"--ticket-on-input"}).size(), 1u);
    EXPECT_EQ(b.Post("/api/signout", "").status, 200);
    EXPECT_EQ(Children(gateway_->Pid()), signedIn - 1);
}

TEST_F(WebCenter, JobsAndReportsBelongToTheirUserOnly) {
    Browser ds = NewBrowser(), admin = NewBrowser();
    ASSERT_TRUE(ds.SignIn("DS", "demo"));
    ASSERT_TRUE(admin.SignIn("ADMIN", "admin"));
    ASSERT_FALSE(ds.FormState().empty());
    ASSERT_EQ(ds.Post("/api/input", "op=type&name=ed01&text=2026/12").status, 200);
    ASSERT_EQ(ds.Post("/api/input", "op=click&name=chkHTML").status, 200);
    Reply ok = ds.Post("/api/input", "op=click&name=btnOk");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ok.body, m, std::regex("J\\d{8}-\\d+"))) << ok.body.substr(0, 300);
    const std::string ref = m[0].str();
    ds.Post("/api/input", "op=answer&name=ok");
    ASSERT_TRUE(JobDone(ds, ref)) << ds.Get("/api/jobs").body;

    Reply html = ds.Get("/api/report?ref=" + ref);
    ASSERT_EQ(html.status, 200) << html.body;
    EXPECT_NE(html.headers.find("Content-Type: text/html"), std::string::npos);
    EXPECT_NE(html.headers.find("Content-Security-Policy: sandbox; default-src 'none'"), std::string::npos) << html.headers;
    EXPECT_NE(html.headers.find("X-Frame-Options: SAMEORIGIN"), std::string::npos) << html.headers;
    EXPECT_EQ(html.headers.find("X-Frame-Options: DENY"), std::string::npos) << html.headers;
    EXPECT_NE(html.body.find("<td>A001</td>"), std::string::npos);
    Reply csv = ds.Get("/api/report?format=csv&ref=" + ref);
    ASSERT_EQ(csv.status, 200);
    EXPECT_NE(csv.headers.find("Content-Disposition: attachment; filename=\"" + ref + ".csv\""), std::string::npos) << csv.headers;
    EXPECT_EQ(csv.body.rfind("品号,品名,仓库", 0), 0u) << csv.body;
    // My jobs says how many rows the report holds: the CSV's lines after its header.
    const long rows = static_cast<long>(std::count(csv.body.begin(), csv.body.end(), '\n')) - 1;
    ASSERT_GT(rows, 0) << csv.body;
    std::string jobs = ds.Get("/api/jobs").body;
    size_t at = jobs.find("{\"ref\":\"" + ref + "\"");
    ASSERT_NE(at, std::string::npos) << jobs;
    const std::string job = jobs.substr(at, jobs.find('}', at) - at + 1);
    const std::string tail = "\"rows\":" + std::to_string(rows) + "}";
    EXPECT_EQ(job.substr(job.size() - std::min(job.size(), tail.size())), tail) << job;

    // An administrator may see every job on the server, but DS's are not ADMIN's jobs.
    EXPECT_EQ(admin.Get("/api/jobs").body.find(ref), std::string::npos);
    EXPECT_EQ(admin.Get("/api/report?ref=" + ref).status, 404);
    EXPECT_EQ(admin.Get("/api/report?format=csv&ref=" + ref).status, 404);
    EXPECT_EQ(veltest::web::Http(gateway_->Port(), "GET", "/api/jobs").status, 401);
    for (const char* bad : {"/api/report?ref=J1%20csv", "/api/report?ref=", "/api/report?ref=J1&format=pdf"})
        EXPECT_EQ(ds.Get(bad).status, 400) << bad;
    ds.Post("/api/signout", "");
    admin.Post("/api/signout", "");
}

TEST_F(WebCenter, TheCenterScriptSetsServerTextsAsTextOnlyAndThePageMayLoadIt) {
    Reply script = veltest::web::Http(gateway_->Port(), "GET", "/center.js");
    ASSERT_EQ(script.status, 200);
    EXPECT_NE(script.headers.find("Content-Type: text/javascript"), std::string::npos);
    for (const char* markup : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "srcdoc"})
        EXPECT_EQ(script.body.find(markup), std::string::npos) << markup;
    EXPECT_NE(script.body.find("setAttribute(\"sandbox\", \"\")"), std::string::npos);
    Reply page = veltest::web::Http(gateway_->Port(), "GET", "/");
    EXPECT_NE(page.body.find("<script src=\"/center.js\"></script>"), std::string::npos);
    EXPECT_NE(page.headers.find("script-src 'self'"), std::string::npos) << page.headers;
}

TEST(WebCenterIdle, AnIdleSessionEndsWithItsProcesses) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir, {"VEL_WEB_IDLE_SECONDS=2"});
    ASSERT_GT(gateway.Port(), 0);
    Browser b{gateway.Port(), "", ""};
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    ASSERT_FALSE(b.FormState().empty());
    EXPECT_EQ(Children(gateway.Pid()), 2);
    // Refreshing the jobs is the page's doing, not the person's: it keeps nothing alive.
    int status = 200;
    for (int i = 0; i < 60 && status == 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        status = b.Get("/api/jobs").status;
    }
    EXPECT_EQ(status, 401);
    EXPECT_EQ(b.Get("/api/session").status, 401);
    // The session leaves the table first and its processes are then asked to end, each
    // with a grace period, so they may take a moment longer than the 401.
    int children = Children(gateway.Pid());
    for (int i = 0; i < 100 && children != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        children = Children(gateway.Pid());
    }
    EXPECT_EQ(children, 0);
}

// Without --server or --local the gateway uses the installed client's server, and starts a
// private one only when no client is installed.
TEST(WebCenterServer, TheInstalledClientsServerIsUsedWhenThereIsOne) {
    veltest::TempDir data;
    ServerProcess server(data.File("server.db"));
    ASSERT_GT(server.Port(), 0);
    veltest::ClientInstall installed("localhost", server.Port());
    struct Case {
        const char* what;
        std::string registry;
        int privateServers;
    } cases[] = {
        {"installed client", installed.Dir().File("registry.ini"), 0},
        {"no client", data.File("none/registry.ini"), 1},
    };
    for (const Case& c : cases) {
        veltest::TempDir dir;
        veltest::Gateway gateway(dir, {"VEL_REGISTRY=" + c.registry}, {});
        ASSERT_GT(gateway.Port(), 0) << c.what;
        EXPECT_EQ(Children(gateway.Pid(), {std::string(VEL_BIN_DIR) + "/velserver"}), c.privateServers) << c.what;
        Browser b{gateway.Port(), "", ""};
        EXPECT_FALSE(b.SignIn("DS", "wrong")) << c.what;
        ASSERT_TRUE(b.SignIn("DS", "demo")) << c.what;
        EXPECT_FALSE(b.FormState().empty()) << c.what;
        b.Post("/api/signout", "");
    }
}

}  // namespace
