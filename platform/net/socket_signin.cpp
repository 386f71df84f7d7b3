#include "platform/net/socket_signin.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/net/socket_connection.h"

namespace vel::net {
namespace {

struct ProcessCredential {
    std::mutex mutex;
    // Held through a sign-in, so connections opened together wait for the first one's ticket
    // instead of each having the password checked (a deliberately costly check).
    std::mutex signing;
    std::string user;
    std::string password;
    std::string ticket;
    std::optional<std::string> authority;
    std::function<std::string()> passwordSource;
};

ProcessCredential& Shared() {
    static ProcessCredential c;
    return c;
}

std::string Ask(Channel& channel, const std::string& user, const std::string& secret, const char* kind) {
    std::vector<Variant> args = {Variant(user), Variant(secret), Variant(kind)};
    // A gateway signing in for a person names where the person is, so that the server counts a
    // guesser's failures against the guesser and not against every user of the gateway.
    if (const char* origin = std::getenv(kSignInOriginVariable); origin && *origin) args.emplace_back(origin);
    return channel.Call(kSignInCall, InvokeKind::Method, args).ToString();
}

}  // namespace

void SetServerCredential(const std::string& user, const std::string& password, const std::string& ticket) {
    auto& c = Shared();
    std::lock_guard lock(c.mutex);
    c.user = user;
    c.password = password;
    c.ticket = ticket;
}

void SetServerPasswordSource(std::function<std::string()> source) {
    auto& c = Shared();
    std::lock_guard lock(c.mutex);
    c.passwordSource = std::move(source);
}

void ClearServerCredential() {
    SetServerCredential("", "", "");
    SetServerPasswordSource(nullptr);
}

bool HasServerCredential() {
    auto& c = Shared();
    std::lock_guard lock(c.mutex);
    return !c.user.empty();
}

std::string ServerTicket() {
    auto& c = Shared();
    std::lock_guard lock(c.mutex);
    return c.ticket;
}

void SetServerAuthority(const std::string& authorityFile) {
    auto& c = Shared();
    std::lock_guard lock(c.mutex);
    c.authority = authorityFile;
}

std::string ServerAuthority() {
    auto& c = Shared();
    std::lock_guard lock(c.mutex);
    if (c.authority) return *c.authority;
    const char* env = std::getenv("VEL_TLS_AUTHORITY");
    return env ? env : "";
}

void SignInChannel(Channel& channel) {
    std::lock_guard signing(Shared().signing);
    std::string user, password, ticket;
    std::function<std::string()> source;
    {
        auto& c = Shared();
        std::lock_guard lock(c.mutex);
        user = c.user;
        password = c.password;
        ticket = c.ticket;
        source = c.passwordSource;
    }
    if (user.empty()) return;
    if (password.empty() && ticket.empty() && source) {
        password = source();
        auto& c = Shared();
        std::lock_guard lock(c.mutex);
        if (c.user == user) c.password = password;
    }
    if (!ticket.empty()) {
        try {
            Ask(channel, user, ticket, "ticket");
            return;
        } catch (const OleException& e) {
            // An expired ticket: the password, when the process has it, signs in anew. A server
            // with no room has closed the connection: that is said as it is.
            if (password.empty() || std::string(e.what()).find(kServerBusy) != std::string::npos) throw;
        }
    }
    std::string issued = Ask(channel, user, password, "password");
    auto& c = Shared();
    std::lock_guard lock(c.mutex);
    if (c.user == user) c.ticket = issued;
}

}  // namespace vel::net
