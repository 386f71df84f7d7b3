#pragma once
// Who may see the web report site's reports. A person signs in with the server's own users and
// passwords, or arrives with a pass the work center got for them, and is known from then on by
// a cookie holding a sign-in ticket: disabling the user, a new password or revoking the user's
// tickets ends it as it ends the user's connections. Guessing costs the guesser: the server's
// sign-in gate counts failures per address and per user at an address, an address with ten
// failures (wrong passwords or dead passes) within a minute is refused for a minute, and one
// address signs in once at a time.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "suite/common/http_guard.h"
#include "suite/server/auth.h"
#include "suite/server/server_store.h"

namespace velserver {

inline constexpr const char* kReportSignInPath = "/Server/SignIn.aspx";
inline constexpr const char* kReportPassPath = "/Server/Pass.aspx";
inline constexpr const char* kReportCookie = "VelReportTicket";

// An answer of the site's own pages: a page, or a redirect with the sign-in's cookie.
struct SiteAnswer {
    int status = 200;
    std::string html;      // UTF-8
    std::string location;  // a 303's target
    std::string cookie;    // a Set-Cookie value
};

class ReportSiteAccess {
public:
    explicit ReportSiteAccess(std::shared_ptr<ServerStore> store);

    // The user the Cookie header's ticket stands for, if it still stands.
    std::optional<std::string> UserOf(const std::string& cookieHeader);
    // The sign-in page for one who asked for `target` (the report's path and query) unsigned.
    SiteAnswer AskSignIn(const std::string& target) const;
    // The sign-in form, posted from `peer`.
    SiteAnswer SignIn(const std::string& user, const std::string& password, const std::string& next,
                      const std::string& peer);
    // A pass link: signs in its user once and goes on to `next`.
    SiteAnswer Redeem(const std::string& pass, const std::string& next, const std::string& peer);

private:
    SiteAnswer Page(int status, const std::string& target, const char* note, const std::string& user = "") const;
    SiteAnswer SignedIn(const std::string& ticket, const std::string& next);
    // False with the refusal in `answer` when `peer` may not try now; else it is marked busy.
    bool Admit(const std::string& peer, const std::string& next, SiteAnswer& answer);
    void Release(const std::string& peer, bool failed);

    std::shared_ptr<ServerStore> store_;
    SignInGate gate_;
    std::mutex mutex_;
    velsuite::FailureCounter failures_;
    std::set<std::string> signingIn_;
};

// Where a sign-in may lead: the report page of this site, its query already percent-encoded.
bool IsReportTarget(const std::string& target);
// The value of one cookie in a Cookie header, or nothing.
std::optional<std::string> CookieValue(const std::string& header, const std::string& name);

}  // namespace velserver
