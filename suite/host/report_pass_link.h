#pragma once
// The work center opens a web report in the person's browser already signed in: the report
// site's address becomes a single-use pass link (the site's Pass page, which signs the pass's
// user in and goes on to the report). Any other address, or no pass, leaves it as it is: the
// site then asks the person to sign in.
#include <functional>
#include <string>

namespace velhost {

// `pass` asks the server for a pass of the session's user; it may raise.
std::string ReportLinkWithPass(const std::string& address, const std::function<std::string()>& pass);

}  // namespace velhost
