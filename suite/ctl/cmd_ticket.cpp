// velctl ticket: signs in once and keeps the server's ticket in a file only its owner can
// read, for tools given --ticket FILE instead of a password; or takes back every ticket of a
// user in the server's database, which ends the connections they signed in (a lost ticket file).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "platform/text/codepage.h"
#include "suite/common/sign_in.h"
#include "suite/ctl/args.h"
#include "suite/ctl/command.h"
#include "suite/server/server_config.h"
#include "suite/server/server_store.h"

namespace velctl {
namespace {

const char* kUsage =
    "ticket [--host H] --port P --user U [--ca FILE] FILE   sign in and keep the ticket in FILE\n"
    "     ticket revoke USER [--db PATH]   end every ticket of USER and the connections they signed in";

// args[0] is "revoke", so scanning starts at 1.
int Revoke(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string id, db;
    for (size_t i = 1; i < args.size(); ++i) {
        // The first plain word is the user. Any second word, stray flag, or --db with no value
        // sets id to "-", which leads to the usage text.
        if (args[i] == "--db" && i + 1 < args.size()) db = args[++i];
        else if (id.empty() && !args[i].empty() && args[i][0] != '-') id = args[i];
        else id = "-";
    }
    if (id.empty() || id == "-") {
        err << "usage: velctl " << kUsage << "\n";
        return 2;
    }
    velserver::ServerStore store(db.empty() ? velserver::LocalModeDatabase() : db);
    // User codes are stored in the GB code page, so the UTF-8 argument is converted before the
    // lookup.
    std::string code = vel::Utf8ToCodePage(id, vel::kCodePageGB);
    // Checks that the user exists, so an unknown user is not reported as having zero tickets.
    if (!store.FindUser(code)) throw vel::Exception("User " + id + " does not exist");
    int n = store.RevokeTickets(code);
    out << n << (n == 1 ? " ticket" : " tickets") << " of " << id << " revoked\n";
    return 0;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "revoke") return Revoke(args, out, err);
    std::string host = "127.0.0.1", user, authority, file;
    int port = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--host" || a == "--port" || a == "--user" || a == "--ca") && i + 1 < args.size()) {
            const std::string& v = args[++i];
            if (a == "--host") host = v;
            else if (a == "--user") user = v;
            else if (a == "--ca") authority = v;
            else if (!ParseInt(v, port) || port <= 0 || port > 65535) port = -1;
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            // A second file name, an unknown flag, or a flag with no value also marks the port -1,
            // so any stray word ends in the usage text.
            port = -1;
        }
    }
    if (port <= 0 || user.empty() || file.empty()) {
        err << "usage: velctl " << kUsage << "\n";
        return 2;
    }
    // With no ticket file, the secret comes from VEL_PASSWORD or the terminal prompt.
    velsuite::UseSignIn(vel::Utf8ToAnsi(user), "");
    if (!authority.empty()) vel::net::SetServerAuthority(authority);
    vel::net::TSocketConnection con;
    con.Address = host;
    con.Port = port;
    con.ServerName = "ReportCounterS.dmReportCounter";
    // The ticket is read only after Connect has signed in.
    con.Connect();
    // The trailing newline ends the line that UseSignIn reads back with getline.
    std::string ticket = vel::net::ServerTicket() + "\n";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // open applies 0600 only when it creates the file, so fchmod also narrows an existing file
    // before the ticket is written to it.
    if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::write(fd, ticket.data(), ticket.size()) != static_cast<ssize_t>(ticket.size())) {
        if (fd >= 0) ::close(fd);
        throw vel::Exception("Cannot write " + file);
    }
    ::close(fd);
    out << "ticket for " << user << " written to " << file << "\n";
    return 0;
}

const Registrar registrar({"ticket", kUsage, Run});

}  // namespace
}  // namespace velctl
