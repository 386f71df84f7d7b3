/*
 * Implements sign-in: ticket and password primitives over libsodium, a SignInGate shared by all
 * connections, and a ConnectionAuth per connection that intercepts calls until sign-in succeeds.
 * Handles picks the address to count failures under and calls SignIn. SignIn checks locks first,
 * then the credential, and records each failure through RecordFailure and Count under one mutex. A
 * counting semaphore lets only a few password hashes run at once.
 */
#include "suite/server/auth.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/net/socket_signin.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"

namespace velserver {
namespace {

void InitSodium() {
    // The static runs sodium_init once, on first use, under the language's thread-safe static
    // initialisation; if it failed, every later call throws too.
    static const int ok = sodium_init();
    if (ok < 0) throw vel::Exception("The password library cannot start");
}

std::string Hex(const unsigned char* data, size_t size) {
    // sodium_bin2hex writes two digits per byte plus a terminating NUL, so 32 bytes need 65
    // characters; pop_back drops the NUL, leaving 64.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

// Refusals name no detail: a wrong user and a wrong password look alike to the caller.
constexpr const char* kNobodysHash =
    "$argon2id$v=19$m=65536,t=2,p=1$KCjwB8YHbITv5hXEXxhroA$frp5aw3hdk2mCKr10WqFOZsqhlArwAZ5TaYaZhD9s/8";
constexpr const char* kRefused = "Sign-in refused: unknown user, wrong password or disabled user";

// Failures are counted per user name and address together: a name guessed at from one place
// is not locked for its owner anywhere else.
std::string UserAtAddress(const std::string& user, const std::string& peer) { return user + '\n' + peer; }

}  // namespace

std::string NewTicket() {
    InitSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string TicketDigest(const std::string& ticket) {
    InitSodium();
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(ticket.data()), ticket.size(),
                       nullptr, 0);
    return Hex(digest, sizeof digest);
}

std::string HashPassword(const std::string& password) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw vel::Exception("The password cannot be hashed (out of memory)");
    return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    InitSodium();
    // crypto_pwhash_str_verify reads a NUL-terminated string that must fit in
    // crypto_pwhash_STRBYTES, so an empty or oversized stored hash is refused without calling it.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

SignInGate::SignInGate(std::shared_ptr<ServerStore> store, SignInLimits limits)
    : store_(std::move(store)), limits_(limits), hashing_(std::max(1, limits.hashingAtOnce)) {}

size_t SignInGate::TrackedNames() {
    std::lock_guard lock(mutex_);
    return users_.size();
}

size_t SignInGate::TrackedAddresses() {
    std::lock_guard lock(mutex_);
    return addresses_.size();
}

std::string SignInGate::LockedOut(const std::string& user, const std::string& peer, bool password) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // The address lock applies to both kinds of credential, while the user lock is checked only
    // for passwords, so a ticket holder is never refused by failures counted against their name.
    if (auto it = addresses_.find(peer); it != addresses_.end() && it->second.lockedUntil > now)
        return "Sign-in refused: too many failed sign-ins from this address; try again later";
    if (auto it = users_.find(UserAtAddress(user, peer)); password && it != users_.end() && it->second.lockedUntil > now)
        return "Sign-in refused: too many failed sign-ins for this user from this address; try again later";
    return "";
}

void SignInGate::Count(FailureTable& table, const std::string& key, int lockAfter, std::chrono::seconds lockFor) {
    const auto now = Clock::now();
    auto it = table.find(key);
    if (it == table.end()) {
        // Full: forget whatever has nothing recent, then the entry that failed longest ago, so
        // the table stays bounded however many names or addresses are sprayed at it.
        if (table.size() >= limits_.maxTracked) {
            for (auto e = table.begin(); e != table.end();) {
                // An entry is stale when its latest failure has left the window and any lock on it
                // has expired.
                bool stale = now - e->second.last > limits_.window && e->second.lockedUntil <= now;
                e = stale ? table.erase(e) : std::next(e);
            }
        }
        if (table.size() >= limits_.maxTracked) {
            auto oldest = table.begin();
            for (auto e = table.begin(); e != table.end(); ++e)
                if (e->second.last < oldest->second.last) oldest = e;
            table.erase(oldest);
        }
        it = table.emplace(key, Failures{}).first;
    }
    it->second.last = now;
    auto& times = it->second.times;
    // Dropping times older than the window and capping the deque at lockAfter means reaching
    // lockAfter entries is that many failures within the window. With failuresPerUser 5 and a 60 s
    // window, the fifth failure inside a minute locks the key for userLock, and counting then
    // starts again from zero.
    times.push_back(now);
    while (!times.empty() && now - times.front() > limits_.window) times.pop_front();
    while (static_cast<int>(times.size()) > lockAfter) times.pop_front();
    if (static_cast<int>(times.size()) >= lockAfter) {
        it->second.lockedUntil = now + lockFor;
        times.clear();
    }
}

void SignInGate::RecordFailure(const std::string& user, const std::string& peer, const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        Count(addresses_, peer, limits_.failuresPerAddress, limits_.addressLock);
        // Over-long names are counted only against the address, so they cannot fill users_ with
        // keys no user can have.
        if (user.size() <= kMaxUserNameBytes)
            Count(users_, UserAtAddress(user, peer), limits_.failuresPerUser, limits_.userLock);
    }
    // The name is the caller's text: only printable characters reach the log.
    std::string shown;
    // At most 64 bytes are shown; control bytes, non-ASCII bytes and double quotes become '?', so
    // the quoted log field cannot be broken.
    for (char c : user.substr(0, 64)) shown += c >= 0x20 && c < 0x7f && c != '"' ? c : '?';
    std::fprintf(stderr, "velserver: sign-in refused for user \"%s\" from %s (%s)\n", shown.c_str(), peer.c_str(),
                 why.c_str());
}

Identity SignInGate::SignIn(const std::string& user, const std::string& secret, const std::string& kind,
                            const std::string& peer, std::string& ticket) {
    if (kind != "ticket" && kind != "password")
        throw vel::Exception("Sign-in refused: unknown kind of credential " + kind.substr(0, 32));
    // Locks are checked before any lookup or hash, so a locked address costs the server no
    // password check.
    if (std::string refusal = LockedOut(user, peer, kind == "password"); !refusal.empty()) throw vel::Exception(refusal);
    if (user.empty() || user.size() > kMaxUserNameBytes) {
        RecordFailure(user, peer, "no such user name");
        throw vel::Exception(kRefused);
    }
    std::optional<UserRecord> record = store_->FindUser(user);
    if (kind == "ticket") {
        // The ticket is looked up by digest together with the current date value. The sign-in
        // holds only when that lookup names this same user, and the user exists and is not
        // disabled.
        auto owner = store_->TicketUser(TicketDigest(secret), NowDateValue());
        if (!record || !owner || *owner != user || record->disabled) {
            RecordFailure(user, peer, "unknown or expired ticket");
            throw vel::Exception("Sign-in refused: the ticket is unknown or has expired");
        }
        ticket = secret;
        return Identity{record->id, record->role == kRoleAdmin, TicketDigest(secret),
                        store_->TicketExpires(TicketDigest(secret)).value_or(0)};
    }
    {
        // An unknown user costs the same check, so the answer's timing does not tell who exists.
        if (!hashing_.try_acquire_for(limits_.hashingWait))
            throw vel::Exception(std::string(vel::net::kServerBusy) + " checking other sign-ins; try again");
        bool ok;
        {
            // Release returns the permit when this scope ends, including when VerifyPassword
            // throws, so a failed check cannot keep one of the few permits.
            struct Release {
                std::counting_semaphore<>& s;
                ~Release() { s.release(); }
            } release{hashing_};
            // The hash is verified before record and disabled are looked at, so an unknown or
            // disabled user costs the same Argon2id check as a real one.
            ok = VerifyPassword(record ? record->passwordHash : kNobodysHash, secret) && record && !record->disabled;
        }
        if (!ok) {
            RecordFailure(user, peer, !record ? "unknown user" : record->disabled ? "disabled user" : "wrong password");
            throw vel::Exception(kRefused);
        }
        // Only the digest of the new ticket is stored, with an expiry of now plus ticketDays; the
        // plain ticket goes back to the caller alone.
        ticket = NewTicket();
        double now = NowDateValue();
        store_->StoreTicket(TicketDigest(ticket), user, now, now + limits_.ticketDays);
        return Identity{record->id, record->role == kRoleAdmin, TicketDigest(ticket), now + limits_.ticketDays};
    }
}

bool ConnectionAuth::Handles(const vel::net::Message& request, vel::net::Message& reply) {
    // The reply always carries the request's sequence number, whichever branch answers.
    reply.seq = request.seq;
    if (request.name != vel::net::kSignInCall) {
        if (who_) return false;
        reply.error = kSignInFirst;
        return true;
    }
    if (who_) {
        reply.error = "This connection is already signed in as " + who_->user;
        return true;
    }
    try {
        if (request.args.size() != 3 && request.args.size() != 4)
            throw vel::Exception("SignIn expects a user, a secret, its kind and optionally the person's address");
        // A gateway on this machine signs in for people elsewhere: their address is the one whose
        // failures count. Anyone on this machine could pick any loopback address anyway.
        std::string origin = peer_;
        if (request.args.size() == 4 && IsLoopback(peer_)) {
            std::string named = DataText(request.args[3]);
            if (!named.empty() && named.size() <= 64) origin = named + " via " + peer_;
        }
        std::string ticket;
        who_ = gate_.SignIn(DataText(request.args[0]), DataText(request.args[1]), DataText(request.args[2]), origin,
                            ticket);
        reply.result = vel::Variant(ticket);
        reply.ok = true;
    } catch (const std::exception& e) {
        reply.error = e.what();
        // The wait is this connection's own: it holds up the guesser, never the user guessed at.
        ++failures_;
        const auto& limits = gate_.Limits();
        // The wait grows with this connection's failures and is capped: with 250 ms and a 2000 ms
        // cap, the third failure waits 750 ms and the eighth or later 2000 ms.
        std::this_thread::sleep_for(std::min(limits.connectionDelay * failures_, limits.maxConnectionDelay));
        // With the default failuresPerConnection of 5, the fifth failure adds this note, and
        // Closing stays true so the caller closes after sending.
        if (Closing()) reply.error += " (too many failed sign-ins: the connection is closed)";
    }
    return true;
}

bool IsLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

std::string PeerName(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "unknown";
    char buf[INET6_ADDRSTRLEN] = "";
    // Only IPv4 and IPv6 addresses are formatted; any other family gets a fixed text instead of an
    // address.
    if (ss.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
    else if (ss.ss_family == AF_INET6) inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, buf, sizeof buf);
    else return "a TLS connection";
    return buf;
}

}  // namespace velserver
