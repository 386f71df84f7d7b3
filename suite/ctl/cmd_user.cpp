// velctl user: the users who sign in to the application server, kept in its database (the
// file of --db, else the one the server's local mode uses: VEL_SERVER_DB, the Database of
// VEL_SERVER_CONFIG, or the per-user default). Passwords come from VEL_PASSWORD or a prompt.
#include <cstdlib>
#include <ostream>

#include "platform/text/codepage.h"
#include "suite/common/sign_in.h"
#include "suite/ctl/command.h"
#include "suite/server/auth.h"
#include "suite/server/server_config.h"
#include "suite/server/server_store.h"

namespace velctl {
namespace {

const char* kUsage =
    "user add USER [--name NAME] [--role user|admin] [--db PATH] | user passwd USER [--db PATH]\n"
    "     user list [--db PATH] | user disable USER [--db PATH] | user enable USER [--db PATH]";

// A non-empty VEL_PASSWORD is taken as it is. Otherwise the password is typed twice and must
// match.
std::string NewPassword(const std::string& user) {
    if (const char* env = std::getenv("VEL_PASSWORD"); env && *env) return env;
    std::string first = velsuite::PromptPassword("New password for " + user + ": ");
    if (velsuite::PromptPassword("Again: ") != first) throw vel::Exception("The two passwords differ");
    return first;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto usage = [&] {
        err << "usage: velctl " << kUsage << "\n";
        return 2;
    };
    if (args.empty()) return usage();
    const std::string& action = args[0];
    std::string id, name, role = velserver::kRoleUser, db;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options can appear anywhere after the action. A value flag given last, with no value,
        // falls through to the usage text.
        if ((a == "--name" || a == "--role" || a == "--db") && i + 1 < args.size()) {
            (a == "--name" ? name : a == "--role" ? role : db) = args[++i];
        } else if (id.empty() && !a.empty() && a[0] != '-') {
            id = a;
        } else {
            // A second plain word, or any unknown flag, is refused.
            return usage();
        }
    }
    bool wantsUser = action != "list";
    if (action != "add" && action != "passwd" && action != "list" && action != "disable" && action != "enable")
        return usage();
    // "list" must have no user and every other action must have one. For example, "user list bob"
    // gives false == false, which is refused. The role is checked for every action.
    if (wantsUser == id.empty() || (role != velserver::kRoleUser && role != velserver::kRoleAdmin)) return usage();
    // The limit counts UTF-8 bytes before the conversion to GB.
    if (id.size() > 64 || id.find_first_of(" \t\r\n") != std::string::npos) {
        err << "velctl user: a user code is at most 64 characters without blanks\n";
        return 2;
    }
    velserver::ServerStore store(db.empty() ? velserver::LocalModeDatabase() : db);
    std::string code = vel::Utf8ToCodePage(id, vel::kCodePageGB);
    if (action == "list") {
        for (const auto& u : store.ListUsers())
            out << vel::CodePageToUtf8(u.id, vel::kCodePageGB) << "  " << u.role << "  "
                << (u.disabled ? "disabled" : "enabled") << "  " << vel::CodePageToUtf8(u.name, vel::kCodePageGB) << "\n";
        return 0;
    }
    // Starts as true for add, because AddUser reports its own failures as a message.
    bool found = true;
    if (action == "add") {
        std::string password = NewPassword(id);
        if (password.empty()) throw vel::Exception("The password is empty");
        velserver::UserRecord u{code, vel::Utf8ToCodePage(name, vel::kCodePageGB), role,
                                velserver::HashPassword(password), false};
        if (std::string e = store.AddUser(u); !e.empty()) throw vel::Exception(e);
    } else if (action == "passwd") {
        // Checks the user first, so no password is asked for a user that does not exist.
        if (!store.FindUser(code)) throw vel::Exception("User " + id + " does not exist");
        std::string password = NewPassword(id);
        if (password.empty()) throw vel::Exception("The password is empty");
        found = store.SetUserPassword(code, velserver::HashPassword(password));
    } else {
        // A single call handles both disable and enable, and reports whether the user was found.
        found = store.SetUserDisabled(code, action == "disable");
    }
    if (!found) throw vel::Exception("User " + id + " does not exist");
    // action + "d" turns "disable" into "disabled" and "enable" into "enabled".
    out << "user " << id << " " << (action == "add" ? "added" : action == "passwd" ? "has a new password" : action + "d")
        << "\n";
    return 0;
}

const Registrar registrar({"user", kUsage, Run});

}  // namespace
}  // namespace velctl
