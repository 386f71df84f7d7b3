/*
 * Starts the gateway as a child process and learns its port from the first line it writes to
 * stdout; the destructor ends it with SIGTERM, escalating to SIGKILL. A Port() of 0 means it did
 * not start or announce itself. ChildPids scans /proc for a process's live children, optionally
 * only those with a given argument, to count session and server processes. ResourceBounds pulls a
 * control's bounds from the form's source text.
 */
#pragma once
// `velhost web --local` started by a test on a free port, with a private database and
// temporary directory; stopped with SIGTERM as an operator would.
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// Declared because the gateway's environment is built from the test's own and passed to
// posix_spawn explicitly.
extern char** environ;

namespace veltest {

// The live processes `parent` started whose arguments hold one of `words` as a whole
// argument (every one of them when `words` is empty).
inline std::vector<pid_t> ChildPids(pid_t parent, const std::vector<std::string>& words = {}) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state letter and parent pid follow the last ')' after one space, so a command name
        // holding ')' or spaces cannot shift them.
        size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // Zombies are skipped, so an exited but unreaped child no longer counts.
        if (ppid != parent || state == 'Z') continue;
        std::ifstream cmd("/proc/" + std::string(e->d_name) + "/cmdline");
        std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        bool named = words.empty();
        // cmdline ends each argument with NUL, so word plus NUL matches an argument ending in
        // word, not one merely containing it.
        for (const std::string& word : words) named = named || args.find(word + '\0') != std::string::npos;
        if (named) found.push_back(pid);
    }
    if (proc) closedir(proc);
    return found;
}


class Gateway {
public:
    // `extraEnv`: NAME=VALUE entries the gateway runs with besides the test's own; `mode`:
    // its server options.
    explicit Gateway(const veltest::TempDir& dir, const std::vector<std::string>& extraEnv = {},
                     const std::vector<std::string>& mode = {"--local"}) {
        std::vector<std::string> args = {std::string(VEL_BIN_DIR) + "/velhost", "web", "--listen", "127.0.0.1:0"};
        args.insert(args.end(), mode.begin(), mode.end());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            // The test's own database, registry and temp settings are dropped so the gateway uses
            // `dir`; extraEnv comes after them.
            if (entry.rfind("VEL_REGISTRY=", 0) == 0 || entry.rfind("VEL_SERVER_DB=", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("VEL_SERVER_DB=" + dir.File("server.db"));
        env.push_back("TMPDIR=" + dir.Path());
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end must close, or the read below would never see end of file if the
        // gateway exited before a newline.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        size_t colon = line.rfind(':');
        if (line.rfind("velhost web listening on ", 0) == 0 && colon != std::string::npos) port_ = std::stoi(line.substr(colon + 1));
    }
    ~Gateway() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        // Up to 200 polls 50 ms apart, about ten seconds, for a clean exit before SIGKILL and a
        // blocking reap.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return;
            usleep(50000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Left, Top, Width and Height of `name` as the QMLK07 form resource gives them; empty when the
// resource declares no such control with all four.
inline std::vector<std::string> ResourceBounds(const std::string& name) {
    std::ifstream in(std::string(VEL_SOURCE_DIR) + "/forms/programs/frm_qmlk07.cpp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.find("object " + name + ":");
    if (at == std::string::npos) return {};
    // The block runs from the object's header to the first four-space-indented end line, or to the
    // text's end.
    std::string block = text.substr(at, text.find("\n    end", at) - at);
    std::vector<std::string> out;
    for (const char* prop : {"Left", "Top", "Width", "Height"}) {
        std::smatch m;
        // A line such as "  Left = -8" gives "-8"; any of the four missing empties the result.
        if (!std::regex_search(block, m, std::regex(std::string("\\n\\s*") + prop + " = (-?\\d+)"))) return {};
        out.push_back(m[1].str());
    }
    return out;
}

}  // namespace veltest
