// RunReportLocally: which package directory's viewer runs, the update on the way, the
// parameters the viewer is handed, and what the message lists hold when it cannot run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/automation/dispatch.h"
#include "platform/ui/presenter.h"
#include "tests/forms/four_conditions_form.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"

using namespace vel;
namespace fs = std::filesystem;

namespace {

// Fixtures are built into VEL_BIN_DIR as test_viewer_<kind>.so, e.g. "records" gives
// <bin>/test_viewer_records.so.
std::string Fixture(const std::string& kind) { return std::string(VEL_BIN_DIR) + "/test_viewer_" + kind + ".so"; }

// The host's file list: an entry per file name the test publishes; records what was asked.
class FileListHost : public DispatchObject {
public:
    FileListHost() {
        // Answers with its first two arguments joined by a semicolon, e.g. "E" and "-1" give
        // "E;-1".
        AddMethod("GetMessage", [](std::vector<Variant>& args) { return Variant(args.at(0).ToString() + ";" + args.at(1).ToString()); });
        // The asked-for name is element 0 of the first argument; every request is logged, and a
        // name with no published entry gets an empty string back.
        AddMethod("GetFileList", [this](std::vector<Variant>& args) {
            std::string name = args.at(0)[0].ToString();
            asked.push_back(name);
            return Variant(entries.count(name) ? entries[name] : std::string());
        });
    }
    // Keyed by the file name exactly as the form asks for it, which the tests expect in lower
    // case; the value is the raw listing text returned to the form.
    std::map<std::string, std::string> entries;
    std::vector<std::string> asked;
};

struct ViewerRunTest : ::testing::Test {
    // dir is declared before the ScopedEnv members, so it already exists when their initialisers
    // call dir.File and outlives them on destruction; reordering the members would break that.
    ViewerRunTest()
        : registry_("VEL_REGISTRY", dir.File("registry.ini")), out_("VEL_TEST_VIEWER_OUT", dir.File("viewer.out")),
          tmp_("TMPDIR", dir.File("tmp")) {
        // TMPDIR is pointed into dir, so the directory is created for anything that makes
        // temporary files there.
        fs::create_directories(dir.File("tmp"));
        // By default the registry holds only ServerPath, with no update section.
        Registry("");
    }
    void SetUp() override {
        // The presenter is set before the form is created so any dialog raised while creating it
        // is recorded, not shown.
        SetPresenter(&presenter);
        form = CreateForm<TfrmFourConditions>(nullptr);
        // The form reaches GetMessage and GetFileList through this dispatch wrapper around the
        // shared host.
        form->HostApp = Variant(DispatchPtr(host));
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        form->DeclareFields();
        presenter.shown.clear();  // what creating the form showed is not the run's
    }
    void TearDown() override {
        // The form is freed while the presenter is still set; the presenter is reset only after.
        FreeComponent(form);
        SetPresenter(nullptr);
    }
    void Registry(const std::string& more) {
        // Rewrites the whole file, so each call drops the sections an earlier call added;
        // Registry("") after an update section turns updates off again.
        dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nServerPath=" + dir.File("server") + "\n" + more);
    }
    void PackageDirectories(const std::vector<std::string>& names) {
        // Entries are numbered in the given order, e.g. {"P1","P2"} gives Dir0=P1 and Dir1=P2, and
        // each named directory is created under server.
        std::string ini = "[WorkDLLPath]\n";
        for (size_t i = 0; i < names.size(); ++i) ini += "Dir" + std::to_string(i) + "=" + names[i] + "\n";
        dir.Write("server/VantrelS.ini", ini);
        for (const std::string& n : names) fs::create_directories(dir.File("server/" + n));
    }
    std::string Install(const std::string& kind, const std::string& packageDir) {
        std::string path = dir.File("server/" + packageDir + "/QMLK07S.so");
        // Overwriting lets a test replace one fixture with another in the same place; the returned
        // path is what the recording viewer later reports as its file.
        fs::copy_file(Fixture(kind), path, fs::copy_options::overwrite_existing);
        return path;
    }
    bool Run(const std::string& kind = "R", const std::string& program = "QMLK07") {
        // Every run uses the same report, program and values; only the kind and program vary
        // between tests.
        return form->RunReportLocally("J7-1", program, "RK1", 1, Variant::Of({Variant("202612"), Variant("Y")}), "DB1",
                                      kind, "QMLK07S.Class1", "DS", "DEMO", "ext");
    }
    // The file the recording viewer ran from, and what it was given.
    std::pair<std::string, std::string> Recorded() {
        // The viewer appends, so tests remove viewer.out before each run they check; otherwise the
        // first line would come from an earlier run.
        std::istringstream in(veltest::FileBytes(dir.File("viewer.out")));
        std::string file, params;
        std::getline(in, file);
        std::getline(in, params);
        return {file, params};
    }

    veltest::TempDir dir;
    veltest::ScopedEnv registry_;
    veltest::ScopedEnv out_;
    veltest::ScopedEnv tmp_;
    std::shared_ptr<FileListHost> host = std::make_shared<FileListHost>();
    ScriptedPresenter presenter;
    TfrmFourConditions* form = nullptr;
};

}  // namespace

TEST_F(ViewerRunTest, TheFirstPackageDirectoryHoldingTheViewerIsUsed) {
    struct Case {
        std::vector<std::string> dirs;
        std::string holder;
    } cases[] = {
        {{"P1", "P2"}, "P2"},
        {{"P1", "P2"}, "P1"},
        {{"A", "B", "S_PKG_x"}, "S_PKG_x"},
    };
    for (const Case& c : cases) {
        // The server tree is rebuilt for each case, so a viewer installed by a previous case
        // cannot be the one found.
        fs::remove_all(dir.File("server"));
        fs::remove(dir.File("viewer.out"));
        PackageDirectories(c.dirs);
        std::string viewer = Install("records", c.holder);
        host->asked.clear();
        EXPECT_TRUE(Run()) << c.holder << ": " << form->Messages().MessageTextList;
        EXPECT_EQ(Recorded().first, viewer);
        // The file list is consulted once per run even when a viewer is already installed.
        EXPECT_EQ(host->asked, std::vector<std::string>{"qmlk07s.so"});  // asked once, in lower case
    }
    // Without a [WorkDLLPath] the server's S_PKG directory is the one.
    fs::remove_all(dir.File("server"));
    fs::remove(dir.File("viewer.out"));
    // S_PKG is created without any VantrelS.ini.
    fs::create_directories(dir.File("server/S_PKG"));
    std::string viewer = Install("records", "S_PKG");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Recorded().first, viewer);
}

TEST_F(ViewerRunTest, AViewerNowhereIsFetchedIntoTheServerPackageDirectory) {
    PackageDirectories({"A", "s_pkg_x", "B"});
    // The value is padded with blanks and still turns updates on.
    Registry("[HKEY_LOCAL_MACHINE\\Software\\Tresk\\Orlen]\nGoAhead= 1 \n");
    std::string archive = dir.File("server/s_pkg_x/qmlk07s.so.zip");
    veltest::MakeZip(archive, {{"QMLK07S.so", veltest::FileBytes(Fixture("records"))}});
    // The listing gives the library's path under s_pkg_x, where the zip archive sits.
    host->entries["qmlk07s.so"] = "<Modify>2030-01-01 00:00:00</Modify><Path>" + dir.File("server/s_pkg_x/qmlk07s.so") + "</Path>";
    EXPECT_TRUE(Run()) << form->Messages().MessageTextList;
    // The fetched library is named QMLK07S.so in upper case, although the archive and listing use
    // lower case.
    std::string fetched = dir.File("server/s_pkg_x/QMLK07S.so");
    EXPECT_EQ(veltest::FileBytes(fetched), veltest::FileBytes(Fixture("records")));
    EXPECT_EQ(Recorded().first, fetched);
    // A successful fetch shows no dialog.
    EXPECT_TRUE(presenter.shown.empty());

    // With updates off, nothing to run: the message names the library where it was looked for.
    fs::remove(fetched);
    Registry("");
    EXPECT_FALSE(Run());
    EXPECT_EQ(form->Messages().MessageTextList, "Viewer library " + fetched + " not found; ");
    // And with no archive either, updates on: the download's failure, after the dialog.
    Registry("[HKEY_LOCAL_MACHINE\\Software\\Tresk\\Orlen]\nGoAhead=1\n");
    fs::remove(archive);
    EXPECT_FALSE(Run());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_NE(presenter.shown[0].request.text.find("DownLoad new file[" + fetched + "] failed."), std::string::npos);
    EXPECT_NE(form->Messages().MessageTextList.find("cannot be brought up to date: DownLoad new file["), std::string::npos)
        << form->Messages().MessageTextList;
}

TEST_F(ViewerRunTest, TheViewerIsHandedTheRunsParameters) {
    // ViewerOutputFlags 3 and QueryFlag 1 are set so they show up as distinct values in the
    // expected lists.
    PackageDirectories({"S_PKG"});
    Install("records", "S_PKG");
    form->ViewerOutputFlags = 3;
    form->QueryFlag = 1;
    Variant values = Variant::Of({Variant("202612"), Variant("Y")});
    struct Case {
        std::string kind;
        Variant expected;
    } cases[] = {
        {"r", Variant::Of({Variant("J7-1"), Variant("ext"), Variant("DEMO"), Variant("DS"), Variant("DB1"), values,
                           Variant(1), Variant("R"), Variant("RK1"), Variant(3), Variant(1), Variant(form->UICodePage())})},
        {"b", Variant::Of({Variant("J7-1"), Variant("DEMO"), Variant("DS"), values, Variant("DB1"), Variant("RK1"),
                           Variant(3)})},
    };
    for (const Case& c : cases) {
        fs::remove(dir.File("viewer.out"));
        EXPECT_TRUE(Run(c.kind)) << c.kind;
        // Compared through Describe, since that is the text the recording viewer writes.
        EXPECT_EQ(Recorded().second, c.expected.Describe()) << c.kind;
    }
}

TEST_F(ViewerRunTest, WhatTheViewerReportsReachesTheMessageLists) {
    PackageDirectories({"S_PKG"});
    // Earlier messages are not this run's.
    form->ReportRawError("an earlier failure");
    // The lists start cleared for the run, so the earlier failure does not appear after a
    // successful run.
    Install("records", "S_PKG");
    EXPECT_TRUE(Run());
    EXPECT_EQ(form->Messages().MessageTextList, "");
    {
        veltest::ScopedEnv error("VEL_TEST_VIEWER_ERROR", "Report RK1: no printer");
        // The run still succeeds; the viewer's error text is appended with a "; " separator.
        EXPECT_TRUE(Run());
        EXPECT_EQ(form->Messages().MessageTextList, "Report RK1: no printer; ");
    }
    // A viewer that throws: its text stays, the empty error text after it does not clear it.
    Install("throws", "S_PKG");
    EXPECT_FALSE(Run());
    // A thrown exception makes the run fail and is recorded with code -1.
    EXPECT_EQ(form->Messages().MessageCodeList, "E;-1; ");
    EXPECT_EQ(form->Messages().MessageTextList, "The report J7-1 has no rows to show; ");
}

TEST_F(ViewerRunTest, ALibraryThatIsNoViewerIsNamedNotRun) {
    PackageDirectories({"S_PKG"});
    std::string path = Install("exportless", "S_PKG");
    EXPECT_FALSE(Run());
    EXPECT_EQ(form->Messages().MessageTextList, "Viewer library " + path + " has no export GetSvrController; ");

    // Replacing the library with plain text makes loading fail; the loader's own reason follows
    // the prefix, so only the prefix is checked.
    dir.Write("server/S_PKG/QMLK07S.so", "not a shared object");
    EXPECT_FALSE(Run());
    EXPECT_EQ(form->Messages().MessageTextList.rfind("Viewer library " + path + " cannot be loaded: ", 0), 0u)
        << form->Messages().MessageTextList;

    // An empty [WorkDLLPath] behaves like none: S_PKG is where the viewer is looked for.
    dir.Write("server/VantrelS.ini", "[WorkDLLPath]\n");
    fs::remove_all(dir.File("server/S_PKG"));
    EXPECT_FALSE(Run());
    EXPECT_EQ(form->Messages().MessageTextList, "Viewer library " + dir.File("server/S_PKG/QMLK07S.so") + " not found; ");
    // Updates are off, so no failure raised a dialog.
    EXPECT_TRUE(presenter.shown.empty());
}
