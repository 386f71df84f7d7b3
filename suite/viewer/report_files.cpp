/*
 * Keeps per-user report directories under the temporary directory: a root named after the
 * effective uid, then the encoded user, then the encoded job reference, or a random "@run-"
 * directory when the reference names no job. Each level is opened relative to its parent's
 * descriptor without following links, must belong to the effective user and is narrowed to 0700; a
 * ReportDirectory holds the last level's descriptor and path and does all its file work relative
 * to that descriptor. Write puts content in a random ".part-" file and renames it into place, and
 * FirstWithSuffix skips names starting with ".", so an unfinished part is never chosen.
 */
#include "suite/viewer/report_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "platform/system/sysinfo.h"

namespace velviewer {

namespace {

constexpr const char* kRunPrefix = "@run-";

// Reads errno, so it must run before any other call can change it; Write saves it before unlinkat
// for that reason.
std::string Why() { return std::strerror(errno); }

// Owns one descriptor, -1 meaning none, and closes it on scope exit unless release hands it on.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The directory `name` inside `parent`, made (0700) when `make` is set. Answers -1 when it does
// not exist and may not be made. A link, a non-directory or another user's directory raises.
int OpenDirectory(int parent, const std::string& name, const std::string& path, bool make) {
    // EEXIST is accepted so that an existing directory is then opened and checked like a new one.
    if (make && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        throw vel::Exception("Cannot make the report directory " + path + ": " + Why());
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && !make) return -1;
        if (errno == ELOOP || errno == ENOTDIR)
            throw vel::Exception("The report directory " + path + " is a link or not a directory; it is not used");
        throw vel::Exception("Cannot open the report directory " + path + ": " + Why());
    }
    // Closes the descriptor if any check below raises.
    Fd guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw vel::Exception("Cannot read the report directory " + path + ": " + Why());
    if (st.st_uid != ::geteuid())
        throw vel::Exception("The report directory " + path + " belongs to another user; it is not used");
    // Ours but open to others (made under a loose umask, say): close it.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        throw vel::Exception("Cannot restrict the report directory " + path + ": " + Why());
    return guard.release();
}

// Sixteen hex digits of four random bits each, so a name carries 64 random bits after the prefix.
std::string RandomName(const char* prefix) {
    static const char hex[] = "0123456789abcdef";
    std::random_device random;
    std::string name = prefix;
    for (int i = 0; i < 16; ++i) name += hex[random() & 15];
    return name;
}

std::string UpperText(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string RootName() { return "VelReports-" + std::to_string(::geteuid()); }

// Opens the tree down to the user's directory.
int OpenUser(const std::string& user, std::string& path, bool make) {
    if (user.empty()) throw vel::Exception("A report directory needs a user");
    std::string temp = vel::TempDirectory();
    // The temporary directory itself is opened without O_NOFOLLOW; only the levels below it get
    // the link and owner checks.
    Fd base(::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0) throw vel::Exception("Cannot open the temporary directory " + temp + ": " + Why());
    std::string rootName = RootName();
    path = temp + rootName;
    Fd root(OpenDirectory(base.get(), rootName, path, make));
    // Only reachable with make false: a missing root means the user has no reports yet.
    if (root.get() < 0) return -1;
    std::string userName = ReportDirectory::Encode(user);
    path += "/" + userName;
    return OpenDirectory(root.get(), userName, path, make);
}

}  // namespace

// Letters, digits, "_" and "-" pass; every other byte becomes "%" and two uppercase hex digits, so
// "a.b/c" becomes "a%2Eb%2Fc" and no encoded name can contain "/" or be "." or "..".
std::string ReportDirectory::Encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string ReportDirectory::Root() { return vel::TempDirectory() + RootName(); }

bool ReportDirectory::NamesJob(const std::string& jobReference) {
    size_t first = jobReference.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    size_t last = jobReference.find_last_not_of(' ');
    // Only surrounding spaces are trimmed and the comparison ignores case, so " error " and an
    // all-blank reference name no job.
    return UpperText(jobReference.substr(first, last - first + 1)) != "ERROR";
}

ReportDirectory ReportDirectory::ForJob(const std::string& user, const std::string& jobReference) {
    std::string path;
    Fd userDir(OpenUser(user, path, true));
    if (NamesJob(jobReference)) {
        std::string name = Encode(jobReference);
        int fd = OpenDirectory(userDir.get(), name, path + "/" + name, true);
        return ReportDirectory(fd, path + "/" + name);
    }
    // mkdirat rather than OpenDirectory, so an existing name counts as a collision and is retried
    // (up to 16 times) instead of being shared.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = RandomName(kRunPrefix);
        if (::mkdirat(userDir.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            throw vel::Exception("Cannot make a report directory in " + path + ": " + Why());
        }
        return ReportDirectory(OpenDirectory(userDir.get(), name, path + "/" + name, false), path + "/" + name);
    }
    throw vel::Exception("Cannot make a report directory of its own in " + path);
}

// Never creates anything; any missing level answers nothing.
std::optional<ReportDirectory> ReportDirectory::Find(const std::string& user, const std::string& jobReference) {
    if (!NamesJob(jobReference)) return std::nullopt;
    std::string path;
    Fd userDir(OpenUser(user, path, false));
    if (userDir.get() < 0) return std::nullopt;
    std::string name = Encode(jobReference);
    int fd = OpenDirectory(userDir.get(), name, path + "/" + name, false);
    if (fd < 0) return std::nullopt;
    return ReportDirectory(fd, path + "/" + name);
}

ReportDirectory::ReportDirectory(ReportDirectory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ReportDirectory::~ReportDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ReportDirectory::Write(const std::string& name, const std::string& content) {
    std::string temp = RandomName(".part-");
    // O_EXCL with a random name guarantees a new file, 0600, that no link can redirect.
    Fd file(::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) throw vel::Exception("Cannot write in " + path_ + ": " + Why());
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(file.get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is treated as a failure so the loop cannot spin; the partial file
        // is removed.
        if (n <= 0) {
            std::string why = Why();
            ::unlinkat(fd_, temp.c_str(), 0);
            throw vel::Exception("Cannot write " + path_ + "/" + name + ": " + why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // close is checked because write errors can surface there; renameat then replaces any file of
    // that name in one step.
    if (::close(file.release()) != 0 || ::renameat(fd_, temp.c_str(), fd_, name.c_str()) != 0) {
        std::string why = Why();
        ::unlinkat(fd_, temp.c_str(), 0);
        throw vel::Exception("Cannot write " + path_ + "/" + name + ": " + why);
    }
    return path_ + "/" + name;
}

// Failures, including a missing file, are ignored.
void ReportDirectory::Remove(const std::string& name) { ::unlinkat(fd_, name.c_str(), 0); }

std::optional<std::string> ReportDirectory::File(const std::string& name) const {
    struct stat st {};
    // Only a regular file counts; a link is examined itself, not followed.
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return path_ + "/" + name;
}

std::optional<std::string> ReportDirectory::FirstWithSuffix(const std::string& suffix) const {
    // A second descriptor for the same directory, because closedir closes the one fdopendir took
    // and fd_ must stay open.
    int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        // A name must be longer than the suffix and not start with ".", so ".html" alone and
        // ".part-" files are left out.
        if (n.size() > suffix.size() && n[0] != '.' && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(n);
    }
    ::closedir(dir);
    // Sorting makes the choice the bytewise smallest name, e.g. "A.html" before "b.html", whatever
    // order readdir gives.
    std::sort(names.begin(), names.end());
    // Each candidate is checked again with File, so a link or directory that ends in the suffix is
    // passed over.
    for (const auto& n : names)
        if (auto path = File(n)) return path;
    return std::nullopt;
}

}  // namespace velviewer
