#pragma once
// What keeps a few anonymous sockets from holding an HTTP listener of the suite (the work
// center, the web report site): each connection must deliver a whole request (head and body)
// within a deadline of the accept or of its previous answer, however slowly it trickles (over
// TLS the handshake counts as part of the first request); one address holds a bounded number
// of connections waiting for a request; bodies are refused by their declared length before
// they are read; and the work center's worker pool is sized for every session's event streams
// plus a margin, so open pages never take the workers that sign-ins and clicks need.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velsuite {

struct GuardLimits {
    std::chrono::milliseconds requestDeadline{10000};  // VEL_WEB_REQUEST_SECONDS
    int connectionsPerAddress = 32;
    size_t maxBody = 4 * 1024 * 1024;
    size_t workers = 64 * 2 + 32;  // two event streams for each session, and the rest
};

// Failed sign-ins per address: ten within a minute refuse the address for a minute. At most
// 4096 addresses are remembered, the stalest forgotten first. Not locked: the caller's.
class FailureCounter {
public:
    bool Locked(const std::string& address);
    void Add(const std::string& address);

private:
    struct Entry {
        std::vector<std::chrono::steady_clock::time_point> times;
        std::chrono::steady_clock::time_point lockedUntil{};
    };
    std::map<std::string, Entry> entries_;
};

// The work center's: VEL_WEB_REQUEST_SECONDS (a positive number of seconds) over the defaults.
GuardLimits GuardLimitsFromEnvironment();

// The limits over an HTTP server of the library's, plain or TLS alike. The library accepts
// connections on its own, so the watchdog finds them among the process's descriptors: the
// sockets whose local port is the one listened on. Made with the server, it takes over the
// server's worker pool, body limit and logger; it must end before the server does.
class RequestGuard {
public:
    using Handler = httplib::Server::Handler;

    RequestGuard(httplib::Server& server, GuardLimits limits);
    ~RequestGuard();
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;

    // The port the server is bound to, once it is; the watchdog starts watching then.
    void Watch(int port);
    // A request is the handler's once it has arrived whole, body and all, for as long as the
    // handler (or the stream it starts) takes; these register handlers that say so first.
    // Handlers registered on the server itself would leave their requests to the deadline.
    RequestGuard& Get(const std::string& pattern, Handler handler);
    RequestGuard& Post(const std::string& pattern, Handler handler);
    const GuardLimits& Limits() const { return limits_; }
    // The guarded server, for its settings, binding and running.
    httplib::Server* operator->() const { return &server_; }
    httplib::Server& operator*() const { return server_; }

private:
    struct Watched {
        std::string address;
        bool armed = true;  // waiting for a request (not yet arrived whole, or answered)
        std::chrono::steady_clock::time_point deadline;
    };
    // Connections are named by their peer's address and port, which a request also carries.
    static std::string Key(const std::string& address, int port) { return address + ' ' + std::to_string(port); }
    void Arm(const std::string& key, bool armed, bool endNow = false);
    void Sweep();

    httplib::Server& server_;
    GuardLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    int port_ = -1;
    std::map<std::string, Watched> watched_;
    std::thread watchdog_;
};

// A plain HTTP server with its guard.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(GuardLimits limits) : guard_(*this, limits) {}

    void Watch(int port) { guard_.Watch(port); }
    GuardedServer& Get(const std::string& pattern, Handler handler) {
        guard_.Get(pattern, std::move(handler));
        return *this;
    }
    GuardedServer& Post(const std::string& pattern, Handler handler) {
        guard_.Post(pattern, std::move(handler));
        return *this;
    }
    const GuardLimits& Limits() const { return guard_.Limits(); }

private:
    RequestGuard guard_;
};

}  // namespace velsuite
