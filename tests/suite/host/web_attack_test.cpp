// The work center against clients that hold on to it, on loopback, the attackers from addresses
// of their own (127.0.0.2 and up): silent and trickling sockets, bodies too large to keep, many
// open pages, and one user signing in again and again. While they do, a signed-in person's
// page and calls answer within a second.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using veltest::web::Browser;

// A connection to the gateway from `source`, which the test keeps open and feeds by hand.
struct Socket : veltest::LoopbackPeer {
    using LoopbackPeer::LoopbackPeer;
    // The status line of the answer, when one comes within ms.
    std::string StatusLine(int ms) {
        pollfd p{Fd(), POLLIN, 0};
        if (Fd() < 0 || poll(&p, 1, ms) <= 0) return "";
        char buf[4096];
        ssize_t n = recv(Fd(), buf, sizeof buf, 0);
        std::string got = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
        return got.substr(0, got.find("\r\n"));
    }
};

Browser At(int port) {
    Browser b;
    b.port = port;
    return b;
}

// How long a signed-in person's page and a call of theirs take.
milliseconds PersonsTurn(const Browser& person, std::string& error) {
    auto start = Clock::now();
    if (veltest::web::Http(person.port, "GET", "/").status != 200) error += "page; ";
    if (person.Get("/api/session").status != 200) error += "session; ";
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// An event stream held open by `browser` from `source`: the page's view of a session.
std::unique_ptr<Socket> OpenStream(const Browser& browser, const std::string& source) {
    auto s = std::make_unique<Socket>(source, browser.port);
    s->Send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + browser.cookie + "\r\n\r\n");
    return s;
}

}  // namespace

// Sockets that say nothing, and sockets that trickle one header line a second: each is ended
// at the request deadline (2 s here), and meanwhile the person's page answers at once.
TEST(WebCenterAttack, SilentAndTricklingSocketsAreEndedAndHoldNoOneUp) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir, {"VEL_WEB_REQUEST_SECONDS=2"});
    ASSERT_GT(gateway.Port(), 0);
    Browser ds = At(gateway.Port());
    ASSERT_TRUE(ds.SignIn("DS", "demo"));

    std::vector<std::unique_ptr<Socket>> silent, trickling;
    for (int i = 0; i < 64; ++i) silent.push_back(std::make_unique<Socket>(veltest::LoopbackSource(2 + i % 4), gateway.Port()));
    for (int i = 0; i < 16; ++i) {
        trickling.push_back(std::make_unique<Socket>(veltest::LoopbackSource(6 + i % 2), gateway.Port()));
        trickling.back()->Send("GET / HTTP/1.1\r\n");
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (int line = 0; !stop; ++line) {
            for (auto& t : trickling) t->Send("X-Line-" + std::to_string(line) + ": a\r\n");
            std::this_thread::sleep_for(milliseconds(1000));
        }
    });
    std::this_thread::sleep_for(milliseconds(300));
    std::string error;
    milliseconds took = PersonsTurn(ds, error);
    EXPECT_EQ(error, "");
    EXPECT_LT(took, milliseconds(1000)) << "the person waited for the sockets";

    int ended = 0;
    for (auto& s : silent) ended += s->ClosedWithin(4000) ? 1 : 0;
    for (auto& t : trickling) ended += t->ClosedWithin(4000) ? 1 : 0;
    stop = true;
    trickle.join();
    EXPECT_EQ(ended, 80) << "sockets outlived the request deadline";
}

// A body declared as 1 GiB is refused by its length and never kept: the gateway stays its size
// while 64 MiB of it arrive, and the connection ends.
TEST(WebCenterAttack, AHugeBodyIsRefusedBeforeItIsRead) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir, {"VEL_WEB_REQUEST_SECONDS=5"});
    ASSERT_GT(gateway.Port(), 0);
    Browser ds = At(gateway.Port());
    ASSERT_TRUE(ds.SignIn("DS", "demo"));
    const long before = veltest::ResidentKb(gateway.Pid());
    Socket big(veltest::LoopbackSource(2), gateway.Port());
    big.Send("POST /api/input HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + ds.cookie + "\r\nX-CSRF-Token: " + ds.csrf +
             "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 1073741824\r\n\r\n");
    const std::string chunk(1 << 20, 'a');
    auto start = Clock::now();
    int sent = 0;
    while (sent < 64 && big.Send(chunk)) ++sent;
    const long growth = veltest::ResidentKb(gateway.Pid()) - before;
    EXPECT_LT(growth, 16 * 1024) << "the gateway grew by " << growth << " kB";
    EXPECT_TRUE(big.ClosedWithin(8000)) << sent << " MiB sent in "
                                        << std::chrono::duration_cast<milliseconds>(Clock::now() - start).count() << " ms";
    std::string error;
    EXPECT_LT(PersonsTurn(ds, error), milliseconds(1000));
    EXPECT_EQ(error, "");
}

// Ten sessions with two open pages each hold twenty event streams, more than the library's
// own pool had workers; a third page of one session is turned away; the person's page and a new
// sign-in still go through.
TEST(WebCenterAttack, OpenPagesDoNotTakeTheWorkersOthersNeed) {
    veltest::TempDir dir;
    for (int u = 1; u <= 3; ++u) {
        int rc = 0;
        std::string out = veltest::ShellOutput("VEL_PASSWORD=pw " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velctl") +
                                                   " user add U" + std::to_string(u) + " --db " +
                                                   veltest::ShellQuote(dir.File("server.db")) + " 2>&1",
                                               &rc);
        ASSERT_EQ(rc, 0) << out;
    }
    // A short request deadline: a stream, once asked for, is the handler's however long it runs.
    veltest::Gateway gateway(dir, {"VEL_WEB_REQUEST_SECONDS=2"});
    ASSERT_GT(gateway.Port(), 0);
    Browser ds = At(gateway.Port());
    ASSERT_TRUE(ds.SignIn("DS", "demo"));
    const auto opened = Clock::now();

    std::vector<Browser> sessions;
    std::vector<std::unique_ptr<Socket>> streams;
    for (int i = 0; i < 10; ++i) {
        Browser b = At(gateway.Port());
        ASSERT_TRUE(b.SignIn("U" + std::to_string(1 + i % 3), "pw")) << i;
        for (int page = 0; page < 2; ++page) streams.push_back(OpenStream(b, veltest::LoopbackSource(2 + i)));
        sessions.push_back(b);
    }
    for (auto& s : streams) EXPECT_EQ(s->StatusLine(5000), "HTTP/1.1 200 OK");
    auto third = OpenStream(sessions[0], veltest::LoopbackSource(2));
    EXPECT_EQ(third->StatusLine(5000), "HTTP/1.1 429 Too Many Requests");

    std::string error;
    EXPECT_LT(PersonsTurn(ds, error), milliseconds(1000));
    EXPECT_EQ(error, "");
    auto start = Clock::now();
    Browser admin = At(gateway.Port());
    EXPECT_TRUE(admin.SignIn("ADMIN", "admin"));
    // A sign-in starts a process and checks a password: seconds on a busy machine, not the
    // minutes of a queue behind the streams.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    std::this_thread::sleep_until(opened + std::chrono::seconds(3));
    for (size_t i = 0; i < streams.size(); i += 5) EXPECT_FALSE(streams[i]->ClosedWithin(300)) << "stream " << i << " was cut";
}

// One user signing in again and again keeps four sessions: each new one ends that user's least
// recently used, and other users still sign in.
TEST(WebCenterAttack, OneUsersSignInsEndTheirOwnOldestSessions) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0);
    std::vector<Browser> ds;
    for (int i = 0; i < 6; ++i) {
        ds.push_back(At(gateway.Port()));
        ASSERT_TRUE(ds.back().SignIn("DS", "demo")) << i;
        if (i == 2) {
            EXPECT_EQ(ds[0].Get("/api/session").status, 200);  // the first is used: the second is oldest now
        }
    }
    EXPECT_EQ(ds[1].Get("/api/session").status, 401);
    EXPECT_EQ(ds[2].Get("/api/session").status, 401);
    for (int i : {0, 3, 4, 5}) EXPECT_EQ(ds[i].Get("/api/session").status, 200) << i;
    Browser admin = At(gateway.Port());
    EXPECT_TRUE(admin.SignIn("ADMIN", "admin"));
}

// Wrong passwords for DS from one address: the gateway turns that address away after ten, the
// server counts them against that address and not against the gateway's, and DS, signing in
// from elsewhere, is let in.
TEST(WebCenterAttack, AGuesserIsTurnedAwayAtItsAddressAndThePersonSignsIn) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0);
    auto guess = [&](const std::string& password) {
        Socket s(veltest::LoopbackSource(2), gateway.Port());
        const std::string body = "user=DS&password=" + password;
        s.Send("POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Requested-With: velweb\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
        return s.StatusLine(30000);
    };
    int refused = 0, turnedAway = 0;
    for (int i = 0; i < 12; ++i) {
        std::string status = guess("guess" + std::to_string(i));
        refused += status == "HTTP/1.1 403 Forbidden" ? 1 : 0;
        turnedAway += status == "HTTP/1.1 429 Too Many Requests" ? 1 : 0;
    }
    EXPECT_EQ(refused, 10);
    EXPECT_EQ(turnedAway, 2);
    EXPECT_EQ(guess("demo"), "HTTP/1.1 429 Too Many Requests") << "the right password is not tried from there";
    Browser ds = At(gateway.Port());
    EXPECT_TRUE(ds.SignIn("DS", "demo")) << "DS is locked out by the guesses";
}
