// The download library as the self-update calls it: the comparison with a file-list time,
// the exclusive fetch, and the unpacking of untrusted archives inside one directory only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/abi/veldownload_abi.h"
#include "platform/system/dynlib.h"
#include "suite/libs/VelDownLoad/unzip.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"

namespace fs = std::filesystem;
using veltest::ZipEntry;

namespace {

// Every path below `dir`, relative, sorted: what is on disk, links included.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> out;
    // recursive_directory_iterator does not follow directory links by default, so a link shows as
    // one entry and nothing behind it is listed.
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().lexically_relative(dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

void SetMtime(const std::string& file, time_t seconds) {
    // Sets both access and modification time to `seconds`; flags 0 means a link would be followed
    // to its target.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct VelDownLoadTest : ::testing::Test {
    void SetUp() override {
        // Resolves the three exports the tests call through the ABI typedefs; a missing library or
        // symbol stops the test before any call.
        library = vel::LoadLibraryByName("VelDownLoad.dll");
        ASSERT_NE(library, nullptr) << vel::LastLibraryError();
        compare = reinterpret_cast<CompareFileToDownProc>(vel::GetProcAddress(library, "CompareFileToDown"));
        download = reinterpret_cast<VelDownLoadFileExProc>(vel::GetProcAddress(library, "VelDownLoadFileEx"));
        unzip = reinterpret_cast<UnZipFilesOrDirProc>(vel::GetProcAddress(library, "UnZipFilesOrDir"));
        ASSERT_TRUE(compare && download && unzip);
        fs::create_directories(target);
    }
    void TearDown() override { vel::FreeLibrary(library); }

    bool Fetch(const std::string& source, const std::string& destination) {
        // The error buffer is filled with 'x' before each call, so a call that leaves it unwritten
        // or unterminated shows up as a long non-empty Error(); the two counters passed in are not
        // checked.
        std::memset(error, 'x', sizeof error);
        int32_t a = 0, b = 0;
        return download(nullptr, "", "Tresk", "60", source.c_str(), destination.c_str(), &a, error, &b, 0);
    }
    bool Unzip(const std::string& archive) {
        std::memset(error, 'x', sizeof error);
        int32_t status = 0;
        return unzip(archive.c_str(), target.c_str(), error, &status);
    }
    std::string Error() const { return std::string(error, strnlen(error, VELDL_ERROR_SIZE)); }

    veltest::TempDir dir;
    std::string target = dir.File("target");
    vel::LibraryHandle library = nullptr;
    CompareFileToDownProc compare = nullptr;
    VelDownLoadFileExProc download = nullptr;
    UnZipFilesOrDirProc unzip = nullptr;
    // The 64 bytes beyond VELDL_ERROR_SIZE keep a write past the allowed size inside the array, so
    // ErrorTextsAreCutToTheBuffer can check the terminator slot.
    char error[VELDL_ERROR_SIZE + 64];
};

}  // namespace

TEST_F(VelDownLoadTest, EveryExportIsThere) {
    for (const char* name : {"CompareFileToDown", "VelDownLoadFileEx", "UnZipFilesOrDir", "CompareFileToDownEx",
                             "NeedDownLoad", "UnZipFilesList", "UnZipFilesXML", "GetFileList"})
        EXPECT_NE(vel::GetProcAddress(library, name), nullptr) << name;
}

TEST_F(VelDownLoadTest, ComparesTheLocalFileWithTheListedTime) {
    std::string file = dir.Write("local.so", "old");
    SetMtime(file, 1700000000);  // 2023-11-14 22:13:20 UTC
    struct Case {
        const char* modify;
        bool fetch;
    } cases[] = {
        {"2023-11-14 22:13:21", true},  {"2023-11-14 22:13:20", false}, {"2023-11-14 22:13:19", false},
        {"2023/11/15 00:00:00", true},  {"1700000001", true},           {"1700000000", false},
        {"", false},                    {"yesterday", false},           {"2023-13-01 00:00:00", false},
    };
    // A later listed time means fetch: one second past the file's 1700000000 fetches, the same
    // second or earlier does not; dashes, slashes and plain epoch seconds are all read, and an
    // empty, unreadable or impossible date never asks for a fetch.
    for (const Case& c : cases) EXPECT_EQ(compare(c.modify, file.c_str()), c.fetch) << c.modify;
    // A missing file is fetched whatever the list says.
    EXPECT_TRUE(compare("", dir.File("missing.so").c_str()));
    EXPECT_TRUE(compare("1970-01-01 00:00:00", dir.File("missing.so").c_str()));
}

TEST_F(VelDownLoadTest, FetchesAPathOrAFileAddress) {
    std::string source = dir.Write("server/a.zip", "archive bytes");
    // A plain path comes first; Error() must come back empty on success, which also shows the
    // library wrote a terminator over the 'x' fill.
    ASSERT_TRUE(Fetch(source, dir.File("copy1.zip"))) << Error();
    EXPECT_EQ(veltest::FileBytes(dir.File("copy1.zip")), "archive bytes");
    EXPECT_EQ(Error(), "");
    ASSERT_TRUE(Fetch("file://" + source, dir.File("copy2.zip"))) << Error();
    EXPECT_EQ(veltest::FileBytes(dir.File("copy2.zip")), "archive bytes");
    // A stale copy is replaced.
    ASSERT_TRUE(Fetch(source, dir.File("copy1.zip"))) << Error();

    // Failures leave no destination behind and say why.
    for (std::string bad : {dir.File("server/none.zip"), "file://" + dir.File("server/none.zip"), dir.File("server"),
                            std::string("ftp://127.0.0.1/a.zip")}) {
        // The four bad sources are a missing path, a missing file address, a directory and an
        // unsupported scheme; each must fail, give a reason and create no copy3.zip.
        EXPECT_FALSE(Fetch(bad, dir.File("copy3.zip"))) << bad;
        EXPECT_NE(Error(), "") << bad;
        EXPECT_FALSE(fs::exists(dir.File("copy3.zip"))) << bad;
    }
}

TEST_F(VelDownLoadTest, APlantedLinkAtTheDestinationIsReplacedNotFollowed) {
    std::string victim = dir.Write("victim.txt", "precious");
    std::string source = dir.Write("server/a.zip", "archive bytes");
    // copy.zip starts as a link to victim.txt; afterwards it is a regular file with the fetched
    // bytes and victim.txt is unchanged, so the fetch put a new file at the name instead of
    // writing through the link.
    fs::create_symlink(victim, dir.File("copy.zip"));
    ASSERT_TRUE(Fetch(source, dir.File("copy.zip"))) << Error();
    EXPECT_FALSE(fs::is_symlink(dir.File("copy.zip")));
    EXPECT_EQ(veltest::FileBytes(dir.File("copy.zip")), "archive bytes");
    EXPECT_EQ(veltest::FileBytes(victim), "precious");
}

TEST_F(VelDownLoadTest, UnpacksFilesAndDirectoriesIntoTheTarget) {
    std::string archive = dir.File("good.zip");
    // "res/" is a directory entry with no bytes, while res/deep exists only as a parent of
    // icon.bmp, so both explicit and implied directories must be created.
    veltest::MakeZip(archive, {{"QMLK07S.so", "viewer v2"}, {"res/", ""}, {"res/deep/icon.bmp", "BM"}});
    ASSERT_TRUE(Unzip(archive)) << Error();
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(veltest::FileBytes(target + "/QMLK07S.so"), "viewer v2");
    EXPECT_EQ(veltest::FileBytes(target + "/res/deep/icon.bmp"), "BM");
    // Only the final names remain: no temporary file is left beside them.
    EXPECT_EQ(Listing(target), (std::vector<std::string>{"QMLK07S.so", "res", "res/deep", "res/deep/icon.bmp"}));
}

TEST_F(VelDownLoadTest, AMappedFileKeepsItsBytesWhenReplaced) {
    std::string old = dir.Write("target/QMLK07S.so", "viewer v1");
    // The descriptor is opened before the unpack and read after it; getting the nine bytes of
    // "viewer v1" back means the old file's contents were left alone and the new bytes went into a
    // different file now under the name.
    int fd = ::open(old.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string victim = dir.Write("victim.so", "precious");
    fs::create_symlink(victim, target + "/link.so");
    std::string archive = dir.File("new.zip");
    veltest::MakeZip(archive, {{"QMLK07S.so", "viewer v2"}, {"link.so", "plain"}});
    ASSERT_TRUE(Unzip(archive)) << Error();
    char buf[32] = {0};
    ASSERT_EQ(::pread(fd, buf, sizeof buf - 1, 0), 9);
    ::close(fd);
    EXPECT_STREQ(buf, "viewer v1");  // the old file was not truncated or written over
    EXPECT_EQ(veltest::FileBytes(old), "viewer v2");
    // A link in the target is replaced by the file, not written through.
    EXPECT_FALSE(fs::is_symlink(target + "/link.so"));
    EXPECT_EQ(veltest::FileBytes(victim), "precious");
}

TEST_F(VelDownLoadTest, EntriesThatLeaveTheTargetRefuseTheWholeArchive) {
    fs::create_directories(dir.File("outside"));
    // target/planted links to a directory outside the target and stays in place for every case.
    fs::create_symlink(dir.File("outside"), target + "/planted");
    // Link entries are refused even when they point inside the target, and backslash names are
    // checked too: "..\\evil" counts as leaving the target and "C:\\evil" as absolute.
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* reason;
    } cases[] = {
        {"parent", {{"ok.txt", "fine"}, {"../evil", "x"}}, "leaves the target directory"},
        {"deep parent", {{"a/../../evil", "x"}}, "leaves the target directory"},
        {"backslash parent", {{"..\\evil", "x"}}, "leaves the target directory"},
        {"absolute", {{dir.File("evil"), "x"}}, "absolute path"},
        {"drive", {{"C:\\evil", "x"}}, "absolute path"},
        {"link out", {{"out", "../../", true}, {"out/evil", "x"}}, "symbolic link"},
        {"link inside", {{"in", "ok.txt", true}}, "symbolic link"},
        {"through a planted link", {{"planted/evil", "x"}}, "not a directory"},
    };
    // Each case must refuse the whole archive, not just the bad entry: ok.txt in the first case is
    // never written, and the listing, which stops at the planted link, shows no evil file and
    // nothing new in the target.
    for (const Case& c : cases) {
        std::string archive = dir.File("bad.zip");
        veltest::MakeZip(archive, c.entries);
        EXPECT_FALSE(Unzip(archive)) << c.what;
        EXPECT_NE(Error().find(c.reason), std::string::npos) << c.what << ": " << Error();
        EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"bad.zip", "outside", "target", "target/planted"}))
            << c.what;
    }
}

TEST_F(VelDownLoadTest, ErrorTextsAreCutToTheBuffer) {
    std::string archive = dir.File("long.zip");
    // A 600-character name makes the error text longer than the buffer; it must come back cut to
    // VELDL_ERROR_SIZE - 1 characters with the terminator in the last allowed slot.
    veltest::MakeZip(archive, {{std::string(600, 'a') + "/../../evil", "x"}});
    EXPECT_FALSE(Unzip(archive));
    EXPECT_EQ(Error().size(), VELDL_ERROR_SIZE - 1u);
    EXPECT_EQ(error[VELDL_ERROR_SIZE - 1], '\0');

    // Only the four leading bytes look like a zip entry header; the rest is not an archive, and
    // the reason must say it cannot be opened.
    std::string junk = dir.Write("junk.zip", "PK\x03\x04 this is not an archive");
    EXPECT_FALSE(Unzip(junk));
    EXPECT_NE(Error().find("Cannot open archive"), std::string::npos) << Error();
}

TEST_F(VelDownLoadTest, UnpackingStopsAtItsLimits) {
    std::string archive = dir.File("big.zip");
    veltest::MakeZip(archive, {{"a.bin", std::string(200, 'a')}, {"b.bin", std::string(200, 'b')}});
    std::string reason;
    // The limits are a byte total and an entry count: two 200-byte entries make 400 bytes and 2
    // entries, so 300 bytes or 1 entry refuse, the empty target shows nothing was written first,
    // and {400, 2} passes, so a total equal to a limit is allowed.
    EXPECT_FALSE(veldl::UnpackArchive(archive, target, reason, {300, 10}));
    EXPECT_NE(reason.find("more than 300 bytes"), std::string::npos) << reason;
    EXPECT_FALSE(veldl::UnpackArchive(archive, target, reason, {1000, 1}));
    EXPECT_NE(reason.find("too many entries"), std::string::npos) << reason;
    EXPECT_TRUE(Listing(target).empty());
    EXPECT_TRUE(veldl::UnpackArchive(archive, target, reason, {400, 2})) << reason;
}
