#pragma once
// Signing in to the server. A connection presents a user and a password (or a ticket from an
// earlier sign-in) before anything else; until then every call and the opening of an object
// are refused. Failed sign-ins are logged, and guessing is made expensive for the guesser, not
// for the person guessed at: the failing connection waits before its refusal and is closed
// after a few; an address that keeps failing is refused for a while without any check, and so is
// a user name from an address that keeps failing for it. The user signing in from elsewhere, or
// with a ticket, is never held up by what a guesser does.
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
    // The ticket the sign-in used or issued, by digest, and when it expires: while the ticket
    // is valid, taking it back ends the connection.
    std::string ticketDigest;
    double ticketExpires = 0;
};

inline constexpr const char* kSignInFirst = "Sign in first: this connection is not signed in";

// A new ticket: 64 hex digits of randomness. Tickets are stored by digest only, so the database
// never holds a usable one.
std::string NewTicket();
std::string TicketDigest(const std::string& ticket);

// Argon2id through libsodium. HashPassword raises when the library cannot hash.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

// The longest user code the user table holds (64 characters, two bytes each at most): a longer
// name is refused before anything is recorded under it.
inline constexpr size_t kMaxUserNameBytes = 128;

struct SignInLimits {
    std::chrono::seconds window{60};
    // The failing connection waits this much per failure it has made before its refusal...
    std::chrono::milliseconds connectionDelay{250};
    std::chrono::milliseconds maxConnectionDelay{2000};
    // ...and is closed after this many.
    int failuresPerConnection = 5;
    // Failures from one address within the window before the address is refused for addressLock.
    int failuresPerAddress = 20;
    std::chrono::seconds addressLock{60};
    // Failures for one user name from one address within the window before that name's
    // password sign-ins from that address are refused for userLock.
    int failuresPerUser = 5;
    std::chrono::seconds userLock{60};
    // Names and addresses whose failures are remembered at once; the oldest are forgotten first.
    size_t maxTracked = 4096;
    // Password checks at once (64 MiB each for a moment) and how long a sign-in waits for one.
    int hashingAtOnce = 2;
    std::chrono::milliseconds hashingWait{3000};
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

    const SignInLimits& Limits() const { return limits_; }
    // How many user names (per address) and addresses have failures remembered (bounded by
    // maxTracked each).
    size_t TrackedNames();
    size_t TrackedAddresses();

private:
    using Clock = std::chrono::steady_clock;
    struct Failures {
        std::deque<Clock::time_point> times;  // within the window, at most one lock's worth
        Clock::time_point last{};             // the latest failure
        Clock::time_point lockedUntil{};
    };
    using FailureTable = std::map<std::string, Failures>;

    // The refusal for a locked address or user, or empty.
    std::string LockedOut(const std::string& user, const std::string& peer, bool password);
    void RecordFailure(const std::string& user, const std::string& peer, const std::string& why);
    void Count(FailureTable& table, const std::string& key, int lockAfter, std::chrono::seconds lockFor);

    std::shared_ptr<ServerStore> store_;
    SignInLimits limits_;
    std::mutex mutex_;
    FailureTable users_;
    FailureTable addresses_;
    // A password check takes 64 MiB and a core for a moment: a few at a time, however many try.
    std::counting_semaphore<> hashing_;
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
    // True once the connection has failed to sign in too often: it is closed after its answer.
    bool Closing() const { return failures_ >= gate_.Limits().failuresPerConnection; }

private:
    SignInGate& gate_;
    std::string peer_;
    std::optional<Identity> who_;
    int failures_ = 0;
};

// Whether an address (as PeerName gives it) is on this machine's loopback.
bool IsLoopback(const std::string& address);

// The peer's address of a connected socket, for the log ("unknown" when it has none).
std::string PeerName(int fd);

}  // namespace velserver
