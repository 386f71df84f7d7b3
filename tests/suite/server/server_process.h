#pragma once
// A real velserver started as a child process for a test: listens on 127.0.0.1 with a port
// of its own choosing, which its first line of output names.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"

extern char** environ;

class ServerProcess {
public:
    // `webSite`: the server's configuration turns the web report site on, and the line naming
    // its address is read as well. `program`: another velserver than the build's.
    explicit ServerProcess(const std::string& db, std::vector<std::string> extra = {}, bool webSite = false,
                           const std::string& program = "") {
        std::vector<std::string> args = {program.empty() ? std::string(VEL_BIN_DIR) + "/velserver" : program, "--port", "0",
                                         "--db", db};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) throw vel::Exception("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) throw vel::Exception("cannot start " + args[0]);
        auto readLine = [&] {
            std::string line;
            char c;
            while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
            return line;
        };
        std::string line = readLine();
        if (webSite) siteLine_ = readLine();
        close(out[0]);
        size_t colon = line.rfind(':');
        if (line.rfind("velserver listening on ", 0) != 0 || colon == std::string::npos)
            throw vel::Exception("velserver did not start: " + line);
        port_ = std::stoi(line.substr(colon + 1));
    }
    ~ServerProcess() { Stop(); }

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // The web report site's second line, its address ("http://127.0.0.1:PORT") and port; empty
    // and 0 when the site did not start.
    const std::string& SiteLine() const { return siteLine_; }
    std::string Site() const {
        static const std::string start = "velserver web report site on ";
        return siteLine_.rfind(start, 0) == 0 ? siteLine_.substr(start.size()) : "";
    }
    int SitePort() const {
        size_t colon = Site().rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(Site().c_str() + colon + 1);
    }
    // Ends the server at once, as a crash or power cut would.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Sends SIGTERM and waits; answers the exit status (-1 when already stopped).
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string siteLine_;
};

// A directory for a test's database files, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/velserver_test_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }
};

// Connects to the report-counter object of a server on this machine, signed in as the demo
// company's administrator unless the test signed in otherwise.
inline void ConnectTo(vel::net::TSocketConnection& con, int port) {
    if (!vel::net::HasServerCredential()) vel::net::SetServerCredential("ADMIN", "admin");
    con.Address = "127.0.0.1";
    con.Port = port;
    con.ServerName = "ReportCounterS.dmReportCounter";
    con.TimeoutMs = 30000;
    con.Connect();
}
