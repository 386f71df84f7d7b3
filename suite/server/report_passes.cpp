#include "suite/server/report_passes.h"

#include "suite/server/auth.h"
#include "suite/server/job_params.h"

namespace velserver {
namespace {

// No ticket's digest starts so: a pass is never a ticket, nor a ticket a pass.
std::string PassDigest(const std::string& pass) { return "pass:" + TicketDigest(pass); }

bool LooksLikePass(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string IssueReportPass(ServerStore& store, const std::string& user) {
    std::string pass = NewTicket();
    double now = NowDateValue();
    store.StoreReportPass(PassDigest(pass), user, now, now + kReportPassSeconds / 86400.0, kReportPassesPerUser);
    return pass;
}

std::optional<std::string> RedeemReportPass(ServerStore& store, const std::string& pass) {
    if (!LooksLikePass(pass)) return std::nullopt;
    return store.TakeReportPass(PassDigest(pass), NowDateValue());
}

}  // namespace velserver
