/*
 * Copies a file into place from an absolute server path or a file, http or https address, and
 * decides from a modification time whether a local file needs that copy. FetchFile checks the
 * source, removes whatever already has the destination's name and creates it afresh with mode
 * 0600. It then hands the open descriptor to CopyPath, a plain read and write loop, or to
 * CopyAddress, where libcurl feeds WriteBody through a Sink. Both count bytes against maxBytes,
 * and a failed copy's file is unlinked. ParseModifyText turns a list entry's time into UTC
 * seconds, and NeedsFetch compares that with the local file's mtime.
 */
#include "suite/libs/VelDownLoad/fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "suite/libs/VelDownLoad/write_all.h"

namespace veldl {
namespace {

std::string Errno(int e) { return std::strerror(e); }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Writes to `out` without closing it; the source is closed on every path.
bool CopyPath(const std::string& source, int out, uint64_t maxBytes, std::string& error) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "Cannot open " + source + ": " + Errno(errno);
        return false;
    }
    struct stat st {};
    // Directories, devices and FIFOs are refused before anything is read.
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) error = source + " is not a file";
    std::vector<char> buffer(64 * 1024);
    uint64_t copied = 0;
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried, not treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "Cannot read " + source + ": " + Errno(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if ((copied += static_cast<uint64_t>(n)) > maxBytes) {
            error = source + " is larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
        } else if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            error = "Cannot write the copy: " + Errno(errno);
            ok = false;
        }
    }
    ::close(in);
    return ok;
}

// Carried to WriteBody through CURLOPT_WRITEDATA; the flags tell CopyAddress why a transfer
// stopped, since libcurl reports either case only as a write error.
struct Sink {
    int fd;
    uint64_t written = 0;
    uint64_t maxBytes;
    bool tooLarge = false;
    bool writeFailed = false;
};

// Returning 0 instead of the bytes given makes libcurl abort the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // This catches bodies sent without a declared length, which CURLOPT_MAXFILESIZE_LARGE cannot
    // refuse in advance.
    if ((sink->written += n) > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;
    }
    if (!WriteAll(sink->fd, data, n)) {
        sink->writeFailed = true;
        return 0;
    }
    return n;
}

bool CopyAddress(const std::string& address, int out, long timeoutSeconds, uint64_t maxBytes, std::string& error) {
    static std::once_flag once;
    // curl_global_init must run once per process before any handle; call_once keeps that true when
    // transfers start on several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "Cannot start a transfer";
        return false;
    }
    Sink sink{out, 0, maxBytes};
    char curlError[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "file,http,https");
    // Redirects may lead only to web addresses, so a server cannot redirect a download into a read
    // of a local file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // The connect timeout is the smaller of the total and 10 seconds: 60 gives 10, 5 gives 5.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds < 10 ? timeoutSeconds : 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    // An HTTP status of 400 or more fails the transfer instead of saving the error page as the
    // file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // libcurl then uses no signals for its timeouts, which it needs in a threaded process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) return true;
    // Size is tested first because an abort from WriteBody also shows as a write error.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) error = address + " is larger than " + std::to_string(maxBytes) + " bytes";
    else if (sink.writeFailed) error = "Cannot write the copy: " + Errno(errno);
    else error = address + ": " + (curlError[0] ? curlError : curl_easy_strerror(rc));
    return false;
}

}  // namespace

bool FetchFile(const std::string& source, const std::string& destination, long timeoutSeconds, std::string& error,
               uint64_t maxBytes) {
    error.clear();
    if (source.empty() || destination.empty()) {
        error = "No source or destination";
        return false;
    }
    const bool address = StartsWithNoCase(source, "file://") || StartsWithNoCase(source, "http://") ||
                         StartsWithNoCase(source, "https://");
    // A plain path names the server's file only when it is absolute: a relative one would be
    // read from whatever directory the host happened to start in.
    if (!address && source[0] != '/') {
        error = source + " is neither an absolute path nor an address";
        return false;
    }
    // Zero, negative or over an hour falls back to 60 seconds.
    if (timeoutSeconds <= 0 || timeoutSeconds > 3600) timeoutSeconds = 60;
    // A stale copy (or anything planted under that name) goes; unlink removes a link itself.
    struct stat st {};
    // lstat examines a link itself, so the link is unlinked rather than its target; a directory is
    // refused.
    if (::lstat(destination.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || ::unlink(destination.c_str()) != 0) {
            error = "Cannot remove the old " + destination + ": " + (S_ISDIR(st.st_mode) ? "a directory" : Errno(errno));
            return false;
        }
    }
    // O_EXCL with O_NOFOLLOW fails if something takes the name again after the unlink, instead of
    // writing through it.
    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        error = "Cannot create " + destination + ": " + Errno(errno);
        return false;
    }
    bool ok = address ? CopyAddress(source, out, timeoutSeconds, maxBytes, error) : CopyPath(source, out, maxBytes, error);
    // A failing close can report a delayed write error; an earlier error is kept.
    if (::close(out) != 0 && ok) {
        error = "Cannot write " + destination + ": " + Errno(errno);
        ok = false;
    }
    if (!ok) ::unlink(destination.c_str());
    return ok;
}

// Spaces and tabs are trimmed first; a text of only blanks is false.
bool ParseModifyText(const std::string& raw, int64_t& seconds) {
    size_t b = raw.find_first_not_of(" \t"), e = raw.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    std::string text = raw.substr(b, e - b + 1);
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        // At most 15 digits, so stoll cannot overflow.
        if (text.size() > 15) return false;
        seconds = std::stoll(text);
        return true;
    }
    int y, mo, d, h, mi, s;
    char sep1, sep2, end;
    // Exactly 8 fields must match: any trailing character fills `end` and gives 9, so extra text
    // is refused.
    if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d %2d:%2d:%2d%c", &y, &sep1, &mo, &sep2, &d, &h, &mi, &s, &end) != 8)
        return false;
    // Both date separators must be the same character, '-' or '/'.
    if (sep1 != sep2 || (sep1 != '-' && sep1 != '/')) return false;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, where mktime would use the local zone.
    seconds = static_cast<int64_t>(::timegm(&tm));
    return true;
}

bool NeedsFetch(const std::string& modifyText, const std::string& localFile) {
    struct stat st {};
    if (::stat(localFile.c_str(), &st) != 0) return true;
    int64_t server = 0;
    // Without a readable time there is nothing to say the present file is old.
    if (!ParseModifyText(modifyText, server)) return false;
    // Only strictly older files are fetched; an equal time counts as current.
    return static_cast<int64_t>(st.st_mtime) < server;
}

}  // namespace veldl
