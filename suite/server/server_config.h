#pragma once
// Where the server's settings come from: command-line flags over the config file over the
// built-in defaults.
//
// Config file (INI): section [Server], keys Address, Port, Database, MaxFrame, MaxConnections,
// MaxUnsignedConnections, MaxUnsignedPerAddress, SignInTimeout (seconds), ForceTLS, TLSCertificate, TLSKey, IdleTimeout, FrameTimeout and JobTimeout (seconds, fractions
// allowed), UserQuotaBytes and UserPendingJobs (each user's bound, 0 = none). Section [WebReport]: Listen=ADDRESS:PORT turns the web report site on (off unless
// given), MaxConnections and Timeout (seconds) bound it.
// Its path: --config FILE, otherwise the environment variable VEL_SERVER_CONFIG, otherwise the
// installed server's VantrelS.ini (the registry's ServerPath), otherwise none.
// Database default: velserver.db in the per-user data directory ($XDG_DATA_HOME/vel or
// ~/.local/share/vel), created and seeded on first use.
#include <string>
#include <vector>

#include "suite/server/job_runner.h"
#include "suite/server/tcp_server.h"
#include "suite/server/web_report_site.h"

namespace velserver {

struct ServerConfig {
    ServerOptions options;
    std::string database;
    WebReportOptions webReport;
    UserQuota quota{kDefaultQuotaBytes, kDefaultPendingJobs};
    // Stop when standard input ends: a parent that starts a private server closes its end by
    // exiting, however it exits.
    bool stopWithInput = false;
};

// Raises vel::Exception for an unknown flag or a bad value. showHelp is set for --help.
ServerConfig ParseServerArgs(const std::vector<std::string>& args, bool& showHelp);

// The database the in-process object uses: VEL_SERVER_DB, else the Database of the config
// file named by VEL_SERVER_CONFIG, else the per-user default.
std::string LocalModeDatabase();

// The web report site of the in-process object: [WebReport] of the config file named by
// VEL_SERVER_CONFIG, else of the installed server's VantrelS.ini; off when neither names one.
WebReportOptions LocalModeWebReport();

// The job time limit of the in-process object: JobTimeout of the same config file, else the
// default. Raises vel::Exception for a bad value.
double LocalModeJobTimeout();

std::string DefaultDatabasePath();

extern const char* const kServerUsage;

}  // namespace velserver
