// velctl date: the date routines the forms use, for checking a date style or a schedule
// rule from the command line.
#include <cstdlib>
#include <ostream>

#include "platform/text/codepage.h"
#include "platform/variant/variant.h"
#include "runtime/libschedule.h"
#include "runtime/libstrs.h"
#include "suite/ctl/args.h"
#include "suite/ctl/command.h"

namespace velctl {
namespace {

const char* kUsage =
    "velctl date format CODE SEP YYYYMMDD | format-ym CODE SEP YYYYMMDD | parse CODE SEP TEXT | valid TEXT\n"
    "velctl date shift DATE Y|M|D COUNT | resolve BASE OFFSET UNIT MODE DAYS\n"
    "velctl date first-run START daily:N|weekly:N:WEEKDAY|monthly-day:N:DAY|"
    "monthly-weekday:N:ORDINAL:WEEKDAY|hourly:H   (weekday 0 = Sunday)\n"
    "velctl date runs START RULE COUNT   (the first COUNT run dates, as velserver runs a periodic job)";

// Keeps empty pieces, so "a::b" gives ["a","","b"] and "" gives [""]. There is always at least one
// part, which lets BuildRule read p[0] without a check.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t p = text.find(sep, from);
        parts.push_back(text.substr(from, p == std::string::npos ? std::string::npos : p - from));
        if (p == std::string::npos) return parts;
        from = p + 1;
    }
}

// The schedule rule [kind, parameters] the periodic page builds for a cycle style.
bool BuildRule(const std::string& text, vel::Variant& rule) {
    std::vector<std::string> p = Split(text, ':');
    // One slot per parameter after the kind. For "weekly:2:3", n holds [2,3] and the rule becomes
    // {1,{2,3}}.
    std::vector<int> n(p.size() > 1 ? p.size() - 1 : 0);
    const std::string& kind = p[0];
    if (kind == "hourly") {
        if (p.size() != 2 || p[1].empty()) return false;
        char* end = nullptr;
        double hours = std::strtod(p[1].c_str(), &end);
        // Rejects trailing text, so "hourly:1.5" gives {3,1.5} but "hourly:1.5x" fails.
        if (*end != '\0') return false;
        rule = vel::Variant::Of({3, hours});
        return true;
    }
    // Every parameter must be an integer before the kind is even checked. Any bad parameter fails
    // the rule, whatever its kind.
    for (size_t i = 1; i < p.size(); ++i)
        if (!ParseInt(p[i], n[i - 1])) return false;
    // The parameter count must fit the kind exactly. "daily:2:3" fails, and so does a kind no
    // branch knows.
    if (kind == "daily" && n.size() == 1) {
        rule = vel::Variant::Of({0, n[0]});
    } else if (kind == "weekly" && n.size() == 2) {
        rule = vel::Variant::Of({1, vel::Variant::Of({n[0], n[1]})});
    } else if (kind == "monthly-day" && n.size() == 2) {
        rule = vel::Variant::Of({2, vel::Variant::Of({0, n[0], n[1]})});
    } else if (kind == "monthly-weekday" && n.size() == 3) {
        rule = vel::Variant::Of({2, vel::Variant::Of({1, n[0], n[1], n[2]})});
    } else {
        return false;
    }
    return true;
}

std::string Ansi(const std::string& utf8) { return vel::Utf8ToAnsi(utf8); }

int Usage(std::ostream& err) {
    err << "usage: " << kUsage << "\n";
    return 2;
}

// An empty answer means the routine could not use its input: say which, exit 1.
int Refuse(std::ostream& err, const std::string& why) {
    err << "velctl date: " << why << "\n";
    return 1;
}

// Date type codes 1 to 5 are accepted. Other codes are refused with exit 1, not given the usage
// text.
bool KnownCode(int code) { return code >= 1 && code <= 5; }

std::string BadCode(int code) { return "unknown date type code " + std::to_string(code) + " (1..5)"; }

// A single letter of either case: Y, M or D, or y, m or d.
bool KnownUnit(const std::string& unit) { return unit.size() == 1 && std::string("YMDymd").find(unit[0]) != std::string::npos; }

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err);
    const std::string& verb = args[0];
    int code = 0, count = 0;
    std::string answer;
    if ((verb == "format" || verb == "format-ym") && args.size() == 4) {
        if (!ParseInt(args[1], code)) return Usage(err);
        if (!KnownCode(code)) return Refuse(err, BadCode(code));
        double date = vel::YmdToDate(args[3]);
        // A zero date stands for input that YmdToDate could not read.
        if (date == 0) return Refuse(err, "not a yyyymmdd date: '" + args[3] + "'");
        std::string text = verb == "format" ? vel::FormatDisplayDate(code, Ansi(args[2]), date)
                                            : vel::FormatDisplayYearMonth(code, Ansi(args[2]), date);
        if (text.empty()) return Refuse(err, "cannot show '" + args[3] + "' with date type code " + args[1]);
        answer = vel::AnsiToUtf8(text);
    } else if (verb == "parse" && args.size() == 4) {
        if (!ParseInt(args[1], code)) return Usage(err);
        if (!KnownCode(code)) return Refuse(err, BadCode(code));
        double date = vel::ParseDisplayDate(Ansi(args[3]), code, Ansi(args[2]));
        if (date == 0) return Refuse(err, "cannot read '" + args[3] + "' as a date of type " + args[1]);
        answer = vel::DateToYmd(date);
    } else if (verb == "valid" && args.size() == 2) {
        // valid never refuses; it always prints true or false and exits 0.
        answer = vel::IsValidYmd(Ansi(args[1])) ? "true" : "false";
    } else if (verb == "shift" && args.size() == 4) {
        if (!ParseInt(args[3], count)) return Usage(err);
        if (!KnownUnit(args[2])) return Refuse(err, "unknown unit '" + args[2] + "' (Y, M or D)");
        // The date goes to ShiftYmd as typed, without the code-page conversion the format verbs
        // apply.
        answer = vel::ShiftYmd(vel::Variant(args[1]), args[2], count);
        if (answer.empty()) return Refuse(err, "cannot shift '" + args[1] + "' by " + args[3] + " " + args[2]);
    } else if (verb == "resolve" && args.size() == 6) {
        // All five arguments go to ResolveRelativeDate as typed, with no check here.
        answer = vel::ResolveRelativeDate(args[1], args[2], args[3], args[4], args[5]);
        if (answer.empty())
            return Refuse(err, "cannot resolve base '" + args[1] + "' with offset '" + args[2] + "', unit '" + args[3] +
                                   "', mode '" + args[4] + "', days '" + args[5] + "'");
    } else if (verb == "first-run" && args.size() == 3) {
        vel::Variant rule;
        if (!BuildRule(args[2], rule)) return Usage(err);
        // The hourly exception is decided from the rule text, not from the built rule.
        answer = vel::FirstScheduleDate(args[1], rule);
        // An hourly rule has no first date: its empty line is the answer.
        if (answer.empty() && args[2].rfind("hourly:", 0) != 0)
            return Refuse(err, "the rule '" + args[2] + "' gives no run date from '" + args[1] + "'");
    } else if (verb == "runs" && args.size() == 4) {
        vel::Variant rule;
        // COUNT is limited to 0 through 1000. A count of 0 prints nothing and exits 0.
        if (!BuildRule(args[2], rule) || !ParseInt(args[3], count) || count < 0 || count > 1000) return Usage(err);
        for (int i = 0; i < count; ++i) {
            std::string date = vel::ScheduleRunDate(args[1], rule, i);
            if (date.empty()) {
                // An empty first date is refused unless the rule is hourly. An empty later date
                // just ends the list, keeping the dates already printed.
                if (i == 0 && args[2].rfind("hourly:", 0) != 0)
                    return Refuse(err, "the rule '" + args[2] + "' gives no run date from '" + args[1] + "'");
                break;
            }
            out << date << "\n";
        }
        // Returns here because each date has already been printed on its own line.
        return 0;
    } else {
        return Usage(err);
    }
    out << answer << "\n";
    return 0;
}

const Registrar registrar({"date", kUsage, Run});

}  // namespace
}  // namespace velctl
