#pragma once
// A tiny web site for a test: listens on 127.0.0.1 on a free port, records the raw target
// of every request ("/path?query" exactly as sent) and answers every path with the set
// status and body, after an optional delay. Needs cpp-httplib on the test's link line.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltest {

class HttpListener {
public:
    HttpListener() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::chrono::milliseconds delay;
            {
                std::lock_guard lock(mutex_);
                targets_.push_back(req.target);
                res.status = status_;
                res.set_content(body_, "text/html; charset=utf-8");
                delay = delay_;
            }
            if (delay.count() > 0) std::this_thread::sleep_for(delay);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~HttpListener() {
        server_.stop();
        thread_.join();
    }
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    int Port() const { return port_; }
    std::string Site() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Answer(int status, const std::string& body, std::chrono::milliseconds delay = {}) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = body;
        delay_ = delay;
    }
    std::vector<std::string> Targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    int status_ = 200;
    std::string body_ = "<html><body>report</body></html>";
    std::chrono::milliseconds delay_{0};
};

// A port on 127.0.0.1 where nothing listens (bound once and let go).
inline int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace veltest
