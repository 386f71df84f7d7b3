#include "suite/common/http_guard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace velsuite {
namespace {

using Clock = std::chrono::steady_clock;

// An address and port of a socket (its own or its peer's); false when it has none.
bool Name(int fd, bool peer, std::string& address, int& port) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len)
                  : getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    if (rc != 0) return false;
    char buf[INET6_ADDRSTRLEN] = "";
    if (ss.ss_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&ss);
        inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
        port = ntohs(in->sin_port);
    } else if (ss.ss_family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
        inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
        port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    address = buf;
    return true;
}

struct Accepted {
    int fd;
    std::string address;
    int port;
};

// The connections accepted on `listenPort` that are open now, oldest descriptor first.
std::vector<Accepted> AcceptedConnections(int listenPort) {
    std::vector<Accepted> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return found;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        if (*end || fd < 0 || fd == dirfd(dir)) continue;
        struct stat st {};
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        std::string local, remote;
        int localPort = 0, remotePort = 0;
        if (!Name(static_cast<int>(fd), false, local, localPort) || localPort != listenPort) continue;
        if (!Name(static_cast<int>(fd), true, remote, remotePort)) continue;  // the listening socket
        found.push_back({static_cast<int>(fd), remote, remotePort});
    }
    closedir(dir);
    return found;
}

}  // namespace

bool FailureCounter::Locked(const std::string& address) {
    auto it = entries_.find(address);
    return it != entries_.end() && it->second.lockedUntil > Clock::now();
}

void FailureCounter::Add(const std::string& address) {
    constexpr size_t kFailures = 10, kRemembered = 4096;
    constexpr auto kWindow = std::chrono::seconds(60);
    const auto now = Clock::now();
    if (!entries_.count(address) && entries_.size() >= kRemembered) {
        auto stalest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.times.back() < stalest->second.times.back()) stalest = it;
        entries_.erase(stalest);
    }
    Entry& e = entries_[address];
    e.times.push_back(now);
    std::erase_if(e.times, [&](auto t) { return now - t > kWindow; });
    if (e.times.size() >= kFailures) {
        e.lockedUntil = now + kWindow;
        e.times.assign(1, now);
    }
}

GuardLimits GuardLimitsFromEnvironment() {
    GuardLimits limits;
    if (const char* env = std::getenv("VEL_WEB_REQUEST_SECONDS"); env && *env) {
        double seconds = std::atof(env);
        if (seconds > 0 && seconds <= 3600) limits.requestDeadline = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    }
    return limits;
}

RequestGuard::RequestGuard(httplib::Server& server, GuardLimits limits) : server_(server), limits_(limits) {
    const size_t workers = limits_.workers;
    server_.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    // Refused by its declared length, before the body is read.
    server_.set_payload_max_length(limits_.maxBody);
    // Once a request has been answered, the connection owes the next one within the deadline.
    // A request refused for its size or form ends its connection: what follows it on the wire
    // (the rest of a refused body) is no request.
    server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        Arm(Key(req.remote_addr, req.remote_port), true, res.status == 400 || res.status == 413);
    });
}

RequestGuard& RequestGuard::Get(const std::string& pattern, Handler handler) {
    server_.Get(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
        Arm(Key(req.remote_addr, req.remote_port), false);
        handler(req, res);
    });
    return *this;
}

RequestGuard& RequestGuard::Post(const std::string& pattern, Handler handler) {
    server_.Post(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
        Arm(Key(req.remote_addr, req.remote_port), false);
        handler(req, res);
    });
    return *this;
}

RequestGuard::~RequestGuard() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
}

void RequestGuard::Watch(int port) {
    std::lock_guard lock(mutex_);
    if (port_ >= 0 || port <= 0) return;
    port_ = port;
    watchdog_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) {
            lock.unlock();
            Sweep();
            lock.lock();
        }
    });
}

void RequestGuard::Arm(const std::string& key, bool armed, bool endNow) {
    std::lock_guard lock(mutex_);
    auto it = watched_.find(key);
    if (it == watched_.end()) {
        // Answered before the watchdog first saw it: watched from now on.
        it = watched_.emplace(key, Watched{key.substr(0, key.find(' ')), armed, {}}).first;
    }
    it->second.armed = armed;
    it->second.deadline = endNow ? Clock::now() : Clock::now() + limits_.requestDeadline;
}

void RequestGuard::Sweep() {
    std::vector<Accepted> open = AcceptedConnections(port_);
    const auto now = Clock::now();
    std::vector<Accepted> overdue;
    {
        std::lock_guard lock(mutex_);
        std::set<std::string> present;
        // Per address, the connections waiting for a request, by how long they have waited.
        std::map<std::string, std::vector<std::pair<Clock::time_point, const Accepted*>>> waiting;
        for (const Accepted& a : open) {
            const std::string key = Key(a.address, a.port);
            present.insert(key);
            auto [it, fresh] = watched_.emplace(key, Watched{a.address, true, now + limits_.requestDeadline});
            if (!it->second.armed) continue;
            if (it->second.deadline <= now) overdue.push_back(a);
            else waiting[a.address].emplace_back(it->second.deadline, &a);
        }
        // Beyond its address's share the longest waiting go first: a person's requests arrive
        // whole at once, a hoarder's sockets are the ones that wait.
        for (auto& [address, list] : waiting) {
            if (list.size() <= static_cast<size_t>(limits_.connectionsPerAddress)) continue;
            std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            for (size_t i = 0; i < list.size() - static_cast<size_t>(limits_.connectionsPerAddress); ++i)
                overdue.push_back(*list[i].second);
        }
        for (auto it = watched_.begin(); it != watched_.end();)
            it = present.count(it->first) ? std::next(it) : watched_.erase(it);
    }
    for (const Accepted& a : overdue) {
        // Still the same connection (its descriptor may have been closed and reused meanwhile)?
        std::string address;
        int port = 0;
        if (Name(a.fd, true, address, port) && address == a.address && port == a.port) shutdown(a.fd, SHUT_RDWR);
    }
}

}  // namespace velsuite
