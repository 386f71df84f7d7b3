#include "suite/server/auth.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>

#include <cstdio>
#include <thread>

#include "platform/net/socket_signin.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"

namespace velserver {
namespace {

using Clock = std::chrono::steady_clock;

void InitSodium() {
    static const int ok = sodium_init();
    if (ok < 0) throw vel::Exception("The password library cannot start");
}

std::string Hex(const unsigned char* data, size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

std::string NewTicket() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

// Tickets are stored by digest, so the database never holds a usable one.
std::string TicketDigest(const std::string& ticket) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(ticket.data()), ticket.size(),
                       nullptr, 0);
    return Hex(digest, sizeof digest);
}

// Refusals name no detail: a wrong user and a wrong password look alike to the caller.
constexpr const char* kNobodysHash =
    "$argon2id$v=19$m=65536,t=2,p=1$KCjwB8YHbITv5hXEXxhroA$frp5aw3hdk2mCKr10WqFOZsqhlArwAZ5TaYaZhD9s/8";
constexpr const char* kRefused = "Sign-in refused: unknown user, wrong password or disabled user";

}  // namespace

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
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

SignInGate::SignInGate(std::shared_ptr<ServerStore> store, SignInLimits limits)
    : store_(std::move(store)), limits_(limits) {}

std::chrono::milliseconds SignInGate::DelayFor(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(key);
    if (it == failures_.end()) return std::chrono::milliseconds(0);
    auto& times = it->second;
    while (!times.empty() && Clock::now() - times.front() > limits_.window) times.pop_front();
    int beyond = static_cast<int>(times.size()) - limits_.failuresBeforeSlowing;
    if (beyond < 0) return std::chrono::milliseconds(0);
    return std::min(limits_.delay * (beyond + 1), limits_.maxDelay);
}

void SignInGate::RecordFailure(const std::string& key, const std::string& user, const std::string& peer,
                               const std::string& why) {
    size_t count;
    {
        std::lock_guard lock(mutex_);
        auto& times = failures_[key];
        times.push_back(Clock::now());
        while (times.size() > 64) times.pop_front();
        count = times.size();
        // Forget users with no recent failures, so the table stays small.
        for (auto it = failures_.begin(); it != failures_.end();) {
            if (!it->second.empty() && Clock::now() - it->second.back() > limits_.window) it = failures_.erase(it);
            else ++it;
        }
    }
    // The name is the caller's text: only printable characters reach the log.
    std::string shown;
    for (char c : user.substr(0, 64)) shown += c >= 0x20 && c < 0x7f && c != '"' ? c : '?';
    std::fprintf(stderr, "velserver: sign-in refused for user \"%s\" from %s (%s; %zu failures in the last minute)\n",
                 shown.c_str(), peer.c_str(), why.c_str(), count);
}

Identity SignInGate::SignIn(const std::string& user, const std::string& secret, const std::string& kind,
                            const std::string& peer, std::string& ticket) {
    const std::string key = user;
    if (auto wait = DelayFor(key); wait.count() > 0) std::this_thread::sleep_for(wait);
    std::optional<UserRecord> record = store_->FindUser(user);
    if (kind == "ticket") {
        auto owner = store_->TicketUser(TicketDigest(secret), NowDateValue());
        if (!record || !owner || *owner != user) {
            RecordFailure(key, user, peer, "unknown or expired ticket");
            throw vel::Exception("Sign-in refused: the ticket is unknown or has expired");
        }
        ticket = secret;
    } else if (kind == "password") {
        // An unknown user costs the same check, so the answer's timing does not tell who exists.
        bool ok;
        {
            hashing_.acquire();
            struct Release {
                std::counting_semaphore<>& s;
                ~Release() { s.release(); }
            } release{hashing_};
            ok = VerifyPassword(record ? record->passwordHash : kNobodysHash, secret) && record && !record->disabled;
        }
        if (!ok) {
            RecordFailure(key, user, peer, !record ? "unknown user" : record->disabled ? "disabled user" : "wrong password");
            throw vel::Exception(kRefused);
        }
        ticket = NewTicket();
        double now = NowDateValue();
        store_->StoreTicket(TicketDigest(ticket), user, now, now + limits_.ticketDays);
    } else {
        throw vel::Exception("Sign-in refused: unknown kind of credential " + kind);
    }
    return Identity{record->id, record->role == kRoleAdmin};
}

bool ConnectionAuth::Handles(const vel::net::Message& request, vel::net::Message& reply) {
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
        if (request.args.size() != 3) throw vel::Exception("SignIn expects a user, a secret and its kind");
        std::string ticket;
        who_ = gate_.SignIn(DataText(request.args[0]), DataText(request.args[1]), DataText(request.args[2]), peer_,
                            ticket);
        reply.result = vel::Variant(ticket);
        reply.ok = true;
    } catch (const std::exception& e) {
        reply.error = e.what();
    }
    return true;
}

std::string PeerName(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "unknown";
    char buf[INET6_ADDRSTRLEN] = "";
    if (ss.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
    else if (ss.ss_family == AF_INET6) inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, buf, sizeof buf);
    else return "a TLS connection";
    return buf;
}

}  // namespace velserver
