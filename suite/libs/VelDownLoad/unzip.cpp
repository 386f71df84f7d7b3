/*
 * Unpacks a zip archive below a target directory without letting any entry write outside it.
 * UnpackArchive opens the archive with libzip's consistency checks and validates every entry
 * through CheckEntry and SplitName before anything is written. Names, encryption, links, the entry
 * count and the sum of declared sizes are checked against UnpackLimits. It then walks the entries
 * in archive order. OpenDirectory builds directories one component at a time with openat and
 * mkdirat, never following links. ExtractFile writes each file to a random hidden sibling and
 * renames it over the final name, charging the bytes really unpacked to a budget shared by all
 * entries. The first failure stops the walk; files already replaced stay.
 */
#include "suite/libs/VelDownLoad/unzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "suite/libs/VelDownLoad/write_all.h"

namespace veldl {
namespace {

struct Entry {
    zip_uint64_t index = 0;
    std::string name;                 // as stored, for messages
    std::vector<std::string> parts;   // path components below the target
    bool directory = false;
    uint64_t size = 0;
    // The default used when the archive carries no Unix permissions.
    mode_t mode = 0644;
};

// Move-only owner of one descriptor: declaring the move constructor removes copying, and the
// descriptor is closed on destruction or reassignment.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        // Without this guard, self-assignment would close the descriptor it then keeps.
        if (this != &o) {
            Reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int Get() const { return fd_; }
    // Hands the descriptor over unclosed, so ExtractFile can close it itself and check the result.
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

struct ZipCloser {
    // zip_discard closes without writing anything back, matching the read-only open.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string Errno(int e) { return std::strerror(e); }

// A name is split on both separators, since archives made elsewhere use either. Empty and "."
// components are dropped; anything that could leave the target is refused.
bool SplitName(const std::string& name, Entry& entry, std::string& error) {
    if (name.empty()) {
        error = "Entry without a name";
        return false;
    }
    // A leading separator or a drive letter such as "C:" counts as absolute; any name whose second
    // character is ':' is refused.
    if (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':')) {
        error = "Entry [" + name + "] has an absolute path";
        return false;
    }
    entry.directory = name.back() == '/' || name.back() == '\\';
    std::string part;
    auto flush = [&]() -> bool {
        // ".." is refused anywhere, even in "a/../b", which would stay inside.
        if (part == "..") {
            error = "Entry [" + name + "] leaves the target directory";
            return false;
        }
        // "./a//b/" gives the parts "a" and "b" and a directory.
        if (!part.empty() && part != ".") entry.parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!flush()) return false;
        } else {
            part += c;
        }
    }
    if (!flush()) return false;
    // A directory entry with no parts, such as "./", stands for the target itself and is allowed;
    // a file needs a name.
    if (entry.parts.empty() && !entry.directory) {
        error = "Entry [" + name + "] has no file name";
        return false;
    }
    return true;
}

bool CheckEntry(zip_t* za, zip_uint64_t i, Entry& entry, std::string& error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
        error = "Entry " + std::to_string(i) + " cannot be read: " + zip_strerror(za);
        return false;
    }
    entry.index = i;
    entry.name = st.name;
    if (!SplitName(entry.name, entry, error)) return false;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        error = "Entry [" + entry.name + "] is encrypted";
        return false;
    }
    // A missing size becomes 0, which makes ExtractFile refuse any data for the entry.
    entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Unix permission bits sit in the upper 16 bits of the external attributes, and only when the
    // archive was made on Unix.
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        mode_t mode = static_cast<mode_t>(attributes >> 16);
        // A link would be followed by whoever writes or reads through it later; an update
        // archive holds plain files only.
        if (S_ISLNK(mode)) {
            error = "Entry [" + entry.name + "] is a symbolic link";
            return false;
        }
        if (S_ISDIR(mode)) entry.directory = true;
        // Group and other write bits are dropped and owner read and write added: 0777 gives 0755,
        // 0444 gives 0644. With no permission bits the default stays.
        if (mode & 0777) entry.mode = (mode & 0755) | 0600;
    }
    return true;
}

// The directory of `parts[0 .. count)` below `root`, made where missing; a link or a file
// in the way is an error, never followed.
Fd OpenDirectory(int root, const std::vector<std::string>& parts, size_t count, const std::string& name,
                 std::string& error) {
    // The duplicate can be closed without closing `root`; with count 0 the caller gets a copy of
    // `root`. If dup fails the loop is skipped and the check below reports it.
    Fd current(::dup(root));
    for (size_t k = 0; k < count && current.Get() >= 0; ++k) {
        const char* part = parts[k].c_str();
        // O_NOFOLLOW with O_DIRECTORY makes a link or a plain file in the path fail instead of
        // being entered.
        int fd = ::openat(current.Get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // EEXIST is tolerated when the directory appears between the open and the mkdirat; it
            // is then opened again.
            if (::mkdirat(current.Get(), part, 0755) != 0 && errno != EEXIST) {
                error = "Entry [" + name + "]: cannot make directory " + parts[k] + ": " + Errno(errno);
                return Fd();
            }
            fd = ::openat(current.Get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            error = "Entry [" + name + "]: " + parts[k] + " is not a directory (" + Errno(errno) + ")";
            return Fd();
        }
        // The move assignment closes the parent directory's descriptor.
        current = Fd(fd);
    }
    if (current.Get() < 0 && error.empty()) error = "Cannot open the target directory: " + Errno(errno);
    return current;
}

// A name beside the final one that no file has yet.
Fd CreateTemporary(int dir, const std::string& base, std::string& tempName) {
    // One generator per thread, seeded once.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
        // The name is ".BASE.<12 hex digits>.part": hidden by the leading dot, with the base cut
        // to 200 bytes to stay within name length limits.
        tempName = "." + base.substr(0, 200) + suffix + ".part";
        int fd = ::openat(dir, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Any error other than EEXIST returns at once with errno set; 16 name collisions end with
        // EEXIST.
        if (fd >= 0 || errno != EEXIST) return Fd(fd);
    }
    errno = EEXIST;
    return Fd();
}

bool ExtractFile(zip_t* za, int root, const Entry& entry, uint64_t& budget, std::string& error) {
    // Only the directories are opened; SplitName guarantees a file entry has at least one part,
    // its own name.
    Fd dir = OpenDirectory(root, entry.parts, entry.parts.size() - 1, entry.name, error);
    if (dir.Get() < 0) return false;
    const std::string& base = entry.parts.back();
    std::string tempName;
    Fd out = CreateTemporary(dir.Get(), base, tempName);
    if (out.Get() < 0) {
        error = "Entry [" + entry.name + "]: cannot create a temporary file: " + Errno(errno);
        return false;
    }
    // Called on every failure after the temporary exists, so no ".part" file is left behind.
    auto discard = [&] { ::unlinkat(dir.Get(), tempName.c_str(), 0); };
    std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(za, entry.index, 0));
    if (!in) {
        error = "Entry [" + entry.name + "] cannot be opened: " + zip_strerror(za);
        discard();
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    uint64_t written = 0;
    for (;;) {
        zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            error = "Entry [" + entry.name + "] is damaged: " + zip_file_strerror(in.get());
            discard();
            return false;
        }
        if (n == 0) break;
        written += static_cast<uint64_t>(n);
        // The stored sizes are the archive's word; what is really unpacked counts.
        if (written > entry.size || written > budget) {
            error = "Entry [" + entry.name + "] unpacks to more than it declares";
            discard();
            return false;
        }
        if (!WriteAll(out.Get(), buffer.data(), static_cast<size_t>(n))) {
            error = "Entry [" + entry.name + "]: write failed: " + Errno(errno);
            discard();
            return false;
        }
    }
    budget -= written;
    // The mode is set and the data synced before the rename makes the file visible under its final
    // name.
    bool flushed = ::fchmod(out.Get(), entry.mode) == 0 && ::fsync(out.Get()) == 0;
    if (::close(out.Release()) != 0) flushed = false;
    if (!flushed) {
        error = "Entry [" + entry.name + "]: write failed: " + Errno(errno);
        discard();
        return false;
    }
    // A rename replaces the directory entry, so a process that has the old file mapped keeps
    // its pages, and a link of that name is replaced, not followed.
    if (::renameat(dir.Get(), tempName.c_str(), dir.Get(), base.c_str()) != 0) {
        error = "Entry [" + entry.name + "]: cannot replace " + base + ": " + Errno(errno);
        discard();
        return false;
    }
    return true;
}

}  // namespace

bool UnpackArchive(const std::string& archive, const std::string& targetDirectory, std::string& error,
                   const UnpackLimits& limits) {
    error.clear();
    int code = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency before any entry is read.
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = "Cannot open archive " + archive + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // The count is checked before the entries vector is sized from it.
    if (count < 0 || static_cast<uint64_t>(count) > limits.entries) {
        error = "Archive " + archive + " has too many entries";
        return false;
    }
    std::vector<Entry> entries(static_cast<size_t>(count));
    uint64_t total = 0;
    // Every entry is checked before anything is written, so a bad entry near the end leaves the
    // target untouched.
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!CheckEntry(za.get(), static_cast<zip_uint64_t>(i), entries[static_cast<size_t>(i)], error)) return false;
        total += entries[static_cast<size_t>(i)].size;
        if (total > limits.totalBytes) {
            error = "Archive " + archive + " unpacks to more than " + std::to_string(limits.totalBytes) + " bytes";
            return false;
        }
    }

    std::error_code ec;
    // Its error is ignored; the open below reports any failure.
    std::filesystem::create_directories(targetDirectory, ec);
    Fd root(::open(targetDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0) {
        error = "Cannot open target directory " + targetDirectory + ": " + Errno(errno);
        return false;
    }
    // Declared sizes passed the limit above; this budget counts what really unpacks.
    uint64_t budget = limits.totalBytes;
    for (const Entry& entry : entries) {
        if (entry.directory) {
            // The returned descriptor is closed at once; only the directory's existence matters.
            if (OpenDirectory(root.Get(), entry.parts, entry.parts.size(), entry.name, error).Get() < 0) return false;
        } else if (!ExtractFile(za.get(), root.Get(), entry, budget, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace veldl
