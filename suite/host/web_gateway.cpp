#include "suite/host/web_gateway.h"

#include <httplib.h>

#include <csignal>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "suite/host/web_page.h"
#include "suite/host/web_tree.h"

extern char** environ;

namespace velhost {
namespace {

constexpr auto kIdleLimit = std::chrono::minutes(30);
constexpr auto kAnswerWait = std::chrono::seconds(20);
constexpr int kMaxSigningIn = 4;
constexpr size_t kMaxSessions = 64;

std::string RandomToken() {
    unsigned char bytes[24];
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) throw std::runtime_error("no random source");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string Directory(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string SelfPath(const std::string& argv0) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : argv0;
}

// A child process with its standard input and output on pipes; killed when dropped.
struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output

    void Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            throw std::runtime_error("pipe failed");
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("VEL_PASSWORD=", 0) == 0 || entry.rfind("VEL_USER=", 0) == 0) continue;
            env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // The gateway blocks its stop signals; the child starts with them open again.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
        int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        if (rc != 0) {
            pid = -1;
            Stop();
            throw std::runtime_error("cannot start " + args[0]);
        }
    }
    // Reads one line; false at the end or after `timeoutMs` without one.
    bool ReadLine(std::string& line, std::string& pending, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            size_t nl = pending.find('\n');
            if (nl != std::string::npos) {
                line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                return true;
            }
            int left = timeoutMs < 0 ? -1
                                     : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            deadline - std::chrono::steady_clock::now()).count());
            if (timeoutMs >= 0 && left <= 0) return false;
            pollfd p{out, POLLIN, 0};
            int r = poll(&p, 1, left);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            char buf[65536];
            ssize_t n = read(out, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            pending.append(buf, static_cast<size_t>(n));
        }
    }
    // Closes its input (a session ends its script and exits), or sends `signal`, then waits a
    // moment before killing it.
    void Stop(int graceMs = 2000, int signal = 0) {
        CloseInput();
        Reap(graceMs, signal);
        CloseOutput();
    }
    void CloseInput() {
        if (in >= 0) close(in);
        in = -1;
    }
    void Reap(int graceMs, int signal = 0) {
        if (pid > 0 && signal) kill(pid, signal);
        if (pid > 0) {
            int status;
            bool gone = false;
            for (int waited = 0; waited < graceMs && !gone; waited += 20) {
                gone = waitpid(pid, &status, WNOHANG) == pid;
                if (!gone) usleep(20000);
            }
            if (!gone) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        pid = -1;
    }
    void CloseOutput() {
        if (out >= 0) close(out);
        out = -1;
    }
};

// One signed-in browser session and its host process.
class Session {
public:
    Session(std::string user, std::string csrf) : user_(std::move(user)), csrf_(std::move(csrf)) { Touch(); }
    ~Session() { End(); }

    // Starts the host process and waits for its sign-in; raises with the refusal.
    void Start(const std::vector<std::string>& args, const std::string& password) {
        child_.Start(args, {});
        std::string first = password + "\n";
        if (write(child_.in, first.data(), first.size()) != static_cast<ssize_t>(first.size()))
            throw std::runtime_error("The session could not be started");
        std::string line;
        if (!child_.ReadLine(line, pending_, 30000)) throw std::runtime_error("The session could not be started");
        if (line.rfind("{\"type\":\"signin\",\"ok\":true", 0) != 0) {
            static const std::string key = "\"error\":";
            size_t at = line.find(key);
            throw std::runtime_error(at == std::string::npos ? "Sign-in failed" : "refused:" + line.substr(at + key.size(), line.size() - at - key.size() - 1));
        }
        reader_ = std::thread([this] { Read(); });
    }
    // The input is closed under the lock, so no Send writes to it after; the output only once
    // the reader has seen its end, so no read ever meets a reused descriptor.
    void End() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
            child_.CloseInput();
        }
        child_.Reap(2000);
        if (reader_.joinable()) reader_.join();
        child_.CloseOutput();
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    const std::string& User() const { return user_; }
    const std::string& Csrf() const { return csrf_; }
    void Touch() { lastUse_.store(std::chrono::steady_clock::now().time_since_epoch().count()); }
    bool IdleTooLong() const {
        auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastUse_.load()));
        return std::chrono::steady_clock::now() - last > kIdleLimit;
    }

    // Sends one input line and answers the state that follows it ("" when the process ended).
    std::string Send(const std::string& line) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ended_ || stopped_) return "";
        long before = version_;
        std::string text = line + "\n";
        for (size_t done = 0; done < text.size();) {
            ssize_t n = write(child_.in, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return "";
            done += static_cast<size_t>(n);
        }
        changed_.wait_for(lock, kAnswerWait, [&] { return ended_ || version_ > before; });
        return ended_ ? "" : state_;
    }
    // Waits until the state is newer than `seen` (or a while has passed); answers it.
    bool WaitNewer(long& seen, std::string& state, std::chrono::seconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return ended_ || version_ > seen; });
        if (ended_) return false;
        if (version_ > seen) {
            seen = version_;
            state = state_;
        }
        return true;
    }
    // The file the session's module opened under `token`; "" for any other token.
    std::string OpenedFile(const std::string& token) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = opened_.find(token);
        return it == opened_.end() ? "" : it->second;
    }
    std::string State(bool& ended) {
        std::lock_guard<std::mutex> lock(mutex_);
        ended = ended_;
        return state_;
    }

private:
    void Read() {
        std::string line;
        while (child_.ReadLine(line, pending_, -1)) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (TakeOpened(line)) continue;
            state_ = line;
            ++version_;
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // {"type":"open","token":T,"path":HEX}: a file the module opened, kept for this session.
    bool TakeOpened(const std::string& line) {
        static const std::string head = "{\"type\":\"open\",\"token\":\"", middle = "\",\"path\":\"", tail = "\"}";
        if (line.rfind(head, 0) != 0) return false;
        std::string token = line.substr(head.size(), 48);
        size_t at = head.size() + 48;
        if (token.size() != 48 || token.find_first_not_of("0123456789abcdef") != std::string::npos ||
            line.compare(at, middle.size(), middle) != 0 || line.size() < at + middle.size() + tail.size() ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            return true;  // malformed: dropped, never taken for a state
        std::string hex = line.substr(at + middle.size(), line.size() - tail.size() - at - middle.size()), path;
        if (hex.empty() || hex.size() % 2 || hex.size() > 8192 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return true;
        for (size_t i = 0; i < hex.size(); i += 2) path += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        if (opened_.size() < 256) opened_[token] = path;
        return true;
    }

    std::string user_, csrf_;
    std::map<std::string, std::string> opened_;
    Child child_;
    std::string pending_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string state_ = "null";
    long version_ = 0;
    bool ended_ = false, stopped_ = false;
    std::atomic<std::chrono::steady_clock::rep> lastUse_{0};
};

struct Options {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    std::string server;  // HOST:PORT; empty with --local
    std::string module;
};

std::string CookieSession(const httplib::Request& req) {
    std::string cookies = req.get_header_value("Cookie");
    static const std::regex session("(?:^|;\\s*)vel_session=([0-9a-f]{48})(?:;|$)");
    std::smatch m;
    return std::regex_search(cookies, m, session) ? m[1].str() : "";
}

void Json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json; charset=utf-8");
}
void Error(httplib::Response& res, int status, const std::string& why) {
    Json(res, status, "{\"error\":" + JsonString(why) + "}");
}

// The script line a browser input stands for; empty when the input is malformed. Names and
// keys are checked against what they can be and texts hold no control characters, so one
// input is always one line.
std::string InputLine(const httplib::Request& req) {
    static const std::regex name("[A-Za-z_][A-Za-z0-9_.]{0,63}");
    static const std::regex keys("[A-Za-z0-9+ ]{1,64}");
    static const std::regex button("[a-z]{2,8}");
    std::string op = req.get_param_value("op"), n = req.get_param_value("name"), text = req.get_param_value("text"),
                index = req.get_param_value("index");
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "";
    bool named = std::regex_match(n, name);
    auto number = [&] { return !index.empty() && index.size() < 6 && index.find_first_not_of("0123456789") == std::string::npos; };
    if ((op == "click" || op == "dblclick") && named) return op + " " + n;
    if ((op == "type" || op == "set") && named) return op + " " + n + " " + text;
    if (op == "key" && named && std::regex_match(text, keys)) return "key " + n + " " + text;
    if (op == "select" && named && number()) return "select " + n + " #" + index;
    if (op == "page" && named && number()) return "page " + n + " " + index;
    if (op == "answer" && std::regex_match(n, button)) return "answer " + n;
    if (op == "close") return "close";
    // The host's windows: candidate numbers picked from the lookup table, a day of the calendar.
    static const std::regex day("none|\\d{8}");
    auto picks = [&] {
        return text == "none" || (text.size() >= 2 && text.size() < 4096 && text.front() == '[' && text.back() == ']' &&
                                  text.find_first_not_of("0123456789,", 1) == text.size() - 1);
    };
    if (op == "pick" && picks()) return "pick " + text;
    if (op == "date" && std::regex_match(text, day)) return "date " + text;
    return "";
}

}  // namespace

int RunWeb(const std::vector<std::string>& args, const std::string& argv0) {
    Options o;
    bool local = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--listen" && i + 1 < args.size()) {
            std::string l = args[++i];
            size_t colon = l.rfind(':');
            if (colon == std::string::npos) throw std::runtime_error("--listen needs ADDRESS:PORT");
            o.listenHost = l.substr(0, colon);
            o.listenPort = std::stoi(l.substr(colon + 1));
        } else if (a == "--server" && i + 1 < args.size()) {
            o.server = args[++i];
        } else if (a == "--module" && i + 1 < args.size()) {
            o.module = args[++i];
        } else if (a == "--local") {
            local = true;
        } else {
            std::cerr << "usage: velhost web [--listen ADDR:PORT] [--server HOST:PORT | --local] [--module PATH/MODULE.so]\n";
            return 2;
        }
    }
    const std::string self = SelfPath(argv0);
    const std::string bin = Directory(self);
    if (o.module.empty()) o.module = bin + "/QMLK07C.so";

    // Stop signals go to one waiting thread; every other thread, and no child, sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Child privateServer;
    std::string privateDir;  // a fresh demo database's folder, removed at the end
    if (o.server.empty() || local) {
        std::string db;
        if (const char* env = std::getenv("VEL_SERVER_DB"); env && *env) {
            db = env;
        } else {
            char dir[] = "/tmp/velweb-XXXXXX";
            if (!mkdtemp(dir)) throw std::runtime_error("cannot make a temporary directory");
            privateDir = dir;
            db = privateDir + "/velserver.db";
        }
        privateServer.Start({bin + "/velserver", "--address", "127.0.0.1", "--port", "0", "--db", db}, {});
        std::string line, pending;
        size_t colon;
        if (!privateServer.ReadLine(line, pending, 30000) || line.rfind("velserver listening on ", 0) != 0 ||
            (colon = line.rfind(':')) == std::string::npos)
            throw std::runtime_error("the private velserver did not start: " + line);
        // "localhost", not 127.0.0.1: the client configuration reads that address as the
        // server object inside the host, which would check no password.
        o.server = "localhost:" + line.substr(colon + 1);
        close(privateServer.out);  // nothing more is read from it
        privateServer.out = -1;
    }

    std::mutex sessionsMutex;
    std::map<std::string, std::shared_ptr<Session>> sessions;
    int signingIn = 0;
    auto find = [&](const httplib::Request& req) -> std::shared_ptr<Session> {
        std::string id = CookieSession(req);
        std::lock_guard<std::mutex> lock(sessionsMutex);
        auto it = sessions.find(id);
        if (id.empty() || it == sessions.end()) return nullptr;
        it->second->Touch();
        return it->second;
    };
    auto drop = [&](const httplib::Request& req) {
        std::shared_ptr<Session> s;
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            auto it = sessions.find(CookieSession(req));
            if (it == sessions.end()) return;
            s = it->second;
            sessions.erase(it);
        }
        s->End();
    };
    auto csrfOk = [](const httplib::Request& req, const Session& s) {
        std::string token = req.get_header_value("X-CSRF-Token");
        return !token.empty() && token == s.Csrf();
    };

    httplib::Server http;
    // Headers and body go out in separate writes; without this a small answer waits for the
    // browser's delayed acknowledgement (tens of milliseconds a click).
    http.set_tcp_nodelay(true);
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                              {"X-Frame-Options", "DENY"},
                              {"Referrer-Policy", "no-referrer"}});
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:; "
                       "frame-ancestors 'none'");
        res.set_header("Cache-Control", "no-store");
        res.set_content(WebPage(), "text/html; charset=utf-8");
    });
    http.Post("/api/signin", [&](const httplib::Request& req, httplib::Response& res) {
        // A custom header cannot be sent across sites without the gateway's consent (which it
        // never gives), so no other site can sign a browser in.
        if (req.get_header_value("X-Requested-With") != "velweb") return Error(res, 403, "Refused");
        std::string user = req.get_param_value("user"), password = req.get_param_value("password");
        static const std::regex userName("[A-Za-z0-9_.-]{1,32}");
        // The password travels to the session as one line.
        if (!std::regex_match(user, userName) || password.empty() || password.size() > 1024 ||
            password.find_first_of("\r\n") != std::string::npos)
            return Error(res, 403, "Wrong user or password");
        // Every sign-in starts a process: a few at a time, and a bounded number of sessions,
        // so a flood of sign-ins cannot exhaust the machine.
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            if (signingIn >= kMaxSigningIn || sessions.size() >= kMaxSessions)
                return Error(res, 503, "Too many sessions; try again later");
            ++signingIn;
        }
        struct Done {
            std::mutex& m;
            int& n;
            ~Done() {
                std::lock_guard<std::mutex> lock(m);
                --n;
            }
        } done{sessionsMutex, signingIn};
        auto session = std::make_shared<Session>(user, RandomToken());
        try {
            session->Start({self, "session", "--server", o.server, "--user", user, o.module}, password);
        } catch (const std::exception& e) {
            std::string why = e.what();
            return Error(res, 403, why.rfind("refused:", 0) == 0 ? "Wrong user or password" : why);
        }
        std::string id = RandomToken();
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            sessions[id] = session;
        }
        res.set_header("Set-Cookie", "vel_session=" + id + "; Path=/; HttpOnly; SameSite=Strict");
        Json(res, 200, "{\"user\":" + JsonString(user) + ",\"csrf\":" + JsonString(session->Csrf()) + "}");
    });
    http.Get("/api/session", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        Json(res, 200, "{\"user\":" + JsonString(s->User()) + ",\"csrf\":" + JsonString(s->Csrf()) + "}");
    });
    http.Get("/api/state", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        bool ended;
        std::string state = s->State(ended);
        if (ended) return Error(res, 410, "The session's program has ended");
        Json(res, 200, state);
    });
    http.Get("/api/events", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        res.set_header("Cache-Control", "no-store");
        auto seen = std::make_shared<long>(0);
        res.set_chunked_content_provider("text/event-stream", [s, seen](size_t, httplib::DataSink& sink) {
            std::string state;
            long before = *seen;
            if (!s->WaitNewer(*seen, state, std::chrono::seconds(15))) {
                std::string end = "event: end\ndata: {}\n\n";
                sink.write(end.data(), end.size());
                sink.done();
                return true;
            }
            s->Touch();
            std::string event = *seen > before ? "data: " + state + "\n\n" : ": still here\n\n";
            return sink.write(event.data(), event.size());
        });
    });
    http.Post("/api/input", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        if (!csrfOk(req, *s)) return Error(res, 403, "Refused: the request carries no valid token");
        std::string line = InputLine(req);
        if (line.empty()) return Error(res, 400, "Malformed input");
        std::string state = s->Send(line);
        if (state.empty()) return Error(res, 410, "The session's program has ended");
        Json(res, 200, state);
    });
    // A file the session's module opened (a report), to that session only.
    http.Get(R"(/api/open/([0-9a-f]{48}))", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        std::string path = s->OpenedFile(req.matches[1].str());
        std::ifstream in(path, std::ios::binary);
        if (path.empty() || !in) return Error(res, 404, "No such file");
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string ext = std::filesystem::path(path).extension().string();
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const char* type = ext == ".html" || ext == ".htm" ? "text/html; charset=utf-8" : ext == ".csv" ? "text/csv; charset=utf-8"
                           : ext == ".txt" ? "text/plain; charset=utf-8" : ext == ".pdf" ? "application/pdf" : "application/octet-stream";
        // A report's page gets an origin of its own: nothing in it can act for the session.
        res.set_header("Content-Security-Policy", "sandbox");
        res.set_header("Cache-Control", "no-store");
        res.set_content(body, type);
    });
    http.Post("/api/signout", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        if (!csrfOk(req, *s)) return Error(res, 403, "Refused: the request carries no valid token");
        drop(req);
        res.set_header("Set-Cookie", "vel_session=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        Json(res, 200, "{}");
    });

    int port = o.listenPort == 0 ? http.bind_to_any_port(o.listenHost) : (http.bind_to_port(o.listenHost, o.listenPort) ? o.listenPort : -1);
    if (port <= 0) {
        privateServer.Stop(5000, SIGTERM);
        std::cerr << "velhost: cannot listen on " << o.listenHost << ':' << o.listenPort << '\n';
        return 1;
    }
    std::cout << "velhost web listening on http://" << o.listenHost << ':' << port << std::endl;

    bool stopping = false;
    std::mutex stopMutex;
    std::condition_variable stopCv;
    std::thread sweeper([&] {
        std::unique_lock<std::mutex> lock(stopMutex);
        while (!stopCv.wait_for(lock, std::chrono::seconds(30), [&] { return stopping; })) {
            std::vector<std::shared_ptr<Session>> idle;
            {
                std::lock_guard<std::mutex> g(sessionsMutex);
                for (auto it = sessions.begin(); it != sessions.end();)
                    if (it->second->IdleTooLong()) {
                        idle.push_back(it->second);
                        it = sessions.erase(it);
                    } else {
                        ++it;
                    }
            }
            for (auto& s : idle) s->End();
        }
    });
    // Ending the sessions first also ends their event streams, which would hold the server's
    // workers otherwise.
    auto endAll = [&] {
        std::map<std::string, std::shared_ptr<Session>> all;
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            all.swap(sessions);
        }
        for (auto& [id, s] : all) s->End();
    };
    std::thread waiter([&] {
        int sig;
        sigwait(&stopSignals, &sig);
        endAll();
        http.stop();
    });
    http.listen_after_bind();
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        stopping = true;
    }
    stopCv.notify_all();
    sweeper.join();
    endAll();
    privateServer.Stop(5000, SIGTERM);
    if (!privateDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(privateDir, ignored);
    }
    // The waiter may still wait when the server stopped by itself; it ends with the process.
    waiter.detach();
    return 0;
}

}  // namespace velhost
