/*
 * Answers questions about the process's environment: the user name, the host name, the temporary
 * directory and a short date format, each read from the system or the environment. The date
 * separator is process-wide state behind a mutex. FormatShortDate reads the format and the
 * separator afresh on every call, so a SetDateSeparator call affects every later formatting.
 */
#include "platform/system/sysinfo.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace vel {

std::string CurrentUserName() {
    // The password entry for the effective user comes first; USER is used only when that lookup
    // fails, and "" when neither gives a name.
    if (passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string ComputerName() {
    char buf[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and gethostname gets one byte less than its size, so the result stays
    // terminated even if the name is cut short.
    if (::gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}

std::string TempDirectory() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so dir is never empty and back() is valid.
    std::string dir = env && *env ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string ShortDateFormat() {
    const char* env = std::getenv("VEL_SHORT_DATE_FORMAT");
    return env && *env ? env : "yyyy/mm/dd";
}

namespace {

std::mutex separatorMutex;
// Initialized on first use; read and written only under separatorMutex.
std::string& ProcessDateSeparator() {
    static std::string separator = "/";
    return separator;
}

}  // namespace

std::string DateSeparator() {
    std::lock_guard<std::mutex> lock(separatorMutex);
    return ProcessDateSeparator();
}

void SetDateSeparator(const std::string& separator) {
    std::lock_guard<std::mutex> lock(separatorMutex);
    // An empty separator resets the value to "/".
    ProcessDateSeparator() = separator.empty() ? "/" : separator;
}

std::string LocaleDateSeparator() {
    std::string separator = "/";
    // The empty locale name takes LC_TIME from the environment; on failure the default "/" is
    // returned.
    locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!locale) return separator;
    // The first character of the date format that is neither a conversion nor a letter or digit.
    const char* format = ::nl_langinfo_l(D_FMT, locale);
    // A "%" and the conversion letter after it are skipped together, so "%d.%m.%y" gives "." and
    // "%m/%d/%y" gives "/"; a trailing "%" ends the scan.
    for (const char* p = format; p && *p; ++p) {
        if (*p == '%') {
            if (*++p == '\0') break;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != ' ') {
            separator = std::string(1, *p);
            break;
        }
    }
    ::freelocale(locale);
    return separator;
}

std::string FormatShortDate(const std::string& ymd) {
    // Anything other than exactly eight digits is returned untouched.
    if (ymd.size() != 8 || ymd.find_first_not_of("0123456789") != std::string::npos) return ymd;
    const std::string year = ymd.substr(0, 4), month = ymd.substr(4, 2), day = ymd.substr(6, 2);
    auto noZero = [](const std::string& two) { return two[0] == '0' ? two.substr(1) : two; };
    const std::string format = ShortDateFormat();
    const std::string separator = DateSeparator();
    std::string out;
    // Longer tokens are tried first, so "yyyy" is not read as two "yy" and "mm" is not read as two
    // "m". With format "d/m/yy", separator "-", month "03" and day "07", the output starts "7-3-".
    for (size_t i = 0; i < format.size();) {
        auto at = [&](const char* token) {
            size_t n = std::char_traits<char>::length(token);
            if (format.compare(i, n, token) != 0) return false;
            i += n;
            return true;
        };
        if (at("yyyy")) out += year;
        else if (at("yy")) out += year.substr(2);
        else if (at("mm")) out += month;
        else if (at("m")) out += noZero(month);
        else if (at("dd")) out += day;
        else if (at("d")) out += noZero(day);
        else if (at("/")) out += separator;
        else out += format[i++];
    }
    return out;
}

}  // namespace vel
