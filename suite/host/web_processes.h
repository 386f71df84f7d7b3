#pragma once
// The processes of a browser session, as the gateway sees them: a child on pipes, the form's
// host process (`velhost session`), the account process (`velhost account`) and the session
// that owns them. Header-only: the gateway is their one user.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/net/socket_signin.h"

extern char** environ;

namespace velhost::web {

// How long an input waits for the state that answers it.
constexpr auto kAnswerWait = std::chrono::seconds(20);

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
    // Reads exactly `size` bytes after what was read so far; false at the end or after the
    // timeout.
    bool ReadBytes(std::string& out, size_t size, std::string& pending, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pending.size() < size) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
            pollfd p{out_fd(), POLLIN, 0};
            int r = poll(&p, 1, left);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            char buf[65536];
            ssize_t n = read(out_fd(), buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            pending.append(buf, static_cast<size_t>(n));
        }
        out = pending.substr(0, size);
        pending.erase(0, size);
        return true;
    }
    int out_fd() const { return out; }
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

// The host process running a session's form (`velhost session`).
class FormHost {
public:
    ~FormHost() { End(); }

    // Starts the host process and waits for its sign-in; raises with the refusal.
    void Start(const std::vector<std::string>& args, const std::string& password,
               const std::vector<std::string>& extraEnv = {}) {
        child_.Start(args, extraEnv);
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

    pid_t Pid() const { return child_.pid; }
    bool Ended() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_ || stopped_;
    }
    // Ended, or its form is gone (the module closes it after a submission).
    bool Closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_ || stopped_ || (version_ > 0 && state_.find(",\"form\":null,") != std::string::npos);
    }
    // Waits for the first state after the start; false when the process ended first.
    bool WaitFirstState(std::chrono::seconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return ended_ || version_ > 0; });
        return !ended_ && version_ > 0;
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

    std::map<std::string, std::string> opened_;
    Child child_;
    std::string pending_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string state_ = "null";
    long version_ = 0;
    bool ended_ = false, stopped_ = false;
};

// The account process of a session (`velhost account`): asked one line, answers one line. A
// reader takes its output as it comes, so its word that the sign-in was withdrawn is heard
// while no request waits.
class AccountHost {
public:
    ~AccountHost() { End(); }

    // Starts it and waits for its sign-in; answers the sign-in's ticket ("" when the server
    // gave none); raises "refused:..." when the server refused it. `onWithdrawn` is called once,
    // on the reader's thread, when the server no longer takes the sign-in.
    std::string Start(const std::vector<std::string>& args, const std::string& password,
                      const std::vector<std::string>& extraEnv = {}, std::function<void()> onWithdrawn = {}) {
        std::lock_guard<std::mutex> asking(askMutex_);
        std::lock_guard<std::mutex> lock(mutex_);
        child_.Start(args, extraEnv);
        std::string first = password + "\n";
        std::string line;
        if (write(child_.in, first.data(), first.size()) != static_cast<ssize_t>(first.size()) ||
            !child_.ReadLine(line, pending_, 30000))
            throw std::runtime_error("The session could not be started");
        if (line.rfind("{\"type\":\"signin\",\"ok\":true", 0) != 0) throw std::runtime_error("refused:" + line);
        onWithdrawn_ = std::move(onWithdrawn);
        reader_ = std::thread([this] { Read(); });
        static const std::regex ticket("\\{\"type\":\"signin\",\"ok\":true,\"ticket\":\"([0-9a-f]{32,128})\"\\}");
        std::smatch m;
        return std::regex_match(line, m, ticket) ? m[1].str() : std::string();
    }
    // The answer line to `request`; "" when the process has ended or did not answer in time
    // (it is then stopped, so a late answer never pairs with the next request).
    std::string Ask(const std::string& request) {
        Answer answer;
        return Exchange(request, answer) ? answer.line : "";
    }
    // The document a report request answers, else "" with `error` set (a JSON string).
    std::string AskDocument(const std::string& request, std::string& error) {
        error = "\"The session's account process has ended\"";
        Answer answer;
        if (!Exchange(request, answer)) return "";
        static const std::regex why("\\{\"ok\":false,\"error\":(\".*\")\\}");
        std::smatch m;
        if (!answer.sized) {
            error = std::regex_match(answer.line, m, why) ? m[1].str() : "\"No answer\"";
            return "";
        }
        error.clear();
        return answer.document;
    }
    // The server no longer takes the sign-in: the user was disabled, given a new password or
    // had the tickets revoked.
    bool Withdrawn() {
        std::lock_guard<std::mutex> lock(mutex_);
        return withdrawn_;
    }
    // The input is closed under the lock, so no request is written after; the output only
    // once the reader has seen its end, so no read ever meets a reused descriptor.
    void End() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            child_.CloseInput();
            stopping_ = true;
        }
        child_.Reap(2000);
        if (reader_.joinable()) reader_.join();
        child_.CloseOutput();
    }

private:
    struct Answer {
        std::string line, document;
        bool sized = false;
    };

    // Sends one request and takes its answer; false when the process has ended or did not
    // answer within a minute (it is then killed: a late answer must not pair with the next
    // request).
    bool Exchange(const std::string& request, Answer& answer) {
        std::lock_guard<std::mutex> asking(askMutex_);
        std::unique_lock<std::mutex> lock(mutex_);
        answers_.clear();
        if (child_.in < 0 || ended_) return false;
        std::string text = request + "\n";
        if (write(child_.in, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            answered_.wait_for(lock, std::chrono::seconds(60), [&] { return ended_ || !answers_.empty(); }) &&
            !answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.clear();
            return true;
        }
        // Before End reaps it (End waits for the lock to begin), so the number is still its.
        child_.CloseInput();
        if (!stopping_ && !ended_ && child_.pid > 0) kill(child_.pid, SIGKILL);
        return false;
    }
    // Reads the answers (a report's document after its size line) and the word of a withdrawn
    // sign-in, until the process's output ends.
    void Read() {
        static const std::regex sized("\\{\"ok\":true,\"size\":(\\d{1,10})\\}");
        std::string line;
        while (child_.ReadLine(line, pending_, -1)) {
            if (line == "{\"type\":\"withdrawn\"}") {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    withdrawn_ = true;
                }
                if (onWithdrawn_) onWithdrawn_();
                continue;
            }
            Answer answer;
            answer.line = line;
            std::smatch m;
            if (std::regex_match(line, m, sized)) {
                answer.sized = true;
                if (!child_.ReadBytes(answer.document, std::stoul(m[1].str()), pending_, 60000)) break;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            answers_.push_back(std::move(answer));
            answered_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        answered_.notify_all();
    }

    std::mutex askMutex_;  // one request at a time
    std::mutex mutex_;
    std::condition_variable answered_;
    Child child_;
    std::string pending_;  // the reader's alone once it runs
    std::thread reader_;
    std::vector<Answer> answers_;
    std::function<void()> onWithdrawn_;
    bool ended_ = false, withdrawn_ = false, stopping_ = false;
};

// One signed-in browser session: its account process from the sign-in on, and the host
// process of its form once the user opens a program.
class Session {
public:
    Session(std::string user, std::string csrf) : user_(std::move(user)), csrf_(std::move(csrf)) { Touch(); }
    ~Session() { End(); }

    // `origin`: the person's address, which the session's processes name to the server when
    // they sign in, so that failures are counted where they come from.
    // `onWithdrawn`: see AccountHost::Start.
    void SignIn(const std::vector<std::string>& args, const std::string& password, const std::string& origin = "",
                std::function<void()> onWithdrawn = {}) {
        if (!origin.empty()) originEnv_ = {std::string(vel::net::kSignInOriginVariable) + "=" + origin};
        // Kept for the form's process, which signs in on its own when a program is opened:
        // the sign-in's ticket, or the password only when the server gave no ticket.
        std::string ticket = account_.Start(args, password, originEnv_, std::move(onWithdrawn));
        secretIsTicket_ = !ticket.empty();
        secret_ = secretIsTicket_ ? ticket : password;
    }
    // The form's process, started when there is none running; raises when it cannot start.
    std::shared_ptr<FormHost> Open(const std::vector<std::string>& args) {
        std::lock_guard<std::mutex> opening(openMutex_);
        auto running = Form();
        if (running && !running->Closed()) return running;
        std::string secret;
        std::vector<std::string> formArgs = args;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ended_) throw std::runtime_error("The session has ended");
            secret = secret_;
            if (secretIsTicket_) formArgs.push_back("--ticket-on-input");
        }
        auto form = std::make_shared<FormHost>();
        form->Start(formArgs, secret, originEnv_);
        std::fill(secret.begin(), secret.end(), '\0');
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (ended_) {  // signed out or expired meanwhile: the new process goes too
                lock.unlock();
                form->End();
                throw std::runtime_error("The session has ended");
            }
            form_ = form;
            opened_.notify_all();
        }
        // The closed form's process goes only now, so the page's event stream sees the new
        // one take its place rather than an end.
        if (running) running->End();
        return form;
    }
    std::shared_ptr<FormHost> Form() {
        std::lock_guard<std::mutex> lock(mutex_);
        return form_;
    }
    // Waits a while for a form to be opened (the event stream before the first program).
    std::shared_ptr<FormHost> WaitForm(std::chrono::seconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait_for(lock, wait, [&] { return form_ || ended_; });
        return form_;
    }
    std::string Ask(const std::string& request) { return account_.Ask(request); }
    std::string AskDocument(const std::string& request, std::string& error) { return account_.AskDocument(request, error); }
    // The server no longer takes the user's sign-in: the session is over.
    bool Withdrawn() { return account_.Withdrawn(); }
    bool Ended() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_;
    }
    void End() {
        std::shared_ptr<FormHost> form;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            std::fill(secret_.begin(), secret_.end(), '\0');
            secret_.clear();
            form = form_;
            opened_.notify_all();
        }
        if (form) form->End();
        account_.End();
    }

    const std::string& User() const { return user_; }
    const std::string& Csrf() const { return csrf_; }
    void Touch() { lastUse_.store(std::chrono::steady_clock::now().time_since_epoch().count()); }
    std::chrono::steady_clock::time_point LastUse() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastUse_.load()));
    }
    bool IdleLongerThan(std::chrono::steady_clock::duration limit) const {
        auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastUse_.load()));
        return std::chrono::steady_clock::now() - last > limit;
    }

private:
    std::string user_, csrf_, secret_;
    bool secretIsTicket_ = false;
    std::vector<std::string> originEnv_;  // set at sign-in, before the form's process exists
    AccountHost account_;
    std::mutex mutex_, openMutex_;
    std::condition_variable opened_;
    std::shared_ptr<FormHost> form_;
    bool ended_ = false;
    std::atomic<std::chrono::steady_clock::rep> lastUse_{0};
};

}  // namespace velhost::web
