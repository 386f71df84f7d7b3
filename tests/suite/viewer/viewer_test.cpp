// The viewer QMLK07S.so as the condition form drives it, against a real velserver: the report
// it writes is the server's for the same conditions, kept by job reference; bad parameters and
// another user's run are refused with a clear text.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/suite/viewer/viewer_fixture.h"

using namespace viewertest;
namespace fs = std::filesystem;

namespace {

}  // namespace

TEST_F(ViewerClient, ADirectQueryWritesTheServersRowsByJobReferenceAndShowsThePage) {
    Variant values = Values("202612", "N");
    std::string ref = FinishedJob(values);
    std::string serverCsv = JobOutput(ref, "csv");
    // Makes sure the server's csv holds at least the A001 data row after a CRLF, so an empty
    // report cannot pass the byte-for-byte comparison below.
    ASSERT_NE(serverCsv.find("\r\nA001,"), std::string::npos) << serverCsv;

    // Query flag 1 is a direct query, so the page is also handed to the presenter; flags 3 write
    // both csv and html, while the later runs with flags 1 write the csv alone.
    EXPECT_EQ(Execute(RunParams(ref, "DS", values, 3, 1)), "");
    std::string dir = ReportRoot() + "/DS/" + ref;
    EXPECT_EQ(veltest::FileBytes(dir + "/QMLK07.csv"), serverCsv);
    std::string html = veltest::FileBytes(dir + "/QMLK07.html");
    EXPECT_NE(html.find("<td>A001</td>"), std::string::npos);
    EXPECT_EQ(html, JobOutput(ref, "html")) << "the same page, down to its job reference and conditions";
    EXPECT_EQ(Opened(), std::vector<std::string>{dir + "/QMLK07.html"});
    // Only the permission bits are compared (mode & 0777). Both the job directory and the per-user
    // root above it must be 0700.
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(ReportRoot().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The differences-only rows too, into the same job's directory, csv alone: the earlier
    // page goes, so it cannot pass for this run's.
    Variant only = Values("202612", "Y", "A001", "B999");
    // The differences-only conditions are finished as a job of their own, so that the viewer's csv
    // for them has a server original to match.
    std::string refY = FinishedJob(only, 1);
    EXPECT_EQ(Execute(RunParams(refY, "DS", only, 1, 1)), "");
    EXPECT_EQ(veltest::FileBytes(ReportRoot() + "/DS/" + refY + "/QMLK07.csv"), JobOutput(refY, "csv"));
    // This reruns the first job's reference with flags 1. The html written by the run above must
    // be deleted, and the csv becomes the file opened.
    EXPECT_EQ(Execute(RunParams(ref, "DS", only, 1, 1)), "");
    EXPECT_FALSE(fs::exists(dir + "/QMLK07.html"));
    EXPECT_EQ(Opened().back(), dir + "/QMLK07.csv");
}

// Nothing is shown for a design run (query flag 0), a web run (kind "CR") or a kind B run. Each
// still writes its csv with the P001 row.
TEST_F(ViewerClient, DesignWebAndKindBRunsWriteWithoutShowing) {
    Variant values = Values("202611", "Y");
    EXPECT_EQ(Execute(RunParams("J20261211-000077", "DS", values, 1, 0)), "");      // design
    EXPECT_EQ(Execute(RunParams("J20261211-000078", "DS", values, 1, 1, "CR")), "");  // web
    // The kind B list has 7 elements rather than 12: reference, company, user at index 2, values
    // at 3, company again, report key at 5 and flags.
    Variant kindB = Variant::Of({Variant("J20261211-000079"), G("DEMO"), G("DS"), values, G("DEMO"),
                                 Variant("J20261210001"), Variant(1)});
    EXPECT_EQ(Execute(kindB), "");
    EXPECT_TRUE(Opened().empty());
    for (const char* ref : {"J20261211-000077", "J20261211-000078", "J20261211-000079"})
        EXPECT_NE(veltest::FileBytes(ReportRoot() + "/DS/" + ref + "/QMLK07.csv").find("\r\nP001,"), std::string::npos) << ref;
    // Only the web run is checked for an html page; the design and kind B runs are checked for
    // their csv alone.
    EXPECT_TRUE(fs::exists(ReportRoot() + "/DS/J20261211-000078/QMLK07.html")) << "a web run's page is html";
}

TEST_F(ViewerClient, RunsWithoutAJobGetADirectoryEachAndOddReferencesStayInside) {
    Variant values = Values("202612", "Y");
    // No logging (empty reference) and a registration that failed ("ERROR") are no jobs.
    for (const char* ref : {"", "", "ERROR"}) EXPECT_EQ(Execute(RunParams(ref, "DS", values, 1, 1)), "");
    auto opened = Opened();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_NE(opened[1], opened[2]);
    for (const auto& file : opened) EXPECT_EQ(file.rfind(ReportRoot() + "/DS/@run-", 0), 0u) << file;

    // Each '.' and '/' of the reference is percent-encoded (%2E, %2F), so the reference becomes a
    // single directory name under ReportRoot/DS and cannot climb out of it.
    EXPECT_EQ(Execute(RunParams("../../x/..", "DS", values, 1, 1)), "");
    EXPECT_EQ(Opened().back(), ReportRoot() + "/DS/%2E%2E%2F%2E%2E%2Fx%2F%2E%2E/QMLK07.csv");
}

TEST_F(ViewerClient, AReportDirectoryThatIsALinkIsRefused) {
    fs::create_directories(dir_.File("elsewhere"));
    fs::create_directories(ReportRoot() + "/DS");
    // The job's directory is replaced by a link to another directory before the run.
    fs::create_directory_symlink(dir_.File("elsewhere"), ReportRoot() + "/DS/J20261211-000005");
    std::string error;
    std::string raised = Execute(RunParams("J20261211-000005", "DS", Values("202612", "Y"), 1, 1), &error);
    EXPECT_NE(raised.find("is a link or not a directory"), std::string::npos) << raised;
    // "elsewhere" staying empty shows that the viewer wrote nothing through the link before
    // refusing it.
    EXPECT_TRUE(fs::is_empty(dir_.File("elsewhere")));
    EXPECT_TRUE(Opened().empty());
}

TEST_F(ViewerClient, MalformedParametersAndAnotherUsersRunAreRefusedWithTheirReason) {
    Variant good = RunParams("J20261211-000001", "DS", Values("202612", "Y"), 1, 1);
    // Copies the good parameters and replaces one element, so each case breaks exactly one
    // parameter. The index equals the parameter number in the messages.
    auto with = [&](int index, const Variant& v) {
        Variant p = good;
        p[index] = v;
        return p;
    };
    Variant huge = Values("202612", "Y");
    // Condition value 4 becomes 1 MiB + 1 bytes (1048577 'Y's), which is beyond what the server
    // accepts.
    huge[4] = Variant(std::string((1u << 20) + 1, 'Y'));
    struct Case {
        const char* what;
        Variant params;
        const char* says;
    } cases[] = {
        {"no array", Variant("x"), "are not a list"},
        {"five elements", Variant::Of({Variant(""), Variant(""), Variant(""), Variant(""), Variant("")}),
         "expects 12 parameters (7 for report kind B), not 5"},
        {"user a number", with(3, Variant(7)), "Viewer parameter 3 (user) is a"},
        {"user empty", with(3, Variant("")), "Viewer parameter 3 (user) is empty"},
        {"values a text", with(5, Variant("202612")), "Viewer parameter 5 (condition values) is not a list"},
        {"query flag a text", with(10, Variant("1")), "Viewer parameter 10 (query flag) is not an integer"},
        {"kind empty", with(7, Variant()), "Viewer parameter 7 (report kind) is empty"},
        {"month wrong", with(5, Values("2026-12", "Y")), "not a year and month yyyymm"},
        {"no such condition shape", with(5, Variant::Of({G("202612")})), "has no condition sp02"},
        {"another user", with(3, Variant("ADMIN")), "User ADMIN is not the signed-in user DS"},
        {"values beyond the server's limit", with(5, huge), "The condition values are too large"},
    };
    // Each reason must appear twice: in the exception Execute raised and in GetErrorText
    // afterwards.
    for (const Case& c : cases) {
        std::string error;
        std::string raised = Execute(c.params, &error);
        EXPECT_NE(raised.find(c.says), std::string::npos) << c.what << ": " << raised;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": the error text is " << error;
    }
    EXPECT_TRUE(Opened().empty());
    // The refused run as ADMIN must not have created a report directory for that user.
    EXPECT_FALSE(fs::exists(ReportRoot() + "/ADMIN"));
    // A good run afterwards leaves no error text behind.
    std::string error = "?";
    EXPECT_EQ(Execute(good, &error), "");
    EXPECT_EQ(error, "");
}

// With the client configured for 127.0.0.1 the viewer uses the report-counter object inside
// the process, as the form does, and needs no sign-in.
TEST(ViewerLocalMode, UsesTheServerObjectInsideTheProcess) {
    veltest::TempDir dir;
    // Only the report-counter class is registered. VEL_SERVER_DB gives the in-process plug-in its
    // own database in the temporary directory.
    dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + dir.File("client") +
                                  "\n\n[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\nLibrary=" VEL_BIN_DIR
                                  "/ReportCounterS.so\n");
    dir.Write("client/VantrelC.ini", "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n");
    veltest::ScopedEnv registry("VEL_REGISTRY", dir.File("registry.ini"));
    veltest::ScopedEnv database("VEL_SERVER_DB", dir.File("local.db"));
    veltest::ScopedEnv temp("TMPDIR", dir.Path());
    // The credential is cleared, so success here shows that local mode needs no sign-in.
    vel::net::ClearServerCredential();
    vel::ScriptedPresenter presenter;
    vel::SetPresenter(&presenter);
    vel::LibraryHandle library = vel::LoadLibraryByName(VEL_BIN_DIR "/QMLK07S.so");
    ASSERT_TRUE(library) << vel::LastLibraryError();
    auto get = reinterpret_cast<GetSvrControllerFn>(vel::GetProcAddress(library, "GetSvrController"));
    std::unique_ptr<TDLLBaseSvrController> viewer(get());
    // This reference was never registered anywhere, yet the in-process object still produces all
    // three rows checked below.
    EXPECT_NO_THROW(viewer->Execute(RunParams("J20261211-000003", "DS", Values("202612", "Y"), 1, 1)));
    std::string csv = veltest::FileBytes(dir.Path() + "/VelReports-" + std::to_string(::geteuid()) + "/DS/J20261211-000003/QMLK07.csv");
    for (const char* row : {"\r\nA001,", "\r\nB001,", "\r\nP001,"}) EXPECT_NE(csv.find(row), std::string::npos) << csv;
    EXPECT_EQ(presenter.shown.size(), 1u);
    // The viewer is destroyed before FreeLibrary because its code lives in the loaded library.
    viewer.reset();
    vel::FreeLibrary(library);
    vel::SetPresenter(nullptr);
}

// Loaded by a host that signed nobody in, the viewer signs in as the run's user with
// VEL_PASSWORD, as the suite's tools do.
TEST_F(ViewerClient, AProcessWithoutASignInSignsInAsTheRunsUser) {
    // The fixture's DemoSignIn still holds VEL_USER and VEL_PASSWORD. With the process credential
    // cleared, the viewer must sign in as DS from them.
    vel::net::ClearServerCredential();
    EXPECT_EQ(Execute(RunParams("J20261211-000010", "DS", Values("202612", "Y"), 1, 1)), "");
    EXPECT_EQ(Opened().size(), 1u);
    vel::net::ClearServerCredential();
    // A wrong VEL_PASSWORD makes the sign-in fail, and the refusal reaches the caller as the
    // raised text.
    veltest::ScopedEnv wrong("VEL_PASSWORD", "wrong");
    std::string raised = Execute(RunParams("J20261211-000011", "DS", Values("202612", "Y"), 1, 1));
    EXPECT_NE(raised.find("Sign-in refused"), std::string::npos) << raised;
}
