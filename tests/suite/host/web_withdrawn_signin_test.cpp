// A user's work-center sessions end within a second of the administrator withdrawing the user's
// sign-in (disabling the user, a new password, revoking the tickets): the requests answer signed
// out, the page's event stream ends and the session's processes stop, while another user's
// session goes on.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using veltest::web::Browser;

// How soon after the administrator's command the user's sessions are over.
constexpr milliseconds kWithin(1000);

std::string Velctl(const std::string& arguments, const veltest::TempDir& dir, int& rc, const std::string& password = "") {
    std::string env = password.empty() ? "" : "VEL_PASSWORD=" + password + " ";
    return veltest::ShellOutput(env + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velctl") + " " + arguments +
                                    " --db " + veltest::ShellQuote(dir.File("server.db")) + " 2>&1",
                                &rc);
}

// A page's event stream, asked for on a connection of its own that ends with the stream.
class EventStream {
public:
    explicit EventStream(const Browser& b) : fd_(veltest::web::Connect(b.port)) {
        veltest::web::SendAll(fd_, "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: " +
                                       b.cookie + "\r\n\r\n");
    }
    ~EventStream() {
        if (fd_ >= 0) close(fd_);
    }
    // Reads what has come by `deadline`; true once the gateway has ended the stream.
    bool EndedBy(Clock::time_point deadline) {
        while (!closed_ && fd_ >= 0) {
            auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::max<long>(left, 0))) <= 0) break;
            char buf[4096];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) closed_ = true;
            else got_.append(buf, static_cast<size_t>(n));
        }
        return closed_;
    }
    const std::string& Got() const { return got_; }

private:
    int fd_;
    std::string got_;
    bool closed_ = false;
};

struct Withdrawal {
    const char* name;
    const char* command;   // velctl's arguments
    const char* password;  // VEL_PASSWORD for it
};

void PrintTo(const Withdrawal& w, std::ostream* out) { *out << w.name; }

class WebCenterSignInWithdrawn : public testing::TestWithParam<Withdrawal> {};

}  // namespace

TEST_P(WebCenterSignInWithdrawn, EndsThatUsersSessionsWithinASecondAndNoOneElses) {
    const Withdrawal& w = GetParam();
    veltest::TempDir dir;
    for (const char* user : {"U1", "U2"}) {
        int rc = 0;
        std::string out = Velctl(std::string("user add ") + user, dir, rc, "pw");
        ASSERT_EQ(rc, 0) << out;
    }
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0);
    Browser u1, u2;
    u1.port = u2.port = gateway.Port();
    ASSERT_TRUE(u1.SignIn("U1", "pw"));
    ASSERT_TRUE(u2.SignIn("U2", "pw"));
    // U2 has the form open too: the session's two processes, each with its own server connection.
    ASSERT_NE(u2.FormState(), "");
    ASSERT_EQ(u2.Get("/api/jobs").status, 200);
    const auto u2Processes = veltest::ChildPids(gateway.Pid(), {"U2"});
    ASSERT_EQ(u2Processes.size(), 2u);
    EventStream u1Stream(u1), u2Stream(u2);

    int rc = 0;
    std::string out = Velctl(w.command, dir, rc, w.password);
    ASSERT_EQ(rc, 0) << out;
    const auto withdrawn = Clock::now();

    // Bounded, so a gateway that never ends the session fails here instead of hanging.
    const auto giveUp = withdrawn + std::chrono::seconds(10);
    while (u2.Get("/api/jobs").status != 401 && Clock::now() < giveUp) std::this_thread::sleep_for(milliseconds(50));
    const auto signedOut = Clock::now();
    RecordProperty("signedOutMs", static_cast<int>(std::chrono::duration_cast<milliseconds>(signedOut - withdrawn).count()));
    EXPECT_LE(std::chrono::duration_cast<milliseconds>(signedOut - withdrawn).count(), kWithin.count())
        << "U2's requests still answered after the withdrawal";
    EXPECT_TRUE(u2Stream.EndedBy(withdrawn + kWithin)) << "U2's event stream is still open: " << u2Stream.Got();
    EXPECT_NE(u2Stream.Got().find("event: end"), std::string::npos) << u2Stream.Got();
    for (const char* path : {"/api/session", "/api/state", "/api/programs"}) EXPECT_EQ(u2.Get(path).status, 401) << path;
    EXPECT_EQ(u2.Post("/api/input", "op=click&name=btnOk").status, 401);
    for (pid_t pid : u2Processes) {
        while (kill(pid, 0) == 0 && Clock::now() < giveUp) std::this_thread::sleep_for(milliseconds(20));
        EXPECT_NE(kill(pid, 0), 0) << "U2's process " << pid << " still runs";
    }

    // U1's stream is as it was while U2's ended, and U1's page answers.
    EXPECT_FALSE(u1Stream.EndedBy(Clock::now())) << u1Stream.Got();
    EXPECT_EQ(u1Stream.Got().find("event: end"), std::string::npos) << u1Stream.Got();
    EXPECT_EQ(u1.Get("/api/session").status, 200);
    EXPECT_EQ(u1.Get("/api/jobs").status, 200);
    EXPECT_NE(u1.FormState(), "");

    // Only revoking the tickets leaves U2's password standing for a new sign-in.
    Browser again;
    again.port = gateway.Port();
    EXPECT_EQ(again.SignIn("U2", "pw"), std::string(w.name) == "revoke");
}

INSTANTIATE_TEST_SUITE_P(Withdrawals, WebCenterSignInWithdrawn,
                         testing::Values(Withdrawal{"disable", "user disable U2", ""},
                                         Withdrawal{"password", "user passwd U2", "changed"},
                                         Withdrawal{"revoke", "ticket revoke U2", ""}),
                         [](const testing::TestParamInfo<Withdrawal>& info) { return std::string(info.param.name); });
