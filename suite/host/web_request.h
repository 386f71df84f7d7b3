#pragma once
// What the work center reads from a browser's request before any session sees it: the
// session's cookie, the sign-in form, a posted input and the names a request picks (a program,
// a job). Each is checked against what it can be, so only those shapes reach a session's
// processes, whose input is one line per request.
#include <string>

namespace velhost {

// The session id of a Cookie header (vel_session=48 lowercase hex digits), or "".
std::string SessionCookie(const std::string& cookieHeader);

// Whether the sign-in form's fields may be tried at all; anything else is answered as a wrong
// user or password without starting a process.
bool SignInFieldsAcceptable(const std::string& user, const std::string& password);

// The fields of a posted input, as the page sends them (form fields of /api/input).
struct PageInput {
    std::string op, name, text, index, start, length;
};

// The script line a browser input stands for; empty when the input is malformed. Names and
// keys are checked against what they can be and texts hold no control characters, so one
// input is always one line.
std::string InputLine(const PageInput& input);

// A program of the program master, as /api/open names it.
bool ProgramId(const std::string& program);
// A job's reference, as /api/report names it.
bool JobReference(const std::string& ref);

}  // namespace velhost
