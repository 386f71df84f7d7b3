// The program's viewer as a person meets it through velhost run: a direct query shows the rows
// the server reports for the same conditions, an installed client's viewer arrives (or stays)
// through the self-update, a failing viewer's text reaches the user, a design opens the job's
// report through the queue manager, and a web report opens a page the server's own site serves.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"


namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }
std::string Built(const std::string& name) { return std::string(VEL_BIN_DIR) + "/" + name; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The report lines of a CSV after its heading.
std::vector<std::string> CsvRows(const std::string& csv) {
    std::vector<std::string> rows;
    std::istringstream in(csv);
    std::string line;
    for (bool heading = true; std::getline(in, line); heading = false) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!heading && !line.empty()) rows.push_back(line);
    }
    return rows;
}

// The data rows of a report page, each with its cells joined by "," as the CSV has them.
std::vector<std::string> PageRows(const std::string& html) {
    std::vector<std::string> rows;
    std::regex row("<tr>((?:<td[^>]*>[^<]*</td>)+)</tr>"), cell("<td[^>]*>([^<]*)</td>");
    for (std::sregex_iterator r(html.begin(), html.end(), row), end; r != end; ++r) {
        std::string cells = (*r)[1], joined;
        const char* comma = "";
        for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c, comma = ",")
            joined += comma + (*c)[1].str();
        rows.push_back(joined);
    }
    return rows;
}

// What velhost printed after "open ", in order.
std::vector<std::string> Opened(const std::string& out) {
    std::vector<std::string> targets;
    std::regex line("(^|\n)open ([^\n]*)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) targets.push_back((*it)[2]);
    return targets;
}

std::string ResultRef(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("result 1 \"(J[0-9]{8}-[0-9]{6})\"")) ? m[1].str() : "";
}

std::vector<std::string> LoggedJobs(const std::string& jobs) {
    std::vector<std::string> refs;
    std::regex line("(J[0-9]{8}-[0-9]{6})  logged  QMLK07  DS");
    for (std::sregex_iterator it(jobs.begin(), jobs.end(), line), end; it != end; ++it) refs.push_back((*it)[1]);
    return refs;
}

// The demo's conditions (items A001 to P999, two warehouses picked), ended by a click on `button`.
std::string DemoScript(const std::string& button) {
    std::string script = ReadFile(std::string(VEL_SOURCE_DIR) + "/suite/host/scripts/qmlk07_demo.txt");
    size_t ok = script.rfind("click btnOk");
    return script.replace(ok, std::string("click btnOk").size(), "click " + button);
}

const char* const kQuery = "type ed01 2026/12\nclick btnQuery\n";

// An administrator's change to a server's data, as its own tools would make it.
void Update(const std::string& database, const char* sql, const std::string& value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_bind_text(st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A client installed in `root`, in local mode: the registry names its client and server
// directories and the server object, and the upgrader key when `goAhead` is given. Its velhost
// lives in root/bin, so the update log written below the host program's directory is its own.
class InstalledClient {
public:
    InstalledClient(const std::string& root, const std::optional<std::string>& goAhead) : root_(root) {
        fs::create_directories(root + "/bin");
        fs::create_directories(Packages());
        std::error_code ec;
        fs::create_hard_link(Built("velhost"), root + "/bin/velhost", ec);
        if (ec) fs::copy_file(Built("velhost"), root + "/bin/velhost");
        std::ofstream(root + "/registry.ini")
            << "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" << root << "/client\nServerPath=" << root
            << "/server\n\n[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\nLibrary=" << Built("ReportCounterS.so")
            << "\n" << (goAhead ? "\n[HKEY_LOCAL_MACHINE\\Software\\Tresk\\Orlen]\nGoAhead=" + *goAhead + "\n" : "");
        fs::create_directories(root + "/client");
        std::ofstream(root + "/client/VantrelC.ini") << "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n";
    }

    std::string Packages() const { return root_ + "/server/S_PKG/"; }
    std::string Viewer() const { return Packages() + "QMLK07S.so"; }
    // The server publishes `library` (its bytes) as the program's viewer.
    void Publish(const std::string& library) const {
        veltest::MakeZip(Packages() + "qmlk07s.so.zip", {{"QMLK07S.so", library}});
    }
    // Plays `script` from the directory `from` (the installation's own when empty).
    std::string Run(const std::string& script, const std::string& from = "") const {
        std::ofstream(root_ + "/script.txt") << script;
        return veltest::ShellOutput("cd " + Quote(from.empty() ? root_ : from) + " && env VEL_REGISTRY=" +
                                    Quote(root_ + "/registry.ini") + " VEL_SERVER_DB=" + Quote(root_ + "/server.db") +
                                    " TMPDIR=" + Quote(root_) + " " + Quote(root_ + "/bin/velhost") + " run " +
                                    Quote(Built("QMLK07C.so")) + " " + Quote(root_ + "/script.txt") + " 2>&1");
    }
    std::string UpdateLog() const {
        std::string text;
        std::error_code ec;
        for (const auto& file : fs::directory_iterator(root_ + "/bin/Log", ec)) text += ReadFile(file.path().string());
        return text;
    }

private:
    std::string root_;
};

class ViewerRuns : public ::testing::Test {
protected:
    // velhost with its own private installation (`how` " --server ..." or " --local").
    std::string Velhost(const std::string& words) {
        return veltest::ShellOutput("env -u VEL_REGISTRY VEL_SERVER_DB=" + Quote(dir_.File("local.db")) +
                                    " TMPDIR=" + Quote(dir_.Path()) + " " + Quote(Built("velhost")) + " " + words +
                                    " 2>&1");
    }
    std::string Play(const std::string& how, const std::string& script) {
        dir_.Write("script.txt", script);
        return Velhost("run" + how + " " + Quote(Built("QMLK07C.so")) + " " + Quote(dir_.File("script.txt")));
    }
    // Where the viewer keeps this user's runs.
    std::string Reports() const { return dir_.Path() + "/VelReports-" + std::to_string(::geteuid()) + "/DS/"; }

    veltest::TempDir dir_;
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
};

}  // namespace

TEST_F(ViewerRuns, ADirectQueryShowsTheServersRowsAndIsLoggedOnlyWhenTheProgramAsks) {
    std::string out = Play(" --local", DemoScript("btnQuery"));
    ASSERT_EQ(Opened(out).size(), 1u) << out;
    std::smatch m;
    const std::string shown = Opened(out)[0];
    ASSERT_TRUE(std::regex_match(shown, m, std::regex(Reports() + "(J[0-9]{8}-[0-9]{6})/QMLK07\\.csv"))) << shown;
    EXPECT_EQ(LoggedJobs(Velhost("jobs --local")), std::vector<std::string>{m[1].str()});
    const std::vector<std::string> viewerRows = CsvRows(ReadFile(shown));

    // The same conditions as a job of the server's, and its report.
    out = Play(" --local", DemoScript("btnOk"));
    const std::string ref = ResultRef(out);
    ASSERT_FALSE(ref.empty()) << out;
    const std::vector<std::string> serverRows = CsvRows(Velhost("report " + ref + " --local --wait"));
    ASSERT_FALSE(serverRows.empty());
    EXPECT_EQ(viewerRows, serverRows);

    // The program's log switch off: no job, and a run directory of its own.
    Update(dir_.File("local.db"), "UPDATE ADMMB SET MB006 = ?1 WHERE MB001 = 'QMLK07'", "N");
    out = Play(" --local", DemoScript("btnQuery"));
    ASSERT_EQ(Opened(out).size(), 1u) << out;
    EXPECT_TRUE(std::regex_match(Opened(out)[0], std::regex(Reports() + "@run-[^/]+/QMLK07\\.csv"))) << out;
    EXPECT_EQ(CsvRows(ReadFile(Opened(out)[0])), serverRows);
    EXPECT_EQ(LoggedJobs(Velhost("jobs --local")), std::vector<std::string>{m[1].str()});
}

TEST_F(ViewerRuns, TheUpgraderKeyDecidesWhetherAnInstalledViewerIsReplaced) {
    const std::string viewer = ReadFile(Built("QMLK07S.so"));
    const std::string old = ReadFile(Built("test_viewer_throws.so"));
    const std::string oldShown = "\ndialog information The report J7-1 has no rows to show";
    struct Case {
        const char* name;
        std::optional<std::string> goAhead;
        bool updated;
    } cases[] = {{"nokey", std::nullopt, false}, {"padded", " 1 ", true}, {"zeroone", "01", false}, {"yes", "Y", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledClient client(dir_.File(c.name), c.goAhead);
        // An old viewer on this machine; the server publishes a newer one.
        std::ofstream(client.Viewer(), std::ios::binary) << old;
        fs::last_write_time(client.Viewer(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        client.Publish(viewer);

        std::string out = client.Run(kQuery);
        EXPECT_EQ(ReadFile(client.Viewer()) == viewer, c.updated) << out;
        EXPECT_EQ(ReadFile(client.Viewer()) == old, !c.updated) << out;
        if (c.updated) {
            EXPECT_EQ(Opened(out).size(), 1u) << out;
            EXPECT_EQ(out.find(oldShown), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(oldShown), std::string::npos) << out;  // the old viewer ran
            EXPECT_TRUE(Opened(out).empty()) << out;
        }
        EXPECT_EQ(client.UpdateLog().find("] Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH\n") !=
                      std::string::npos,
                  !c.goAhead)
            << client.UpdateLog();
    }
}

TEST_F(ViewerRuns, AMissingArchiveIsOfferedAgainAndThenGivenUp) {
    InstalledClient client(dir_.File("client"), "1");
    // An archive in the directory velhost happens to start in is nothing the server published.
    veltest::MakeZip(dir_.Write("cwd/qmlk07s.so.zip", ""), {{"QMLK07S.so", ReadFile(Built("test_viewer_throws.so"))}});
    std::string out = client.Run(std::string("answer retry\nanswer abort\n") + kQuery, dir_.File("cwd"));
    EXPECT_EQ(Count(out, "\ndialog error DownLoad new file[" + client.Viewer() + "] failed."), 2u) << out;
    EXPECT_EQ(out.find("Unzip new file"), std::string::npos) << out;
    EXPECT_EQ(out.find("The report J7-1"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(client.Viewer()));
    EXPECT_TRUE(fs::is_empty(client.Packages()));
    EXPECT_NE(out.find("\ndialog information Viewer library " + client.Viewer() + " cannot be brought up to date"),
              std::string::npos)
        << out;
    EXPECT_TRUE(Opened(out).empty()) << out;
    EXPECT_NE(client.UpdateLog().find("] DownLoad new file[" + client.Viewer() + "] failed."), std::string::npos);
}

// An older viewer here and an archive on the server that cannot be unpacked: the person is
// asked about that file as long as they say Retry, and once they say Abort it is not offered
// again in the same run, although the viewer is looked for in more than one way.
TEST_F(ViewerRuns, AFailedUpdateIsOfferedOncePerPathInARun) {
    const std::string old = ReadFile(Built("test_viewer_throws.so"));
    struct Case {
        const char* name;
        const char* answers;
        size_t boxes;
    } cases[] = {{"abort", "answer abort\n", 1}, {"retry", "answer retry\nanswer abort\n", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledClient client(dir_.File(c.name), "1");
        std::ofstream(client.Viewer(), std::ios::binary) << old;
        fs::last_write_time(client.Viewer(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        std::ofstream(client.Packages() + "qmlk07s.so.zip", std::ios::binary) << "not an archive";

        std::string out = client.Run(c.answers + std::string(kQuery));
        EXPECT_EQ(Count(out, "\ndialog error Unzip new file[" + client.Viewer() + "] failed."), c.boxes) << out;
        EXPECT_EQ(out.find("DownLoad new file"), std::string::npos) << out;
        EXPECT_EQ(out.find("\nanswer default abort"), std::string::npos) << out;  // not asked beyond the answers
        EXPECT_EQ(Count(out, "\ndialog information Viewer library " + client.Viewer() + " cannot be brought up to date"),
                  1u)
            << out;
        EXPECT_EQ(ReadFile(client.Viewer()), old);
        EXPECT_EQ(out.find("The report J7-1"), std::string::npos) << out;  // the refused copy is not run
        EXPECT_TRUE(Opened(out).empty()) << out;
    }
}

TEST_F(ViewerRuns, AViewerThatFailsIsNamedToTheUser) {
    struct Case {
        const char* name;
        std::string library;  // what the server publishes as the viewer
        std::string shown;    // %s: the viewer's path on this machine
    } cases[] = {
        {"throws", ReadFile(Built("test_viewer_throws.so")), "The report J7-1 has no rows to show;"},
        {"exportless", ReadFile(Built("test_viewer_exportless.so")), "Viewer library %s has no export GetSvrController;"},
        {"no library", "not a library", "Viewer library %s cannot be loaded: %s: file too short;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledClient client(dir_.File(c.name), "1");
        client.Publish(c.library);
        std::string shown = std::regex_replace(c.shown, std::regex("%s"), client.Viewer());
        std::string out = client.Run(kQuery);
        EXPECT_NE(out.find("\ndialog information " + shown + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\nnotify 304\nresult 0 "), std::string::npos) << out;  // the form closed, no crash
    }
}

TEST_F(ViewerRuns, ADesignOpensTheJobsReportThroughTheQueueManager) {
    std::string out = Play(" --local", "type ed01 2026/12\nclick btnDesign\n");
    const std::string ref = ResultRef(out);
    ASSERT_FALSE(ref.empty()) << out;
    EXPECT_EQ(Opened(out), std::vector<std::string>{Reports() + ref + "/QMLK07.csv"}) << out;
    EXPECT_FALSE(CsvRows(ReadFile(Reports() + ref + "/QMLK07.csv")).empty());
    EXPECT_EQ(LoggedJobs(Velhost("jobs --local")), std::vector<std::string>{ref});
}

TEST_F(ViewerRuns, TheFormsHtmlOutputIsWhatTheQueryShows) {
    std::string out = Play(" --local", "type ed01 2026/12\nclick chkHTML\nclick btnQuery\n");
    ASSERT_EQ(Opened(out).size(), 1u) << out;
    EXPECT_TRUE(std::regex_match(Opened(out)[0], std::regex(Reports() + "J[0-9]{8}-[0-9]{6}/QMLK07\\.html"))) << out;
    EXPECT_FALSE(PageRows(ReadFile(Opened(out)[0])).empty());
}

TEST_F(ViewerRuns, AWebReportOpensAPageOfTheServersOwnSite) {
    ServerProcess server(dir_.File("server.db"), {"--config", dir_.Write("VantrelS.ini", "[WebReport]\nListen=127.0.0.1:0\n")}, true);
    ASSERT_GT(server.Port(), 0);
    ASSERT_FALSE(server.Site().empty());
    Update(dir_.File("server.db"), "UPDATE CMSMA SET MA002 = ?1", server.Site());
    const std::string tcp = " --server localhost:" + std::to_string(server.Port());

    std::string out = Play(tcp, "type ed01 2026/12\nclick btnWebDesign\n");
    const std::string ref = ResultRef(out);
    ASSERT_FALSE(ref.empty()) << out;
    ASSERT_EQ(Opened(out).size(), 1u) << out;
    const std::string address = Opened(out)[0];
    ASSERT_EQ(address.rfind(server.Site() + "/Server/ReportView.aspx?", 0), 0u) << address;
    EXPECT_NE(address.find("&MainTable=QMLK07" + ref), std::string::npos) << address;

    // The site asks the person to sign in first and then goes on to the very address velhost opened.
    httplib::Client site(server.Site());
    site.set_url_encode(false);
    const std::string target = address.substr(server.Site().size());
    auto ask = site.Get(target);
    ASSERT_TRUE(ask) << httplib::to_string(ask.error());
    EXPECT_EQ(ask->status, 401);
    auto in = site.Post("/Server/SignIn.aspx", httplib::Params{{"UserID", "DS"}, {"Password", "demo"}, {"Next", target}});
    ASSERT_TRUE(in) << httplib::to_string(in.error());
    ASSERT_EQ(in->status, 303) << in->body;
    EXPECT_EQ(in->get_header_value("Location"), target);
    const std::string cookie = in->get_header_value("Set-Cookie");
    auto page = site.Get(target, httplib::Headers{{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    EXPECT_EQ(page->status, 200) << page->body;

    // The same conditions as a job the server runs, and its report.
    out = Play(tcp, "type ed01 2026/12\nclick btnOk\n");
    const std::string job = ResultRef(out);
    ASSERT_FALSE(job.empty()) << out;
    const std::vector<std::string> rows = CsvRows(Velhost("report " + job + tcp + " --wait"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(PageRows(page->body), rows) << page->body;
}
