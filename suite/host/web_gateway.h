#pragma once
// `velhost web`: the browser work center's gateway. It serves the renderer page, signs users
// in, and runs each browser session in processes of its own: `velhost account` (see
// web_account.h) signed in as the user from the sign-in on, and `velhost session` (see
// web_session.h) for the form once a program is opened, so one user's crash or hang never
// touches another's:
//   GET  /                 the page (sign-in, work center, form, dialogs)
//   GET  /center.js        the work center around the form (see web_center_page.h)
//   POST /api/signin       user, password (form fields; header X-Requested-With: velweb)
//   GET  /api/session      {"user","csrf"} of the cookie's session, else 401 (with
//                          VEL_WEB_SHOW_PIDS=1 also "formPid", for tests)
//   GET  /api/programs     {"programs":[{"id","name","english"}]}: the program master's programs
//                          the user's rights let them run
//   POST /api/open         program: starts the form's process unless one runs; answers its state
//   GET  /api/jobs         {"jobs":[{"ref","program","mode","status","submitted","runAt",
//                          "started","finished","error","outputs"}]}: the user's own jobs
//   GET  /api/report       ref, format (html|csv): a done job's output; HTML under a sandbox
//                          policy, CSV as an attachment
//   GET  /api/state        the form's latest state (see web_session.h); null before a program
//   GET  /api/events       the states as Server-Sent Events
//   POST /api/input        op (click|dblclick|type|set|key|caret|select|page|answer|close|pick|date),
//                          name, text, index, start and length (caret); answers the state after the input was processed
//   GET  /api/open/TOKEN   a file the session's module opened (a report), to that session only
//   POST /api/signout      ends the session and its processes
// It listens in clear text on loopback only: on any other address (or with --tls) it speaks TLS
// with the certificate and key of --tls-cert and --tls-key, and does not start without them.
// Sessions are kept by an HttpOnly SameSite=Strict cookie, Secure over TLS; every POST but the
// sign-in carries the session's token in X-CSRF-Token. A session idle for 30 minutes ends
// (VEL_WEB_IDLE_SECONDS sets another limit; the page refreshing its jobs or events is not use);
// so does every session of a user whose sign-in the server withdrew, at once (see
// web_account.h); at most 64 sessions run, and 4 sign-ins at a time (else 503).
// Without --server or --local the gateway uses the installed client's server, and local mode
// when no client is installed. In local mode it starts a private velserver on loopback (the
// demo data, or VEL_SERVER_DB) so that passwords are checked as on any server.
#include <string>
#include <vector>

namespace velhost {

// `self`: the path velhost was started by (argv[0]); sessions start it again.
int RunWeb(const std::vector<std::string>& args, const std::string& self);

}  // namespace velhost
