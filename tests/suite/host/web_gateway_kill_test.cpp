// A gateway killed outright leaves nothing behind: its private velserver and every session's
// processes end with it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads the process's /proc stat line and looks past the last ')', since the command name in
// parentheses may hold spaces or parentheses. A zombie ('Z') counts as ended, and an unreadable
// stat file gives an empty line and so false.
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close != std::string::npos && line[close + 2] != 'Z';
}

TEST(WebGatewayKilled, ItsPrivateServerAndSessionsEndWithIt) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    veltest::web::Browser b{gateway.Port(), "", ""};
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    ASSERT_FALSE(b.FormState().empty());
    // Taken before the kill: once the gateway is gone its children are reparented, so
    // ChildPids(gateway.Pid()) would no longer find them.
    const std::vector<pid_t> children = veltest::ChildPids(gateway.Pid());
    ASSERT_GE(children.size(), 3u) << "the private velserver, the account and the form's process";

    kill(gateway.Pid(), SIGKILL);
    std::vector<pid_t> left;
    for (int i = 0; i < 100; ++i) {
        left.clear();
        for (pid_t pid : children)
            if (Alive(pid)) left.push_back(pid);
        if (left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(left.empty()) << left.size() << " of " << children.size() << " processes outlived the gateway";
}

}  // namespace
