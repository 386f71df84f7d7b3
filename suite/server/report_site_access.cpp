/*
 * Decides who may see the web report site: a Cookie header becomes a user by looking up its
 * ticket's digest, and the sign-in page is built in the culture of the report that was asked for.
 * SignIn and Redeem each start with Admit, which refuses a locked or already-busy address under
 * the mutex, and end with Release, which frees the address and counts any failure. Admit and
 * Release must bracket every attempt, or the address stays marked busy. A successful sign-in or
 * pass redemption answers with a 303 to the report and a cookie holding a new ticket.
 */
#include "suite/server/report_site_access.h"

#include <algorithm>

#include "platform/system/inifile.h"
#include "suite/server/html_text.h"
#include "suite/server/job_params.h"
#include "suite/server/report_passes.h"
#include "suite/server/web_report_site.h"

namespace velserver {
namespace {

// The site's own words, in the culture the report was asked in.
struct SignInTexts {
    // The page's html lang attribute.
    const char* lang;
    const char* title;
    const char* heading;
    const char* user;
    const char* password;
    const char* button;
    const char* wrong;
    const char* locked;
    const char* busy;
    // Shown when a pass link is unknown, used or expired.
    const char* deadPass;
};

constexpr SignInTexts kEnglish{"en", "Sign in", "Sign in to see the report", "User", "Password", "Sign in",
                               "The user or the password is not right.",
                               "Too many failed sign-ins from this address; try again later.",
                               "The server is busy; try again in a moment.",
                               "This link has been used or has expired; sign in to see the report."};
constexpr SignInTexts kSimplified{"zh-Hans", "登录", "登录后查看报表", "用户", "密码", "登录",
                                  "用户或密码不正确。", "此地址登录失败的次数过多，请稍后再试。",
                                  "服务器忙，请稍后再试。", "此链接已用过或已过期，请登录后查看报表。"};
constexpr SignInTexts kTraditional{"zh-Hant", "登入", "登入後查看報表", "使用者", "密碼", "登入",
                                   "使用者或密碼不正確。", "此位址登入失敗的次數過多，請稍後再試。",
                                   "伺服器忙碌，請稍後再試。", "此連結已用過或已過期，請登入後查看報表。"};

enum class Note { None, Wrong, Locked, Busy, DeadPass };

// The Culture value of a target's query; the page follows it as the report does.
const SignInTexts& TextsFor(const std::string& target) {
    // Only the query after the first '?' is searched, and the first Culture pair decides. "en"
    // gives English and "zh-CHT" gives Traditional. Any other value, such as "?Culture=zh-CHS", or
    // no Culture at all, gives Simplified.
    size_t mark = target.find('?');
    std::string query = mark == std::string::npos ? "" : target.substr(mark + 1);
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        start = end + 1;
        size_t eq = pair.find('=');
        // A pair without '=' is skipped, as is any pair whose name is not Culture.
        if (eq == std::string::npos || !vel::SameText(pair.substr(0, eq), "Culture")) continue;
        std::string value = pair.substr(eq + 1);
        if (vel::SameText(value, "en")) return kEnglish;
        if (vel::SameText(value, "zh-CHT")) return kTraditional;
        return kSimplified;
    }
    return kSimplified;
}

const char* NoteText(const SignInTexts& t, Note note) {
    switch (note) {
        case Note::Wrong: return t.wrong;
        case Note::Locked: return t.locked;
        case Note::Busy: return t.busy;
        case Note::DeadPass: return t.deadPass;
        case Note::None: break;
    }
    return "";
}

// The ticket's lifetime as a cookie's Max-Age: the browser forgets it when the server would.
std::string CookieFor(const std::string& ticket) {
    // Max-Age is the default SignInLimits' ticketDays in seconds; if ticketDays were 7, it would
    // be 604800. Path=/Server keeps the cookie to the site's paths, and HttpOnly keeps page
    // scripts from reading it.
    return std::string(kReportCookie) + "=" + ticket + "; Path=/Server; Max-Age=" +
           std::to_string(static_cast<long>(SignInLimits{}.ticketDays * 86400)) + "; HttpOnly; SameSite=Lax";
}

}  // namespace

bool IsReportTarget(const std::string& target) {
    const std::string prefix = std::string(kReportViewPath) + "?";
    // Only the report view path followed by a query is accepted, and only up to 16384 bytes.
    if (target.compare(0, prefix.size(), prefix) != 0 || target.size() > 16384) return false;
    // Printable ASCII only: anything else must come percent-encoded, so nothing can end the
    // Location header or lead elsewhere.
    for (unsigned char c : target)
        if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '#') return false;
    return true;
}

std::optional<std::string> CookieValue(const std::string& header, const std::string& name) {
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(start, end - start);
        start = end + 1;
        // Leading spaces after each ';' are dropped, so "a=1; VelReportTicket=abc" still finds
        // "abc".
        size_t first = pair.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        pair = pair.substr(first);
        size_t eq = pair.find('=');
        // The name must end exactly at '=', so a cookie named "VelReportTicketX" does not match.
        // The first matching cookie wins.
        if (eq != std::string::npos && pair.compare(0, eq, name) == 0 && eq == name.size()) {
            std::string value = pair.substr(eq + 1);
            while (!value.empty() && value.back() == ' ') value.pop_back();
            return value;
        }
    }
    return std::nullopt;
}

// Members initialize in declaration order, so store_ copies the pointer before gate_ receives the
// moved one.
ReportSiteAccess::ReportSiteAccess(std::shared_ptr<ServerStore> store) : store_(store), gate_(std::move(store)) {}

std::optional<std::string> ReportSiteAccess::UserOf(const std::string& cookieHeader) {
    auto ticket = CookieValue(cookieHeader, kReportCookie);
    // A ticket is 64 hex digits; anything else is not looked up.
    if (!ticket || ticket->size() != 64 || ticket->find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    // The store is asked by the ticket's digest, not the ticket itself, and with the current time
    // so that an expired ticket finds no user.
    return store_->TicketUser(TicketDigest(*ticket), NowDateValue());
}

SiteAnswer ReportSiteAccess::Page(int status, const std::string& target, const char* note,
                                  const std::string& user) const {
    const SignInTexts& t = TextsFor(target);
    std::string html = std::string("<!DOCTYPE html>\n<html lang=\"") + t.lang +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + t.title +
                       "</title>\n<style>body{font-family:sans-serif;margin:3em}label{display:block;margin:.6em 0}"
                       "input{margin-left:.5em}.note{color:#a00}</style>\n</head>\n<body>\n<h1>" +
                       t.heading + "</h1>\n";
    // Note::None maps to "", so no note paragraph is written.
    if (note && *note) html += std::string("<p class=\"note\">") + note + "</p>\n";
    // A known user name is pre-filled and escaped, and autofocus moves to the password. The hidden
    // Next field carries the target only when it passes IsReportTarget; otherwise it is empty.
    html += std::string("<form method=\"post\" action=\"") + kReportSignInPath + "\">\n<label>" + t.user +
            "<input name=\"UserID\" autocomplete=\"username\" required" +
            (user.empty() ? std::string(" autofocus>") : " value=\"" + HtmlText(user) + "\">") + "</label>\n<label>" +
            t.password + "<input name=\"Password\" type=\"password\" autocomplete=\"current-password\" required" +
            (user.empty() ? "" : " autofocus") + "></label>\n"
            "<input type=\"hidden\" name=\"Next\" value=\"" +
            HtmlText(IsReportTarget(target) ? target : "") + "\">\n<button type=\"submit\">" + t.button +
            "</button>\n</form>\n</body>\n</html>\n";
    return {status, html, "", ""};
}

SiteAnswer ReportSiteAccess::AskSignIn(const std::string& target) const { return Page(401, target, nullptr); }

bool ReportSiteAccess::Admit(const std::string& peer, const std::string& next, SiteAnswer& answer) {
    std::lock_guard lock(mutex_);
    const SignInTexts& t = TextsFor(next);
    // A locked address is refused before it is marked busy, so this refusal needs no Release.
    if (failures_.Locked(peer)) {
        answer = Page(429, next, NoteText(t, Note::Locked));
        return false;
    }
    // One at a time from an address: a guesser's parallel tries wait for nobody but himself.
    if (!signingIn_.insert(peer).second) {
        answer = Page(429, next, NoteText(t, Note::Busy));
        return false;
    }
    return true;
}

void ReportSiteAccess::Release(const std::string& peer, bool failed) {
    std::lock_guard lock(mutex_);
    signingIn_.erase(peer);
    // The failure is counted after the address is freed, so the next try from it can be refused as
    // locked.
    if (failed) failures_.Add(peer);
}

SiteAnswer ReportSiteAccess::SignedIn(const std::string& ticket, const std::string& next) {
    // Without a report to go on to, the person is signed in and says so on an empty page.
    return {303, "", IsReportTarget(next) ? next : std::string(kReportViewPath), CookieFor(ticket)};
}

SiteAnswer ReportSiteAccess::SignIn(const std::string& user, const std::string& password, const std::string& next,
                                    const std::string& peer) {
    SiteAnswer answer;
    if (!Admit(peer, next, answer)) return answer;
    const SignInTexts& t = TextsFor(next);
    bool failed = false;
    try {
        std::string ticket;
        // The gate raises on any refusal, and the branches below choose the page by the message's
        // text.
        gate_.SignIn(user, password, "password", peer, ticket);
        answer = SignedIn(ticket, next);
    } catch (const std::exception& e) {
        std::string why = e.what();
        // The gate's own lockout or busy answers set no failure here, so only other refusals count
        // toward this site's lockout.
        if (why.find("too many failed") != std::string::npos) {
            answer = Page(429, next, NoteText(t, Note::Locked));
        } else if (why.find("busy") != std::string::npos) {
            answer = Page(503, next, NoteText(t, Note::Busy));
        } else {
            failed = true;
            // The name stays typed (printable and short only), the password is asked again.
            bool plain = user.size() <= kMaxUserNameBytes &&
                         std::all_of(user.begin(), user.end(), [](unsigned char c) { return c >= 0x20; });
            answer = Page(401, next, NoteText(t, Note::Wrong), plain ? user : "");
        }
    }
    Release(peer, failed);
    return answer;
}

SiteAnswer ReportSiteAccess::Redeem(const std::string& pass, const std::string& next, const std::string& peer) {
    SiteAnswer answer;
    if (!Admit(peer, next, answer)) return answer;
    // Redemption uses up the pass, so the same link cannot sign in twice.
    std::optional<std::string> user = RedeemReportPass(*store_, pass);
    if (user) {
        std::string ticket = NewTicket();
        double now = NowDateValue();
        // Dates are day values, so the ticket expires ticketDays days from now.
        store_->StoreTicket(TicketDigest(ticket), *user, now, now + gate_.Limits().ticketDays);
        answer = SignedIn(ticket, next);
    } else {
        answer = Page(401, next, NoteText(TextsFor(next), Note::DeadPass));
    }
    // A dead pass counts as a failure, the same as a wrong password.
    Release(peer, !user);
    return answer;
}

}  // namespace velserver
