/*
 * Opens a fresh loopback connection per request, with a 30 second receive timeout, sends the
 * request with Connection: close, reads until the server closes, and splits the reply into status,
 * headers and body. A reply with status 0 means the connection failed or the bytes were not an
 * HTTP/1.1 reply. Browser keeps the session cookie and CSRF token from SignIn and adds them to
 * every later Get and Post, so SignIn has to succeed first.
 */
#pragma once
// A plain HTTP/1.1 client over loopback for the work center's tests and benchmark: one request
// per connection, and a signed-in browser's cookie and token.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

namespace veltest::web {

struct Reply {
    int status = 0;
    std::string headers;
    std::string body;
};

inline int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The receive timeout lets the reading loop in Http give up after 30 seconds if the server
    // never closes the connection.
    timeval tv{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline void SendAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        // An error or a zero-byte send stops quietly; the caller only sees it in the reply.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// One request on its own connection, closed after the reply (so the reply ends at EOF).
inline Reply Http(int port, const std::string& method, const std::string& path, const std::string& headers = "",
           const std::string& body = "") {
    Reply r;
    int fd = Connect(port);
    if (fd < 0) return r;
    // Each entry in headers must end in \r\n, because the blank line comes after them.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    if (method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    SendAll(fd, request + "\r\n" + body);
    std::string all;
    char buf[65536];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n));
    close(fd);
    size_t end = all.find("\r\n\r\n");
    // Status stays 0 if the reply does not start with "HTTP/1.1 " or has no blank line after its
    // headers.
    if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    // "HTTP/1.1 " is 9 characters, so "HTTP/1.1 303 See Other" gives 303.
    r.status = std::stoi(all.substr(9, 3));
    // The headers keep the status line, so each header line begins with \r\n.
    r.headers = all.substr(0, end);
    r.body = all.substr(end + 4);
    return r;
}

inline std::string Field(const std::string& json, const std::string& name) {
    std::smatch m;
    // Only the first "name":"value" with no space after the colon matches, and an escaped quote
    // cuts the value short; for {"csrf":"ab12"} the result is ab12, and an absent field gives "".
    std::regex_search(json, m, std::regex("\"" + name + "\":\"([^\"]*)\""));
    return m.size() > 1 ? m[1].str() : "";
}

// A signed-in browser: its cookie and token.
struct Browser {
    int port = 0;
    std::string cookie, csrf;

    bool SignIn(const std::string& user, const std::string& password) {
        Reply r = Http(port, "POST", "/api/signin", "X-Requested-With: velweb\r\n", "user=" + user + "&password=" + password);
        std::smatch m;
        // Only the vel_session=hex part of the cookie is kept, without its attributes, so it can
        // be sent back as it is.
        if (r.status != 200 || !std::regex_search(r.headers, m, std::regex("Set-Cookie: (vel_session=[0-9a-f]+)"))) return false;
        cookie = m[1].str();
        csrf = Field(r.body, "csrf");
        return true;
    }
    Reply Get(const std::string& path) const { return Http(port, "GET", path, "Cookie: " + cookie + "\r\n"); }
    Reply Post(const std::string& path, const std::string& body, bool withToken = true) const {
        return Http(port, "POST", path, "Cookie: " + cookie + "\r\n" + (withToken ? "X-CSRF-Token: " + csrf + "\r\n" : ""), body);
    }
    // The state once the form is up (opening the program starts the session's module).
    std::string FormState() const {
        if (Post("/api/open", "program=QMLK07").status != 200) return "";
        // Polls 300 times, 100 ms apart, which is about 30 seconds plus the request time, before
        // giving up with "".
        for (int i = 0; i < 300; ++i) {
            Reply r = Get("/api/state");
            if (r.status == 200 && r.body.find("\"form\":{") != std::string::npos) return r.body;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }
};


}  // namespace veltest::web
