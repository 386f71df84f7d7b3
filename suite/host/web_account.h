#pragma once
// `velhost account`: the work center's view of one signed-in user on the application server,
// in a process of its own per browser session (a process signs in as one user; the gateway
// serves many). The gateway talks to it over its standard input and output:
//   in:  first the user's password, then one request a line:
//          programs          the programs the user may run
//          jobs              the user's own jobs, oldest first
//          report REF FMT    the output of the user's done job REF, FMT csv or html
//   out: first {"type":"signin","ok":true[,"ticket":HEX]} (the sign-in's ticket, which the
//        session's form process signs in with) or {"type":"signin","ok":false,"error":TEXT}, then one JSON object a
//        line per request: {"ok":true,...} or {"ok":false,"error":TEXT}; a report answers
//        {"ok":true,"size":N} and then the document's N bytes (UTF-8). When the server no longer
//        takes the user's sign-in (the user disabled, given a new password or the tickets
//        revoked), {"type":"withdrawn"}, between answers, and the process ends (status 3); it
//        watches its server connection for that while it waits for requests.
//   velhost account --server HOST:PORT --user U [--company-db D]
#include <string>
#include <vector>

namespace velhost {

int RunAccount(const std::vector<std::string>& args);

}  // namespace velhost
