// The host's file list of the server's package archives, and the private installation that
// publishes the viewer there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/registry_store.h"
#include "suite/host/client_setup.h"
#include "suite/host/host_app.h"
#include "suite/host/server_packages.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sets both the access and the modification time to whole seconds, so the Modify text below is
// exact.
void SetMtime(const std::string& file, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

}  // namespace

TEST(ServerPackages, TheFileListNamesTheFirstArchiveOfEachAskedFile) {
    veltest::TempDir dir;
    veltest::ScopedEnv registry("VEL_REGISTRY", dir.File("registry.ini"));
    dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nServerPath=" + dir.File("srv") + "\n");
    // Package directories are searched in the order P1, P2; the archives of the asked names exist
    // only under P2.
    dir.Write("srv/VantrelS.ini", "[WorkDLLPath]\n1=P1\n2=P2\n");
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 UTC, the Modify text expected
    // below.
    SetMtime(dir.Write("srv/P2/qmlk07s.so.zip", "zip"), 1700000000);
    SetMtime(dir.Write("srv/P2/other.so.zip", "zip"), 1600000000);
    dir.Write("srv/P1/OTHER.so.zip", "zip");       // another name: the list is exact
    dir.Write("srv/qmlk07s.so.zip", "zip");         // outside the package directories
    fs::create_directories(dir.File("srv/P1/x.so.zip"));  // a directory is no archive

    // One entry per found name: its Modify time, then its Path, which is the archive path without
    // ".zip".
    std::string entry = "<Modify>2023-11-14 22:13:20</Modify><Path>" + dir.File("srv/P2/qmlk07s.so") + "</Path>";
    EXPECT_EQ(velhost::FileListEntries({"qmlk07s.so"}), entry);
    // Entries for several names are concatenated in the order asked, with nothing between them.
    EXPECT_EQ(velhost::FileListEntries({"qmlk07s.so", "other.so"}),
              entry + "<Modify>2020-09-13 12:26:40</Modify><Path>" + dir.File("srv/P2/other.so") + "</Path>");
    // An empty name, a name whose only match is a directory, an absent file and names with path
    // parts all give no entry.
    for (const char* name : {"", "x.so", "missing.so", "../qmlk07s.so", "P2/qmlk07s.so", ".."})
        EXPECT_EQ(velhost::FileListEntries({name}), "") << name;

    // As the module asks: GetFileList([name]).
    velhost::HostApplication host;
    // GetFileList takes one argument, which is itself a list of names.
    std::vector<vel::Variant> args{vel::Variant::Of({vel::Variant("qmlk07s.so")})};
    EXPECT_EQ(host.Invoke("GetFileList", vel::InvokeKind::Method, args).ToString(), entry);
}

TEST(ServerPackages, ThePrivateInstallationPublishesTheBuiltViewer) {
    // The registry points at a path that does not exist, so no earlier registry file is read.
    veltest::ScopedEnv registry("VEL_REGISTRY", "/nonexistent/registry.ini");
    auto setup = velhost::ClientSetup::Prepare("local");
    ASSERT_TRUE(setup);
    vel::Registry store;
    auto serverPath = store.ReadValue(vel::kLocalMachine, "Software\\Vel\\Vantrel", "ServerPath");
    ASSERT_TRUE(serverPath.has_value());
    std::string archive = *serverPath + "/S_PKG/qmlk07s.so.zip";
    // The viewer is published, and updates taken, exactly when it was built beside the host.
    bool built = fs::exists(std::string(VEL_BIN_DIR) + "/QMLK07S.so");
    EXPECT_EQ(fs::exists(archive), built);
    // The registry key exists exactly when the viewer was built; its GoAhead value is checked only
    // in that case.
    EXPECT_EQ(store.KeyExists(vel::kLocalMachine, "Software\\Tresk\\Orlen"), built);
    if (built) {
        EXPECT_EQ(store.ReadValue(vel::kLocalMachine, "Software\\Tresk\\Orlen", "GoAhead").value_or(""), "1");
        EXPECT_NE(velhost::FileListEntries({"qmlk07s.so"}).find("<Path>" + *serverPath + "/S_PKG/qmlk07s.so</Path>"),
                  std::string::npos);
    }
}

TEST(ServerPackages, AnArchiveHoldsTheFileUnderItsOwnName) {
    veltest::TempDir dir;
    std::string file = dir.Write("bin/QMLK07S.so", "viewer");
    std::string error;
    // The archive is named in lower case, but its single entry keeps the file's own name without
    // the bin/ folder.
    ASSERT_TRUE(velhost::MakePackageArchive(file, dir.File("qmlk07s.so.zip"), error)) << error;
    int code = 0;
    zip_t* za = zip_open(dir.File("qmlk07s.so.zip").c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(za, nullptr);
    ASSERT_EQ(zip_get_num_entries(za, 0), 1);
    EXPECT_STREQ(zip_get_name(za, 0, 0), "QMLK07S.so");
    // Closes the archive without writing anything back.
    zip_discard(za);
    // A missing source file fails and leaves a non-empty message in error.
    EXPECT_FALSE(velhost::MakePackageArchive(dir.File("missing.so"), dir.File("m.zip"), error));
    EXPECT_NE(error, "");
}
