/*
 * Implements velhost's jobs and report commands against the server's report-counter object. Each
 * command parses its words into Options, then builds a Server, which prepares the client
 * configuration, signs in, opens a link and calls the server's job operations by name. jobs lists
 * a user's jobs with periodic details, shows a periodic job's next run times, or pauses, resumes
 * or cancels one. report polls a job's status until it is done and prints its output. Server texts
 * become UTF-8 before printing; exit codes are 0 for success, 1 for a failure, 2 for wrong
 * arguments and 3 for a report not yet ready.
 */
#include "suite/host/job_commands.h"

#include "suite/common/sign_in.h"
#include "suite/host/client_setup.h"
#include "suite/host/screen_text.h"
#include "suite/host/server_link.h"

#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "platform/text/codepage.h"

namespace velhost {

namespace {

constexpr const char* kServerClass = "ReportCounterS.dmReportCounter";
constexpr auto kPollInterval = std::chrono::milliseconds(500);

// Columns of a job row as the server answers JobList and JobStatus.
enum JobColumn { kRef, kProgram, kUser, kMode, kStatus, kSubmitted, kRunAt, kStarted, kFinished, kError, kOutputs, kRows };

// Command-line choices shared by both commands; Parse fills them and checks their combinations
// after the last word.
struct Options {
    std::string address;
    int port = 211;
    // Set only by a valid --port, so even an explicit --port 211 turns the connection into
    // ADDRESS:PORT form.
    bool portGiven = false;
    std::string server;  // as velhost run takes it: "", "local" or ADDRESS:PORT
    std::string user;
    std::string ticket;
    std::string reference;
    std::string format = "csv";
    bool wait = false;
    int next = 0;             // jobs --next N REF
    std::string change;       // jobs --pause/--resume/--cancel REF: the server operation
};

// The server's texts are in its data code page (936).
std::string FromServer(const std::string& text) {
    // Server bytes that fail to convert are printed as they came rather than stopping the command.
    try {
        return vel::CodePageToUtf8(text, vel::kCodePageGB);
    } catch (const std::exception&) {
        return text;
    }
}

// Wide strings are converted directly and byte strings are read as server code-page text. Any
// other type, such as a number or a date, goes through the variant's own text form.
std::string Text(const vel::Variant& v) {
    if (v.Type() == vel::VarType::OleStr) return vel::WideToUtf8(v.Wide());
    if (v.Type() == vel::VarType::String) return FromServer(v.Bytes());
    return v.ToString();
}

std::string When(const vel::Variant& v) {
    std::string time = JobTime(v);
    return time.empty() ? "-" : time;
}

// Prints the usage of the named command to stderr and returns 2, the exit code for wrong
// arguments.
int Usage(const char* command) {
    std::string c = command;
    if (c == "jobs")
        std::cerr << "usage: velhost jobs [--server ADDRESS:PORT | --address A --port P | --local] [--user U]\n"
                     "                   [--ticket FILE]\n"
                     "       velhost jobs --next N REF [connection]\n"
                     "       velhost jobs --pause REF | --resume REF | --cancel REF --user U [connection]\n";
    else
        std::cerr << "usage: velhost report REF [--format csv|html] [--wait]\n"
                     "                          [--server ADDRESS:PORT | --address A --port P | --local]\n"
                     "                          [--user U] [--ticket FILE]\n";
    return 2;
}

// False (after saying why) for an unknown or incomplete option.
bool Parse(int argc, char** argv, bool report, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the word after option `a` into `out` and advances i past it; when no word is left,
        // it reports the missing value instead.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << "velhost: " << a << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--address") {
            if (!value(o.address)) return false;
        } else if (a == "--port") {
            std::string p;
            if (!value(p)) return false;
            try {
                size_t used = 0;
                // stoi stops at the first non-digit, so `used` catches trailing text: "80x" parses
                // as 80 with used 2 and is refused, as are 0 and values above 65535.
                o.port = std::stoi(p, &used);
                if (used != p.size() || o.port <= 0 || o.port > 65535) throw std::invalid_argument(p);
                o.portGiven = true;
            } catch (const std::exception&) {
                std::cerr << "velhost: invalid port " << p << "\n";
                return false;
            }
        } else if (a == "--local") {
            o.server = "local";
        } else if (a == "--server") {
            if (!value(o.server)) return false;
        } else if (a == "--user") {
            if (!value(o.user)) return false;
        } else if (a == "--ticket") {
            if (!value(o.ticket)) return false;
        } else if (a == "--next" && !report) {
            std::string n;
            if (!value(n)) return false;
            size_t used = 0;
            try {
                o.next = std::stoi(n, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // A throw from stoi (no digits, or out of range) and trailing text both end here; used
            // is set to 0 on a throw so one message covers both.
            if (used == 0 || used != n.size() || o.next < 1 || o.next > 1000) {
                std::cerr << "velhost: --next takes a number from 1 to 1000\n";
                return false;
            }
            // --next consumes two words: the count, then the job reference.
            if (!value(o.reference)) return false;
        } else if ((a == "--pause" || a == "--resume" || a == "--cancel") && !report) {
            o.change = a == "--pause"    ? "PausePeriodicJob"
                       : a == "--resume" ? "ResumePeriodicJob"
                                         : "CancelPeriodicJob";
            if (!value(o.reference)) return false;
        } else if (a == "--format" && report) {
            if (!value(o.format)) return false;
            if (o.format != "csv" && o.format != "html") {
                std::cerr << "velhost: unknown format " << o.format << "\n";
                return false;
            }
        } else if (a == "--wait" && report) {
            o.wait = true;
        } else if (report && o.reference.empty() && !a.empty() && a[0] != '-') {
            // Only the first bare word becomes the report's reference; a second one falls to the
            // unexpected-argument branch.
            o.reference = a;
        } else {
            std::cerr << "velhost: unexpected argument " << a << "\n";
            return false;
        }
    }
    // --address/--port always mean TCP, also on this machine's loopback address.
    if (!o.address.empty() || o.portGiven) {
        std::string address = o.address.empty() || o.address == "127.0.0.1" ? "localhost" : o.address;
        o.server = address + ":" + std::to_string(o.port);
    }
    if (!o.change.empty() && o.user.empty()) {
        std::cerr << "velhost: " << o.change << " needs the job's user (--user)\n";
        return false;
    }
    if (!o.change.empty() && o.next > 0) {
        std::cerr << "velhost: --next cannot be combined with a change of the job\n";
        return false;
    }
    if (report && o.reference.empty()) {
        std::cerr << "velhost: a job reference is needed\n";
        return false;
    }
    return true;
}

// The report-counter object as the client configuration names it (TCP, or in process in
// local mode), through the host's own link.
class Server {
public:
    // setup_ is declared before link_, so Prepare has made any private installation and set
    // VEL_REGISTRY before the link is constructed. On destruction the link goes first, and the
    // temporary directory is removed last.
    explicit Server(const Options& o) : setup_(ClientSetup::Prepare(o.server)) {
        // Signs in as --user, else VEL_USER, else (when this process holds no credential yet)
        // the demo user, as velhost run does.
        const char* envUser = std::getenv("VEL_USER");
        std::string user = !o.user.empty() ? o.user : envUser && *envUser ? envUser : "";
        if (user.empty() && !vel::net::HasServerCredential()) user = "DS";
        velsuite::UseSignIn(user, o.ticket);
        UseConfiguredAuthority();
    }
    vel::Variant Call(const std::string& name, std::initializer_list<vel::Variant> args) {
        std::vector<vel::Variant> list(args);
        return link_.Call(name, list);
    }

private:
    std::unique_ptr<ClientSetup> setup_;
    ServerLink link_;
};

const vel::Variant& Column(const vel::Variant& row, int column) {
    static const vel::Variant none;
    // Column numbers count from the row's lower bound. Anything but a one-dimensional array, or a
    // column past its end, reads as the static empty variant. For example, an 11-element row
    // (bounds 0..10) asked for kRows (11) gives that empty variant, so JobLine prints no count.
    if (!row.IsArray() || row.DimCount() != 1 || column + row.LowBound() > row.HighBound()) return none;
    return row[row.LowBound() + column];
}

std::string JobLine(const vel::Variant& row) {
    auto field = [&](int c) {
        std::string t = Text(Column(row, c));
        return t.empty() ? std::string("-") : t;
    };
    std::string mode = field(kMode);
    std::string line = field(kRef) + "  " + field(kStatus) + "  " + field(kProgram) + "  " + field(kUser) + "  " + mode +
                       "  submitted " + When(Column(row, kSubmitted));
    // The run-at time is printed only when the mode reads exactly "timed".
    if (mode == "timed") line += "  run at " + When(Column(row, kRunAt));
    line += "  finished " + When(Column(row, kFinished));
    // A report with no row is a finished job too; the count says so without opening it.
    // Jobs done before the server counted rows have none to show.
    const vel::Variant& rows = Column(row, kRows);
    if (!rows.IsEmpty() && !rows.IsNull()) {
        std::string n = Text(rows);
        // Singular only for exactly "1"; 0 and 2 both take "rows".
        line += "  " + n + (n == "1" ? " row" : " rows");
    }
    std::string error = Text(Column(row, kError));
    if (!error.empty()) line += "  error: " + error;
    return line;
}

// Columns of the server's PeriodicJob answer.
enum PeriodicColumn { kPRef, kPUser, kPStatus, kPRule, kPNextRun, kPNextRuns, kPRuns };

// Statuses for which the job list also asks the server for the periodic schedule.
bool IsPeriodicStatus(const std::string& status) {
    return status == "periodic" || status == "paused" || status == "cancelled" || status == "ended";
}

// A periodic job's rule, next run and runs, under its job line.
void PrintPeriodic(const vel::Variant& info) {
    std::cout << "    rule: " << Text(Column(info, kPRule)) << "\n";
    std::cout << "    next run: " << When(Column(info, kPNextRun)) << "\n";
    const vel::Variant& runs = Column(info, kPRuns);
    if (!runs.IsArray()) return;
    // Each run is itself a row: its first three columns are printed in order, the middle one as a
    // time, and its fourth is shown as the error when not empty.
    for (int i = runs.LowBound(); i <= runs.HighBound(); ++i) {
        const vel::Variant& run = runs[i];
        std::string line =
            "    run " + Text(Column(run, 0)) + "  " + When(Column(run, 1)) + "  " + Text(Column(run, 2));
        std::string error = Text(Column(run, 3));
        if (!error.empty()) line += "  error: " + error;
        std::cout << line << "\n";
    }
}

// Exception texts may carry server messages in its code page, so they are converted like any other
// server text before the exit code 1.
int Failed(const std::exception& e) {
    std::cerr << "velhost: " << FromServer(e.what()) << "\n";
    return 1;
}

}  // namespace

std::string JobTime(const vel::Variant& v) {
    // Empty, null and non-positive dates all give an empty text, which When prints as "-".
    if (v.IsEmpty() || v.IsNull()) return "";
    double value = v.ToDate();
    if (value <= 0) return "";
    using namespace std::chrono;
    double whole = std::floor(value);
    // The day's fraction becomes whole seconds, rounded. A fraction close enough to 1 rounds to
    // 86400, which is carried into the next day as 00:00:00 rather than printed as 24:00:00.
    long long seconds = std::llround((value - whole) * 86400.0);
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    // Day 25569 of the value is day 0 of the system clock's epoch, so 25569.5 prints as that day
    // at 12:00:00.
    year_month_day ymd{sys_days{days{static_cast<long long>(whole) - 25569}}};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return buf;
}

int RunJobsCommand(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, false, o)) return Usage("jobs");
    try {
        Server server(o);
        // The user name goes to the server in its code page; an empty --user sends an empty name
        // to JobList.
        vel::Variant user(vel::Utf8ToCodePage(o.user, vel::kCodePageGB));
        if (!o.change.empty()) {
            // After a change, the job's status is read back and printed, so the line shows what
            // the server now holds.
            server.Call(o.change, {vel::Variant(o.reference), user});
            vel::Variant row = server.Call("JobStatus", {vel::Variant(o.reference)});
            std::cout << o.reference << " " << Text(Column(row, kStatus)) << "\n";
            return 0;
        }
        if (o.next > 0) {
            // Asks for o.next upcoming run times; a non-array answer prints nothing and still
            // exits 0.
            vel::Variant info = server.Call("PeriodicJob", {vel::Variant(o.reference), vel::Variant(o.next)});
            const vel::Variant& times = Column(info, kPNextRuns);
            if (times.IsArray())
                for (int i = times.LowBound(); i <= times.HighBound(); ++i) std::cout << When(times[i]) << "\n";
            std::cout.flush();
            return 0;
        }
        vel::Variant rows = server.Call("JobList", {user});
        if (!rows.IsArray()) throw vel::Exception("The server answered no job list");
        for (int64_t i = rows.LowBound(); i <= rows.HighBound(); ++i) {
            std::cout << JobLine(rows[i]) << "\n";
            if (IsPeriodicStatus(Text(Column(rows[i], kStatus))))
                PrintPeriodic(server.Call("PeriodicJob", {Column(rows[i], kRef), vel::Variant(1)}));
        }
        std::cout.flush();
        return 0;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

int RunReportCommand(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, true, o)) return Usage("report");
    try {
        Server server(o);
        vel::Variant ref(o.reference);
        // Polls until the status is done; failed and logged end with exit 1. Any other status ends
        // with exit 3 unless --wait was given, in which case the loop sleeps kPollInterval and
        // asks again, with no upper limit.
        for (;;) {
            vel::Variant row = server.Call("JobStatus", {ref});
            std::string status = Text(Column(row, kStatus));
            if (status == "done") break;
            if (status == "failed") {
                std::cerr << "velhost: job " << o.reference << " failed: " << Text(Column(row, kError)) << "\n";
                return 1;
            }
            if (status == "logged") {
                std::cerr << "velhost: job " << o.reference << " was run by its client; the server has no output\n";
                return 1;
            }
            if (!o.wait) {
                std::cerr << "velhost: job " << o.reference << " is " << status << "\n";
                return 3;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        // The output is fetched in the chosen format only once the job is done, and is converted
        // from the server's code page like other texts.
        std::string output = Text(server.Call("JobOutput", {ref, vel::Variant(o.format)}));
        // The printed page reads as the person's screen does; the CSV is data and stays as stored.
        if (o.format == "html") output = ScreenText::OfInstalledClient().ReportPage(output);
        std::cout << output;
        std::cout.flush();
        return 0;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

}  // namespace velhost
