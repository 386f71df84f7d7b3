/*
 * Checks each field a browser sends before it reaches a session, and turns a posted input into one
 * script line. The functions are independent and share no state except their compiled static
 * regexes. InputLine returns "" for anything it refuses, so callers treat an empty line as
 * malformed input.
 */
#include "suite/host/web_request.h"

#include <regex>

namespace velhost {
namespace {

bool Digits(const std::string& v) {
    // Accepts 1 to 5 decimal digits: "12345" passes, while "" and "123456" fail.
    return !v.empty() && v.size() < 6 && v.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string SessionCookie(const std::string& cookieHeader) {
    // The name must open the header or follow ';', and the value must end at ';' or the header's
    // end, so "xvel_session=…" and 49-digit or uppercase values are refused.
    static const std::regex session("(?:^|;\\s*)vel_session=([0-9a-f]{48})(?:;|$)");
    std::smatch m;
    return std::regex_search(cookieHeader, m, session) ? m[1].str() : "";
}

bool SignInFieldsAcceptable(const std::string& user, const std::string& password) {
    static const std::regex userName("[A-Za-z0-9_.-]{1,32}");
    // The password travels to the session's processes as one line.
    return std::regex_match(user, userName) && !password.empty() && password.size() <= 1024 &&
           password.find_first_of("\r\n") == std::string::npos;
}

std::string InputLine(const PageInput& in) {
    static const std::regex name("[A-Za-z_][A-Za-z0-9_.]{0,63}");
    static const std::regex keys("[A-Za-z0-9+ ]{1,64}");
    static const std::regex button("[a-z]{2,8}");
    const std::string& op = in.op;
    const std::string& n = in.name;
    const std::string& text = in.text;
    // Bytes below 0x20 and DEL are refused for every op, even ops that ignore text, so CR or LF
    // can never split the line.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "";
    bool named = std::regex_match(n, name);
    if ((op == "click" || op == "dblclick") && named) return op + " " + n;
    if ((op == "type" || op == "set") && named) return op + " " + n + " " + text;
    if (op == "key" && named && std::regex_match(text, keys)) return "key " + n + " " + text;
    // The index gets a '#' prefix: index "3" on "cbType" gives "select cbType #3".
    if (op == "select" && named && Digits(in.index)) return "select " + n + " #" + in.index;
    // The caret a click put into an edit, or the selection a drag or double click made there.
    if (op == "caret" && named && Digits(in.start) && Digits(in.length))
        return "caret " + n + " " + in.start + " " + in.length;
    if (op == "page" && named && Digits(in.index)) return "page " + n + " " + in.index;
    if (op == "answer" && std::regex_match(n, button)) return "answer " + n;
    if (op == "close") return "close";
    // The host's windows: candidate numbers picked from the lookup table, a day of the calendar.
    static const std::regex day("none|\\d{8}");
    auto picks = [&] {
        return text == "none" || (text.size() >= 2 && text.size() < 4096 && text.front() == '[' && text.back() == ']' &&
                                  text.find_first_not_of("0123456789,", 1) == text.size() - 1);
    };
    if (op == "pick" && picks()) return "pick " + text;
    if (op == "date" && std::regex_match(text, day)) return "date " + text;
    // Any other op, or an op whose fields failed their checks, gives the empty line.
    return "";
}

bool ProgramId(const std::string& program) {
    static const std::regex id("[A-Za-z0-9_]{1,16}");
    return std::regex_match(program, id);
}

bool JobReference(const std::string& ref) {
    static const std::regex shape("[A-Za-z0-9-]{1,40}");
    return std::regex_match(ref, shape);
}

}  // namespace velhost
