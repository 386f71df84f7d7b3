#pragma once
// Signing in to the server. A connection presents a user and a password (or a ticket from an
// earlier sign-in) before anything else; until then every call and the opening of an object
// are refused. Failed sign-ins are logged, and after four failures for one user within a
// minute each further try waits before it is even checked, so passwords cannot be guessed
// at network speed.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>

#include "platform/net/wire.h"
#include "suite/server/server_store.h"

namespace velserver {

// Who a connection signed in as.
struct Identity {
    std::string user;
    bool admin = false;
};

inline constexpr const char* kSignInFirst = "Sign in first: this connection is not signed in";

// Argon2id through libsodium. HashPassword raises when the library cannot hash.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

struct SignInLimits {
    int failuresBeforeSlowing = 4;   // within the window
    std::chrono::seconds window{60};
    std::chrono::milliseconds delay{2000};  // per failure beyond the allowance, capped below
    std::chrono::milliseconds maxDelay{10000};
    double ticketDays = 0.5;
};

// Shared by every connection of a server: checks credentials and counts failures.
class SignInGate {
public:
    explicit SignInGate(std::shared_ptr<ServerStore> store, SignInLimits limits = {});

    // `kind` "password" or "ticket". Answers the identity and fills `ticket` (a new one for a
    // password, the same for a ticket); raises vel::Exception with the refusal.
    Identity SignIn(const std::string& user, const std::string& secret, const std::string& kind,
                    const std::string& peer, std::string& ticket);

private:
    // How long this try waits: nothing until the allowance of failures is used up.
    std::chrono::milliseconds DelayFor(const std::string& key);
    void RecordFailure(const std::string& key, const std::string& user, const std::string& peer,
                       const std::string& why);

    std::shared_ptr<ServerStore> store_;
    SignInLimits limits_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> failures_;
    // A password check takes 64 MiB for a moment: a few at a time, however many try at once.
    std::counting_semaphore<> hashing_{4};
};

// One connection's sign-in state.
class ConnectionAuth {
public:
    ConnectionAuth(SignInGate& gate, std::string peer) : gate_(gate), peer_(std::move(peer)) {}

    bool SignedIn() const { return who_.has_value(); }
    const std::optional<Identity>& Who() const { return who_; }

    // True when this layer answers the call itself (the sign-in call, or any call before
    // sign-in); `reply` then holds the answer.
    bool Handles(const vel::net::Message& request, vel::net::Message& reply);

private:
    SignInGate& gate_;
    std::string peer_;
    std::optional<Identity> who_;
};

// The peer's address of a connected socket, for the log ("unknown" when it has none).
std::string PeerName(int fd);

}  // namespace velserver
