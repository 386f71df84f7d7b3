#include "suite/host/web_account.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <sstream>

#include "platform/net/socket_signin.h"
#include "platform/text/codepage.h"
#include "suite/host/client_setup.h"
#include "suite/host/job_commands.h"
#include "suite/host/screen_text.h"
#include "suite/host/server_link.h"
#include "suite/host/web_tree.h"

namespace velhost {
namespace {

// The exit status of an account process whose user's sign-in the server no longer takes.
constexpr int kSignInWithdrawnExit = 3;

// Columns of a job row as the server answers JobList and JobStatus.
enum JobColumn { kRef, kProgram, kUser, kMode, kStatus, kSubmitted, kRunAt, kStarted, kFinished, kError, kOutputs, kRows };

void Emit(const std::string& json) { std::cout << json << '\n' << std::flush; }

// The gateway's lines on the standard input, read only when they are there, so the process can
// wait for the next one and for its server connection at once.
class InputLines {
public:
    // The next whole line; false when none has come (yet).
    bool Take(std::string& line) {
        size_t nl = pending_.find('\n');
        if (nl == std::string::npos) return false;
        line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return true;
    }
    // Reads what is there; false at the end of the input.
    bool Fill() {
        char buf[4096];
        ssize_t n;
        do n = read(0, buf, sizeof buf);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        pending_.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Waits for the first line (the password) alone.
    bool First(std::string& line) {
        while (!Take(line))
            if (!Fill()) return false;
        return true;
    }

private:
    std::string pending_;
};

// The server's byte texts are in its data code page (936); documents come as wide texts.
std::string Text(const vel::Variant& v) {
    if (v.Type() == vel::VarType::OleStr) return vel::WideToUtf8(v.Wide());
    if (v.Type() == vel::VarType::String) {
        try {
            return vel::CodePageToUtf8(v.Bytes(), vel::kCodePageGB);
        } catch (const std::exception&) {
            return v.Bytes();
        }
    }
    if (v.IsEmpty() || v.IsNull()) return "";
    return v.ToString();
}

const vel::Variant& Column(const vel::Variant& row, int column) {
    static const vel::Variant none;
    if (!row.IsArray() || row.DimCount() != 1 || column + row.LowBound() > row.HighBound()) return none;
    return row[row.LowBound() + column];
}

bool SameUser(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    lower(a);
    lower(b);
    return a == b;
}

// A done job's row count; null for a job the server has not counted (not done, or done
// before it counted rows).
std::string Rows(const vel::Variant& v) {
    if (v.IsEmpty() || v.IsNull()) return "null";
    try {
        return std::to_string(v.ToInt());
    } catch (const std::exception&) {
        return "null";
    }
}

std::string JobJson(const vel::Variant& row) {
    auto text = [&](int c) { return JsonString(Text(Column(row, c))); };
    auto when = [&](int c) { return JsonString(JobTime(Column(row, c))); };
    return "{\"ref\":" + text(kRef) + ",\"program\":" + text(kProgram) + ",\"mode\":" + text(kMode) +
           ",\"status\":" + text(kStatus) + ",\"submitted\":" + when(kSubmitted) + ",\"runAt\":" + when(kRunAt) +
           ",\"started\":" + when(kStarted) + ",\"finished\":" + when(kFinished) + ",\"error\":" + text(kError) +
           ",\"outputs\":" + text(kOutputs) + ",\"rows\":" + Rows(Column(row, kRows)) + "}";
}

class Account {
public:
    Account(std::string user, std::string companyDb) : user_(std::move(user)), companyDb_(std::move(companyDb)) {}

    void Check() { Call("SQLType", {}); }

    // The server's connection socket to watch, -1 while there is none.
    int Watched() const { return link_.Descriptor(); }
    // Whether the sign-in still stands once the connection has ended or a call failed: a new
    // connection signs in with the ticket. A server that cannot be reached, or turns everyone
    // away for a while, tells nothing about this user: the next request tries again.
    bool SignInWithdrawn() {
        try {
            link_.Reconnect();
            return false;
        } catch (const std::exception& e) {
            return Withdrawal(e);
        }
    }
    // The server's refusal of this process's own credential: the user was disabled, given a
    // new password, or had the tickets revoked.
    static bool Withdrawal(const std::exception& e) {
        std::string why = e.what();
        return dynamic_cast<const vel::OleException*>(&e) && why.rfind("Sign-in refused", 0) == 0 &&
               why.find("too many failed sign-ins") == std::string::npos;
    }

    // Every program of the program master the user's rights let them run.
    std::string Programs() {
        vel::Variant rows = Call("SelectRows", {vel::Variant("ADMMB"), vel::Variant::Of({vel::Variant("MB001"), vel::Variant("MB002"),
                                                                                          vel::Variant("MB009")}),
                                                 vel::Variant::Of({}), vel::Variant::Of({})});
        std::string out = "[";
        bool first = true;
        for (int64_t i = rows.IsArray() ? rows.LowBound() : 0; rows.IsArray() && i <= rows.HighBound(); ++i) {
            std::string id = Text(Column(rows[i], 0));
            vel::Variant power;
            try {
                power = Call("GetPower", {vel::Variant::Of({vel::Variant(companyDb_), vel::Variant(user_), vel::Variant(id),
                                                            vel::Variant("")})});
            } catch (const std::exception&) {
                continue;  // no rights row: not this user's program
            }
            // "level,run,print,...": the second field says whether the user may run it.
            std::string fields = Text(Column(power, 1));
            size_t comma = fields.find(',');
            if (comma == std::string::npos || fields.compare(comma + 1, 1, "Y") != 0) continue;
            out += (first ? "" : ",") + std::string("{\"id\":") + JsonString(id) + ",\"name\":" +
                   JsonString(Text(Column(rows[i], 1))) + ",\"english\":" + JsonString(Text(Column(rows[i], 2))) + "}";
            first = false;
        }
        return out + "]";
    }

    // The user's own jobs; an administrator's other users' jobs are not "my jobs".
    std::string Jobs() {
        vel::Variant rows = Call("JobList", {vel::Variant(user_)});
        std::string out = "[";
        bool first = true;
        for (int64_t i = rows.IsArray() ? rows.LowBound() : 0; rows.IsArray() && i <= rows.HighBound(); ++i) {
            if (!SameUser(Text(Column(rows[i], kUser)), user_)) continue;
            out += (first ? "" : ",") + JobJson(rows[i]);
            first = false;
        }
        return out + "]";
    }

    std::string Report(const std::string& reference, const std::string& format) {
        vel::Variant row = Call("JobStatus", {vel::Variant(reference)});
        if (!SameUser(Text(Column(row, kUser)), user_)) throw vel::Exception("No job " + reference);
        std::string output = Text(Call("JobOutput", {vel::Variant(reference), vel::Variant(format)}));
        // The report view reads as the person's screen does; the CSV download is data.
        return format == "html" ? ScreenText::OfInstalledClient().ReportPage(output) : output;
    }

private:
    vel::Variant Call(const std::string& name, std::vector<vel::Variant> args) { return link_.Call(name, args); }

    std::string user_, companyDb_;
    ServerLink link_;
};

std::string Failure(const std::exception& e) {
    std::string why = e.what();
    try {
        why = vel::CodePageToUtf8(why, vel::kCodePageGB);
    } catch (const std::exception&) {
    }
    return "{\"ok\":false,\"error\":" + JsonString(why) + "}";
}

}  // namespace

int RunAccount(const std::vector<std::string>& args) {
    std::string user, server, companyDb = "DEMO";
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--user") user = args[i + 1];
        else if (args[i] == "--server") server = args[i + 1];
        else if (args[i] == "--company-db") companyDb = args[i + 1];
        else return 2;
    }
    if (user.empty() || server.empty() || args.size() % 2) return 2;
    auto setup = ClientSetup::Prepare(server);
    // The password comes as the first line of the input, where no other process can read it.
    InputLines input;
    std::string password;
    if (!input.First(password)) return 1;
    vel::net::SetServerCredential(user, password);
    std::fill(password.begin(), password.end(), '\0');
    UseConfiguredAuthority();
    Account account(user, companyDb);
    try {
        account.Check();
    } catch (const std::exception& e) {
        Emit("{\"type\":\"signin\",\"ok\":false,\"error\":" + JsonString(e.what()) + "}");
        return 1;
    }
    // The sign-in's ticket stands in for the password in the session's other process, so the
    // gateway need not keep the password; nor does this process: signing in again takes the
    // ticket alone, which revoking the user's tickets ends.
    std::string ticket = vel::net::ServerTicket();
    if (!ticket.empty()) vel::net::SetServerCredential(user, "", ticket);
    Emit("{\"type\":\"signin\",\"ok\":true" + (ticket.empty() ? std::string() : ",\"ticket\":" + JsonString(ticket)) + "}");
    std::fill(ticket.begin(), ticket.end(), '\0');
    // Once the server no longer takes the sign-in, the gateway hears it at once and the
    // process ends, so the person's session ends with it.
    auto withdrawn = [] {
        Emit("{\"type\":\"withdrawn\"}");
        return kSignInWithdrawnExit;
    };
    for (bool more = true;;) {
        std::string line;
        bool asked = false;
        while (input.Take(line)) {
            std::istringstream in(line);
            std::string request, reference, format;
            in >> request >> reference >> format;
            asked = true;
            try {
                if (request == "programs") Emit("{\"ok\":true,\"programs\":" + account.Programs() + "}");
                else if (request == "jobs") Emit("{\"ok\":true,\"jobs\":" + account.Jobs() + "}");
                else if (request == "report" && !reference.empty() && (format == "csv" || format == "html")) {
                    // The document follows its size line as it is, byte for byte.
                    std::string text = account.Report(reference, format);
                    std::cout << "{\"ok\":true,\"size\":" << text.size() << "}\n" << text << std::flush;
                }
                else Emit("{\"ok\":false,\"error\":\"Unknown request\"}");
            } catch (const std::exception& e) {
                Emit(Failure(e));
                if (Account::Withdrawal(e)) return withdrawn();
            }
        }
        if (!more) return 0;
        // A call the server broke off leaves no connection to watch: a new one says whether
        // that was the end of the sign-in.
        if (asked && account.Watched() < 0 && account.SignInWithdrawn()) return withdrawn();
        // The server ends a connection whose sign-in it no longer takes without a word, as it
        // does one idle too long or when it stops; a new connection tells them apart.
        const int server = account.Watched();
        pollfd waits[2] = {{0, POLLIN, 0}, {server, POLLRDHUP, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (server >= 0 && waits[1].revents && account.SignInWithdrawn()) return withdrawn();
        if (waits[0].revents) more = input.Fill();
    }
}

}  // namespace velhost
