#pragma once
// `velhost web`: the browser work center's gateway. It serves the renderer page, signs users
// in, and runs each browser session's module in a host process of its own (`velhost session`,
// see web_session.h), so one user's crash or hang never touches another's:
//   GET  /                 the page (sign-in, form, dialogs)
//   POST /api/signin       user, password (form fields; header X-Requested-With: velweb)
//   GET  /api/session      {"user","csrf"} of the cookie's session, else 401
//   GET  /api/state        the session's latest state (see web_session.h)
//   GET  /api/events       the states as Server-Sent Events
//   POST /api/input        op (click|dblclick|type|set|key|select|page|answer|close|pick|date), name,
//                          text, index; answers the state after the input was processed
//   GET  /api/open/TOKEN   a file the session's module opened (a report), to that session only
//   POST /api/signout      ends the session and its process
// Sessions are kept by an HttpOnly SameSite=Strict cookie; every POST but the sign-in carries
// the session's token in X-CSRF-Token. A session idle for 30 minutes ends; at most 64 sessions
// run, and 4 sign-ins at a time (else 503).
// With --local the gateway starts a private velserver on loopback (the demo data, or
// VEL_SERVER_DB) so that passwords are checked as on any server.
#include <string>
#include <vector>

namespace velhost {

// `self`: the path velhost was started by (argv[0]); sessions start it again.
int RunWeb(const std::vector<std::string>& args, const std::string& self);

}  // namespace velhost
