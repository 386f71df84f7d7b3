#pragma once
// Passes to the web report site. The work center opens a report in the person's browser with
// a pass instead of asking for the password again: good once, for a minute, for its user only.
// Passes live with the sign-in tickets, so disabling a user or revoking the user's tickets
// takes them back too, and a pass never works as a ticket.
#include <optional>
#include <string>

#include "suite/server/server_store.h"

namespace velserver {

inline constexpr double kReportPassSeconds = 60;
// A user's newest passes kept; an older one stops working when a newer one is issued.
inline constexpr int kReportPassesPerUser = 16;

std::string IssueReportPass(ServerStore& store, const std::string& user);
// The pass's user, once; nothing for a pass that is unknown, used, expired or not a pass.
std::optional<std::string> RedeemReportPass(ServerStore& store, const std::string& pass);

}  // namespace velserver
