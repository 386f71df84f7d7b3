// The module self-update: whether this machine takes updates, how a file-list entry is read,
// and what a check does to the local file, the person (retry dialogs) and the update log.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/system/dynlib.h"
#include "platform/ui/presenter.h"
#include "runtime/logs.h"
#include "runtime/vel_download.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"

using namespace vel;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().lexically_relative(dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// A presenter that can change the world when a dialog comes up (a person fixing the server
// before answering Retry).
struct HookedPresenter : ScriptedPresenter {
    std::function<void()> onDialog;
    int MessageDialog(const DialogRequest& request) override {
        if (onDialog) onDialog();
        return ScriptedPresenter::MessageDialog(request);
    }
};

class UpdateTest : public ::testing::Test {
protected:
    UpdateTest()
        : registry_("VEL_REGISTRY", dir_.File("registry.ini")), tmp_("TMPDIR", dir_.File("tmp")) {
        fs::create_directories(dir_.File("tmp"));
        local_ = dir_.Write("client/pkg/QMLK07S.so", "viewer v1");
        SetMtime(local_, 1700000000);
        logFile_ = ProgramDirectory() + "Log/" + AlertLogFileName(kUpdateLogName, "D");
        std::error_code ec;
        logStart_ = fs::file_size(logFile_, ec);
        if (ec) logStart_ = 0;
        SetPresenter(&presenter_);
    }
    ~UpdateTest() override { SetPresenter(nullptr); }

    static void SetMtime(const std::string& file, time_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
    void GoAhead(const std::string& value) {
        dir_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Tresk\\Orlen]\nGoAhead=" + value + "\n");
    }
    // The server's archive of the viewer, and the file list's entry for it (made in 2030,
    // so newer than the local copy).
    std::string Publish(const std::vector<veltest::ZipEntry>& entries) {
        fs::create_directories(dir_.File("server/S_PKG"));
        veltest::MakeZip(dir_.File("server/S_PKG/qmlk07s.so.zip"), entries);
        return Entry("2030-01-01 00:00:00");
    }
    std::string Entry(const std::string& modify) const {
        return "<Modify>" + modify + "</Modify><Path>" + dir_.File("server/S_PKG/qmlk07s.so") + "</Path>";
    }
    // What this test added to the update log.
    std::string LogText() const {
        std::string all = veltest::FileBytes(logFile_);
        return all.size() > logStart_ ? all.substr(logStart_) : std::string();
    }

    veltest::TempDir dir_;
    veltest::ScopedEnv registry_;
    veltest::ScopedEnv tmp_;
    std::string local_;
    std::string logFile_;
    uintmax_t logStart_ = 0;
    HookedPresenter presenter_;
    std::string error_;
};

}  // namespace

TEST(FileListEntry, TaggedLayoutWinsPerField) {
    struct Case {
        const char* entry;
        const char* modify;
        const char* path;
    } cases[] = {
        {"<Modify>2026-01-02 03:04:05</Modify><Path>/srv/S_PKG/a.so</Path>", "2026-01-02 03:04:05", "/srv/S_PKG/a.so"},
        {"Modify = '2026-01-02' Path = 'C:\\Srv\\a.dll'", "2026-01-02", "C:\\Srv\\a.dll"},
        // Both layouts: the tagged one, each field on its own.
        {"Modify = 'quoted' <Modify>tagged</Modify> Path = '/q/a.so'", "tagged", "/q/a.so"},
        // An opening tag without its closing one is an empty field, not the quoted one.
        {"<Modify>open Modify = 'quoted'", "", ""},
        {"<modify>lower</modify>", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileListField(c.entry, "Modify"), c.modify) << c.entry;
        EXPECT_EQ(FileListField(c.entry, "Path"), c.path) << c.entry;
    }
    EXPECT_EQ(DirectoryPart("/srv/S_PKG/a.so"), "/srv/S_PKG/");
    EXPECT_EQ(DirectoryPart("C:\\Srv\\a.dll"), "C:\\Srv\\");
    EXPECT_EQ(DirectoryPart("a.so"), "");
}

TEST_F(UpdateTest, OnlyATrimmedOneAllowsUpdates) {
    EXPECT_FALSE(IsUpgradeAllowed());  // no store at all
    EXPECT_NE(LogText().find("] Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH\n"), std::string::npos);
    for (auto [value, allowed] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {" 1 ", true}, {"01", false}, {"Y", false}, {"", false}, {"true", false}}) {
        GoAhead(value);
        EXPECT_EQ(IsUpgradeAllowed(), allowed) << "[" << value << "]";
    }
    dir_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Tresk\\Orlen]\nOther=1\n");
    EXPECT_FALSE(IsUpgradeAllowed());  // the key without the value
}

TEST_F(UpdateTest, AnOlderCopyIsReplacedOnlyWhereUpdatesAreAllowed) {
    std::string entry = Publish({{"QMLK07S.so", "viewer v2"}});
    // No upgrader key: the local copy is used as it is.
    EXPECT_TRUE(CheckModuleFile(entry, local_, error_, true));
    EXPECT_EQ(veltest::FileBytes(local_), "viewer v1");
    EXPECT_NE(LogText().find("Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH"), std::string::npos);
    for (const char* refused : {"01", "Y"}) {
        GoAhead(refused);
        EXPECT_TRUE(CheckModuleFile(entry, local_, error_, true));
        EXPECT_EQ(veltest::FileBytes(local_), "viewer v1") << refused;
    }

    GoAhead(" 1 ");
    EXPECT_TRUE(CheckModuleFile(entry, local_, error_, true)) << error_;
    EXPECT_EQ(veltest::FileBytes(local_), "viewer v2");
    EXPECT_TRUE(presenter_.shown.empty());
    // The fetched archive does not stay in the shared temporary directory.
    EXPECT_TRUE(Listing(dir_.File("tmp")).empty());

    // Now current: a later archive with an older time is not fetched.
    Publish({{"QMLK07S.so", "viewer v3"}});
    EXPECT_TRUE(CheckModuleFile(Entry("2024-01-01 00:00:00"), local_, error_, true));
    EXPECT_EQ(veltest::FileBytes(local_), "viewer v2");
    // A missing local copy is fetched whatever the time.
    fs::remove(local_);
    EXPECT_TRUE(CheckModuleFile(Entry("2024-01-01 00:00:00"), local_, error_, true));
    EXPECT_EQ(veltest::FileBytes(local_), "viewer v3");
}

TEST_F(UpdateTest, AFailedDownloadIsOfferedAgainUntilAbort) {
    GoAhead("1");
    std::string entry = Entry("2030-01-01 00:00:00");  // no archive on the server
    presenter_.QueueAnswer(mrRetry);
    presenter_.QueueAnswer(mrAbort);
    EXPECT_FALSE(CheckModuleFile(entry, local_, error_, true));
    ASSERT_EQ(presenter_.shown.size(), 2u);
    std::string expected = "DownLoad new file[" + local_ + "] failed. ";
    for (const auto& shown : presenter_.shown) {
        EXPECT_EQ(shown.request.text.substr(0, expected.size()), expected) << shown.request.text;
        EXPECT_NE(shown.request.text.find("qmlk07s.so.zip"), std::string::npos) << shown.request.text;
        EXPECT_EQ(shown.request.type, TMsgDlgType::mtError);
        EXPECT_EQ(shown.request.buttons, mbAbort | mbRetry);
    }
    EXPECT_EQ(error_, presenter_.shown.back().request.text);
    EXPECT_NE(LogText().find(expected), std::string::npos);
    EXPECT_EQ(LogText().find("Unzip new file"), std::string::npos);  // never reached
    EXPECT_EQ(veltest::FileBytes(local_), "viewer v1");

    // Without a person: no dialog, the same failure.
    presenter_.shown.clear();
    EXPECT_FALSE(CheckModuleFile(entry, local_, error_, false));
    EXPECT_TRUE(presenter_.shown.empty());
    EXPECT_EQ(error_.substr(0, expected.size()), expected);
}

TEST_F(UpdateTest, RetryFetchesWhatTheServerHasMeanwhile) {
    GoAhead("1");
    std::string entry = Entry("2030-01-01 00:00:00");
    presenter_.onDialog = [&] { Publish({{"QMLK07S.so", "viewer v2"}}); };
    presenter_.QueueAnswer(mrRetry);
    EXPECT_TRUE(CheckModuleFile(entry, local_, error_, true)) << error_;
    EXPECT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(veltest::FileBytes(local_), "viewer v2");
}

TEST_F(UpdateTest, AnArchiveLeavingItsDirectoryIsRefusedAndWritesNothing) {
    GoAhead("1");
    struct Case {
        const char* what;
        std::vector<veltest::ZipEntry> entries;
    } cases[] = {
        {"parent", {{"QMLK07S.so", "viewer v2"}, {"../evil", "x"}}},
        {"absolute", {{"QMLK07S.so", "viewer v2"}, {dir_.File("client/evil"), "x"}}},
        {"link out", {{"QMLK07S.so", "viewer v2"}, {"out", "../..", true}}},
    };
    for (const Case& c : cases) {
        presenter_.shown.clear();
        std::string entry = Publish(c.entries);
        EXPECT_FALSE(CheckModuleFile(entry, local_, error_, true)) << c.what;
        ASSERT_EQ(presenter_.shown.size(), 1u) << c.what;  // the default answer is Abort
        std::string expected = "Unzip new file[" + local_ + "] failed. ";
        EXPECT_EQ(presenter_.shown[0].request.text.substr(0, expected.size()), expected) << c.what;
        EXPECT_EQ(Listing(dir_.File("client")), (std::vector<std::string>{"pkg", "pkg/QMLK07S.so"})) << c.what;
        EXPECT_EQ(veltest::FileBytes(local_), "viewer v1") << c.what;
        EXPECT_NE(LogText().find(expected), std::string::npos);
    }
}

TEST_F(UpdateTest, ANetworkCopyIsNeverReplaced) {
    GoAhead("1");
    std::string entry = Publish({{"QMLK07S.so", "viewer v2"}});
    for (const std::string& share : {std::string("\\\\server\\pkg\\QMLK07S.so"), std::string("//server/pkg/QMLK07S.so")}) {
        EXPECT_FALSE(CheckModuleFile(entry, share, error_, true));
        EXPECT_EQ(error_, "Net File can't update![" + share + "]");
        EXPECT_NE(LogText().find("] Net File can't update![" + share + "]\n"), std::string::npos);
    }
    EXPECT_TRUE(presenter_.shown.empty());
    // A current copy reached through a share path is fine: the check comes after the comparison.
    EXPECT_TRUE(CheckModuleFile(Entry("2020-01-01 00:00:00"), "/" + local_, error_, true));
}

TEST_F(UpdateTest, WithoutTheDownloadLibraryNothingIsUpdated) {
    GoAhead("1");
    veltest::ScopedEnv nowhere("VEL_LIBRARY_PATH", dir_.File("tmp"));
    std::string entry = Publish({{"QMLK07S.so", "viewer v2"}});
    EXPECT_FALSE(CheckModuleFile(entry, local_, error_, true));
    EXPECT_EQ(error_, "function VelDownLoad.CompareFileToDown not found!");
    EXPECT_NE(LogText().find("] function VelDownLoad.CompareFileToDown not found!\n"), std::string::npos);
    EXPECT_NE(LogText().find("Load library VelDownLoad.so failed"), std::string::npos);
    EXPECT_EQ(veltest::FileBytes(local_), "viewer v1");

    TVelDownLoad missing;
    EXPECT_FALSE(missing.DownLoadArchive("a", "b", error_));
    EXPECT_EQ(error_, "function VelDownLoad.VelDownLoadFile not found!");
    EXPECT_FALSE(missing.UnZipArchive("a", "b", error_));
    EXPECT_EQ(error_, "function VelDownLoad.UnZipFilesOrDir not found!");
}
