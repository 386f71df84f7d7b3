/*
 * Builds the server's settings in three layers: the defaults of a fresh ServerConfig, then the
 * [Server] and [WebReport] keys of a config file, then command-line flags, so a flag wins over the
 * file. ParseServerArgs first finds the file (--config, else VEL_SERVER_CONFIG, else an installed
 * VantrelS.ini), applies it through ApplyFile, and only then walks the flags. Every numeric text
 * goes through ToInt, ToInt64 or ToMilliseconds, which throw vel::Exception naming the key or flag
 * for a malformed or out-of-range value. The LocalMode functions answer the same questions for the
 * in-process object from environment variables and the same files, with no flags involved.
 */
#include "suite/server/server_config.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/system/inifile.h"
#include "runtime/vantrel_ini.h"

namespace velserver {

// Fixed help text: the bounds and defaults it names are written out here, so changing a default or
// a bound needs this text changed too.
const char* const kServerUsage =
    "usage: velserver [--config FILE] [--address ADDR] [--port PORT] [--db PATH] [--max-frame BYTES]\n"
    "                 [--max-connections N] [--max-unsigned N] [--max-unsigned-per-address N]\n"
    "                 [--sign-in-timeout S] [--idle-timeout S] [--frame-timeout S] [--job-timeout S]\n"
    "                 [--tls] [--tls-cert FILE] [--tls-key FILE] [--web-report ADDR:PORT]\n"
    "                 [--user-quota-bytes N] [--user-pending-jobs N] [--stop-with-input]\n"
    "  TLS is spoken on any address but loopback, and on loopback with --tls (ForceTLS=1).\n"
    "  --port 0 picks a free port; --db :memory: keeps the data in memory.\n"
    "  --max-connections bounds signed-in connections (256); connections not yet signed in have\n"
    "  a share of their own (64, 8 per address) and must sign in within --sign-in-timeout (5 s).\n"
    "  --user-quota-bytes (64 MiB) and --user-pending-jobs (200) bound what each user keeps; 0: no bound.\n"
    "  --stop-with-input stops the server when its standard input ends (a parent's private server).\n"
    "  The first line printed is \"velserver listening on ADDR:PORT\"; with the web report site on,\n"
    "  the next is \"velserver web report site on http://ADDR:PORT\".\n";

namespace {

// Far beyond any disk: a bound larger than this is a typing error, not a wish.
constexpr long long kMaxQuotaBytes = 1ll << 50;
// Upper bound for UserPendingJobs and --user-pending-jobs; like kMaxQuotaBytes it only rejects
// plainly mistyped values, and 0 stays allowed as "no bound".
constexpr long long kMaxPendingJobs = 100000000;

// Accepts only a whole decimal number with nothing after it, inside [low, high]; strtol itself
// skips leading whitespace and takes a sign. A value beyond long's range comes back clamped, which
// the range test rejects for every bound used here. Example: "080" gives 80, while "80x" and ""
// throw.
int ToInt(const std::string& flag, const std::string& text, int low, int high) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high)
        throw vel::Exception("Invalid value for " + flag + ": " + text);
    return static_cast<int>(v);
}

long long ToInt64(const std::string& flag, const std::string& text, long long low, long long high) {
    char* end = nullptr;
    // errno is cleared first because strtoll only sets it on overflow, so ERANGE reports an
    // out-of-range text on its own rather than leaving it to the clamped value.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < low || v > high)
        throw vel::Exception("Invalid value for " + flag + ": " + text);
    return v;
}

// Seconds, fractions allowed, as whole milliseconds between 10 ms and a day.
int ToMilliseconds(const std::string& flag, const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The negated range test also rejects NaN; strtod accepts forms such as "1e2" (100 s), and
    // "inf" then fails the bound.
    if (text.empty() || *end != '\0' || !(v >= 0.01 && v <= 86400))
        throw vel::Exception("Invalid value for " + flag + ": " + text + " (seconds, 0.01 to 86400)");
    // Rounds to the nearest millisecond: "1.5" gives 1500 and "2.0006" gives 2000.6 + 0.5, cut to
    // 2001; the largest value, 86400 s, is 86400000 and fits in int.
    return static_cast<int>(v * 1000 + 0.5);
}

// A file that is there but cannot be read (a directory, no permission, an I/O error) must
// not pass for an empty one: the server would start on its defaults.
void CheckReadable(const std::string& path) {
    // O_RDONLY opens a directory without error, so the one-byte read is what exposes it (EISDIR);
    // an empty file reads 0 bytes and passes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file gets its own message; any other open error falls through to the general one
    // below.
    if (fd < 0 && errno == ENOENT) throw vel::Exception("Config file " + path + " not found");
    char byte;
    // error is open's errno, else read's errno, else 0; it is captured before close can change
    // errno.
    int error = fd < 0 ? errno : ::read(fd, &byte, 1) < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (error != 0) throw vel::Exception("Config file " + path + " cannot be read: " + std::strerror(error));
}

// Each key is applied only when present and non-empty, so an absent key keeps the value the site
// already holds; MaxConnections must lie in 1 to 1024.
void ApplyWebReport(vel::IniFile& ini, WebReportOptions& site) {
    if (std::string v = ini.ReadString("WebReport", "Listen", ""); !v.empty()) ParseWebReportListen(v, site);
    if (std::string v = ini.ReadString("WebReport", "MaxConnections", ""); !v.empty())
        site.maxConnections = ToInt("WebReport MaxConnections", v, 1, 1024);
    if (std::string v = ini.ReadString("WebReport", "Timeout", ""); !v.empty())
        site.timeoutMs = ToMilliseconds("WebReport Timeout", v);
}

// Every key is read with the current value or an empty default, so a key the file omits keeps what
// config already holds. CheckReadable runs before IniFile so a file that exists but cannot be read
// fails here instead of reading as empty.
void ApplyFile(const std::string& path, ServerConfig& config) {
    CheckReadable(path);
    vel::IniFile ini(path);
    if (!ini.Exists()) throw vel::Exception("Config file " + path + " not found");
    config.options.address = ini.ReadString("Server", "Address", config.options.address);
    std::string port = ini.ReadString("Server", "Port", "");
    if (!port.empty()) config.options.port = ToInt("Port", port, 0, 65535);
    config.database = ini.ReadString("Server", "Database", config.database);
    std::string frame = ini.ReadString("Server", "MaxFrame", "");
    // MaxFrame must lie between 1024 bytes and 1 GiB (1 << 30) before the cast to uint32_t.
    if (!frame.empty()) config.options.maxFrame = static_cast<uint32_t>(ToInt("MaxFrame", frame, 1024, 1 << 30));
    std::string conns = ini.ReadString("Server", "MaxConnections", "");
    if (!conns.empty()) config.options.maxConnections = ToInt("MaxConnections", conns, 1, 100000);
    if (std::string v = ini.ReadString("Server", "MaxUnsignedConnections", ""); !v.empty())
        config.options.maxUnsignedConnections = ToInt("MaxUnsignedConnections", v, 1, 100000);
    if (std::string v = ini.ReadString("Server", "MaxUnsignedPerAddress", ""); !v.empty())
        config.options.maxUnsignedPerAddress = ToInt("MaxUnsignedPerAddress", v, 1, 100000);
    if (std::string v = ini.ReadString("Server", "SignInTimeout", ""); !v.empty())
        config.options.signInMs = ToMilliseconds("SignInTimeout", v);
    std::string force = ini.ReadString("Server", "ForceTLS", "");
    // ForceTLS accepts only 0 or 1; any other text throws.
    if (!force.empty()) config.options.forceTls = ToInt("ForceTLS", force, 0, 1) == 1;
    config.options.tlsCertificate = ini.ReadString("Server", "TLSCertificate", config.options.tlsCertificate);
    config.options.tlsKey = ini.ReadString("Server", "TLSKey", config.options.tlsKey);
    if (std::string v = ini.ReadString("Server", "IdleTimeout", ""); !v.empty())
        config.options.idleMs = ToMilliseconds("IdleTimeout", v);
    if (std::string v = ini.ReadString("Server", "FrameTimeout", ""); !v.empty())
        config.options.frameMs = ToMilliseconds("FrameTimeout", v);
    if (std::string v = ini.ReadString("Server", "JobTimeout", ""); !v.empty())
        config.options.jobTimeoutSeconds = ToMilliseconds("JobTimeout", v) / 1000.0;
    if (std::string v = ini.ReadString("Server", "UserQuotaBytes", ""); !v.empty())
        config.quota.bytes = ToInt64("UserQuotaBytes", v, 0, kMaxQuotaBytes);
    if (std::string v = ini.ReadString("Server", "UserPendingJobs", ""); !v.empty())
        config.quota.pendingJobs = ToInt64("UserPendingJobs", v, 0, kMaxPendingJobs);
    ApplyWebReport(ini, config.webReport);
}

}  // namespace

// Picks the base directory as XDG_DATA_HOME, else HOME/.local/share, else the password entry's
// home, else /tmp/.local/share; an empty variable counts as unset. The vel directory is created
// when missing, and a failure there is absorbed by ec rather than thrown here.
std::string DefaultDatabasePath() {
    std::filesystem::path dir;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        dir = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
        }
        dir = std::filesystem::path(home ? home : "/tmp") / ".local" / "share";
    }
    dir /= "vel";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / "velserver.db").string();
}

// Without --config or VEL_SERVER_CONFIG, an installed server's VantrelS.ini (in the directory
// the registry's ServerPath names) is the configuration: its [Server] section gives the address,
// port, limits and TLS files beside the installation's other settings.
static std::string InstalledServerIni() {
    // Gives an empty path unless the installed settings name both a server path and an ini file
    // and that file exists; ParseServerArgs then applies no file at all.
    vel::TVantrelIniS installed;
    if (installed.ServerPath.empty() || installed.IniFileName.empty()) return "";
    return vel::IniFile(installed.IniFileName).Exists() ? installed.IniFileName : "";
}

// Two passes over args: the first only finds the config file, since its values must be in place
// before flags overwrite them, and the last --config wins over VEL_SERVER_CONFIG. The second pass
// applies flags in order, so a repeated flag keeps its last value.
ServerConfig ParseServerArgs(const std::vector<std::string>& args, bool& showHelp) {
    ServerConfig config;
    showHelp = false;
    std::string configFile;
    if (const char* env = std::getenv("VEL_SERVER_CONFIG"); env && *env) configFile = env;
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--config" && i + 1 < args.size()) configFile = args[i + 1];
    if (configFile.empty()) configFile = InstalledServerIni();
    if (!configFile.empty()) ApplyFile(configFile, config);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            showHelp = true;
            continue;
        }
        if (a == "--tls") {
            // --tls can only turn TLS on; a ForceTLS=1 from the file cannot be turned off by any
            // flag.
            config.options.forceTls = true;
            continue;
        }
        if (a == "--stop-with-input") {
            config.stopWithInput = true;
            continue;
        }
        // Every other flag takes the next argument as its value, so a trailing flag with nothing
        // after it, even an unknown one, throws here; --config's value is skipped because the
        // first pass already used it.
        if (i + 1 >= args.size()) throw vel::Exception("Unknown or incomplete option: " + a);
        const std::string& v = args[++i];
        if (a == "--config") continue;
        else if (a == "--address") config.options.address = v;
        else if (a == "--port") config.options.port = ToInt(a, v, 0, 65535);
        else if (a == "--db") config.database = v;
        else if (a == "--max-frame") config.options.maxFrame = static_cast<uint32_t>(ToInt(a, v, 1024, 1 << 30));
        else if (a == "--max-connections") config.options.maxConnections = ToInt(a, v, 1, 100000);
        else if (a == "--max-unsigned") config.options.maxUnsignedConnections = ToInt(a, v, 1, 100000);
        else if (a == "--max-unsigned-per-address") config.options.maxUnsignedPerAddress = ToInt(a, v, 1, 100000);
        else if (a == "--sign-in-timeout") config.options.signInMs = ToMilliseconds(a, v);
        else if (a == "--tls-cert") config.options.tlsCertificate = v;
        else if (a == "--tls-key") config.options.tlsKey = v;
        else if (a == "--idle-timeout") config.options.idleMs = ToMilliseconds(a, v);
        else if (a == "--frame-timeout") config.options.frameMs = ToMilliseconds(a, v);
        else if (a == "--job-timeout") config.options.jobTimeoutSeconds = ToMilliseconds(a, v) / 1000.0;
        else if (a == "--user-quota-bytes") config.quota.bytes = ToInt64(a, v, 0, kMaxQuotaBytes);
        else if (a == "--user-pending-jobs") config.quota.pendingJobs = ToInt64(a, v, 0, kMaxPendingJobs);
        else if (a == "--web-report") ParseWebReportListen(v, config.webReport);
        else throw vel::Exception("Unknown option: " + a);
    }
    // An empty database, from neither file nor --db (or from --db ""), falls back to the per-user
    // path, which also creates its directory.
    if (config.database.empty()) config.database = DefaultDatabasePath();
    return config;
}

// Looks only at VEL_SERVER_DB and the file named by VEL_SERVER_CONFIG, reading its Database key
// directly; an empty key or variable moves on to the next source.
std::string LocalModeDatabase() {
    if (const char* db = std::getenv("VEL_SERVER_DB"); db && *db) return db;
    if (const char* cfg = std::getenv("VEL_SERVER_CONFIG"); cfg && *cfg) {
        std::string db = vel::IniFile(cfg).ReadString("Server", "Database", "");
        if (!db.empty()) return db;
    }
    return DefaultDatabasePath();
}

namespace {

// The config file of the in-process object: VEL_SERVER_CONFIG, else the installed server's.
std::string LocalModeConfigFile() {
    if (const char* cfg = std::getenv("VEL_SERVER_CONFIG"); cfg && *cfg) return cfg;
    return InstalledServerIni();
}

}  // namespace

WebReportOptions LocalModeWebReport() {
    // Starts from default-constructed WebReportOptions and returns them unchanged when no file is
    // named or the file does not exist; otherwise only the [WebReport] keys present override them.
    WebReportOptions site;
    std::string file = LocalModeConfigFile();
    if (file.empty()) return site;
    vel::IniFile ini(file);
    if (ini.Exists()) ApplyWebReport(ini, site);
    return site;
}

double LocalModeJobTimeout() {
    std::string file = LocalModeConfigFile();
    // With no file or no JobTimeout key the default applies; a present value is parsed like the
    // flag, so "90" gives 90.0 and a malformed one throws.
    if (file.empty()) return kDefaultJobTimeoutSeconds;
    std::string v = vel::IniFile(file).ReadString("Server", "JobTimeout", "");
    return v.empty() ? kDefaultJobTimeoutSeconds : ToMilliseconds("JobTimeout", v) / 1000.0;
}

}  // namespace velserver
