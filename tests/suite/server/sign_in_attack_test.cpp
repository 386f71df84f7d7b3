// Anonymous clients against the server's door, on loopback, each from addresses of its own
// (127.0.0.2 and up) while the people it must not hurt come from 127.0.0.1: sockets that never
// sign in, guessed passwords, and user names built to cost memory.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "platform/net/wire.h"
#include "suite/server/auth.h"
#include "suite/server/server_store.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/loopback_peer.h"

using vel::Variant;
namespace net = vel::net;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

std::string CallFrame(uint32_t seq, const char* name, std::vector<Variant> args) {
    net::Message m;
    m.kind = net::MessageKind::Call;
    m.seq = seq;
    m.name = name;
    m.args = std::move(args);
    return net::EncodeFrame(m);
}

// A raw client whose connection comes from `source` (any address of 127.0.0.0/8).
struct Stranger : veltest::LoopbackPeer {
    using LoopbackPeer::LoopbackPeer;
    // The next reply, or nothing when the connection ended or none came within ms.
    std::optional<net::Message> Reply(int ms) {
        pollfd p{Fd(), POLLIN, 0};
        if (Fd() < 0 || poll(&p, 1, ms) <= 0) return std::nullopt;
        std::string payload;
        if (net::ReadFrame(Fd(), payload) != net::FrameStatus::Ok) return std::nullopt;
        return net::DecodePayload(payload);
    }
    std::optional<net::Message> SignIn(const std::string& user, const std::string& secret, const char* kind) {
        Send(CallFrame(1, net::kSignInCall, {Variant(user), Variant(secret), Variant(kind)}));
        return Reply(10000);
    }
};

// How long a signed-in user's call takes, and a new sign-in from 127.0.0.1 with its first call.
struct Timings {
    milliseconds call{0};
    milliseconds signIn{0};
    std::string error;
};

// The new sign-in presents the process's ticket, so what it measures is the door, not the
// password check's share of a busy machine.
Timings Measure(Variant& signedIn, int port) {
    Timings t;
    auto start = Clock::now();
    try {
        if (signedIn.Call("SQLType").ToString() != "1") t.error = "wrong answer";
    } catch (const std::exception& e) {
        t.error = e.what();
    }
    t.call = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    start = Clock::now();
    try {
        net::TSocketConnection fresh;
        ConnectTo(fresh, port);
        if (fresh.AppServer().Call("SQLType").ToString() != "1") t.error = "wrong answer";
    } catch (const std::exception& e) {
        t.error = e.what();
    }
    t.signIn = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    return t;
}

class SignInAttack : public ::testing::Test {
protected:
    void TearDown() override { net::ClearServerCredential(); }
};

}  // namespace

// Hundreds of sockets from one address that never sign in but keep sending calls that are
// refused: they get a small share, each is closed at its sign-in deadline whatever it sends,
// and neither a signed-in user nor a new sign-in from elsewhere waits for them.
TEST_F(SignInAttack, SocketsThatNeverSignInHoldNoOnesPlace) {
    ServerProcess server(":memory:", {"--sign-in-timeout", "1.5", "--max-connections", "8"});
    net::SetServerCredential("DS", "demo");
    net::TSocketConnection ds;
    ConnectTo(ds, server.Port());
    Variant dsServer = ds.AppServer();

    std::vector<std::unique_ptr<Stranger>> strangers;
    for (int i = 0; i < 300; ++i) strangers.push_back(std::make_unique<Stranger>(veltest::LoopbackSource(2 + i % 2), server.Port()));
    std::atomic<bool> stop{false};
    std::thread nagging([&] {
        // A refused call from each every 200 ms: activity that must not count before sign-in.
        while (!stop) {
            for (auto& s : strangers) s->Send(CallFrame(2, "SQLType", {}));
            std::this_thread::sleep_for(milliseconds(200));
        }
    });
    std::this_thread::sleep_for(milliseconds(300));
    Timings during = Measure(dsServer, server.Port());
    stop = true;
    nagging.join();
    EXPECT_EQ(during.error, "");
    EXPECT_LT(during.call, milliseconds(1000)) << "a signed-in user's call waited";
    EXPECT_LT(during.signIn, milliseconds(1000)) << "a sign-in from another address waited";

    // Every stranger is gone by its deadline: most at once (beyond the share per address), the
    // rest 1.5 s after they came, however busy they kept.
    int closed = 0;
    for (auto& s : strangers) closed += s->ClosedWithin(2500) ? 1 : 0;
    EXPECT_EQ(closed, 300);

    // The signed-in share is its own: a full house of signed-in users refuses a ninth one only.
    std::vector<std::unique_ptr<net::TSocketConnection>> house;
    for (int i = 0; i < 7; ++i) {
        house.push_back(std::make_unique<net::TSocketConnection>());
        ConnectTo(*house.back(), server.Port());
    }
    net::TSocketConnection ninth;
    ninth.Address = "127.0.0.1";
    ninth.Port = server.Port();
    ninth.ServerName = "ReportCounterS.dmReportCounter";
    ninth.TimeoutMs = 1000;  // it tries again for as long as this, then gives up
    try {
        ninth.Connect();
        ADD_FAILURE() << "a ninth signed-in connection was taken";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(net::kServerBusy), std::string::npos) << e.what();
    }
    EXPECT_EQ(dsServer.Call("SQLType").ToString(), "1");
}

// Guessing is slow for the guesser: its connection waits longer after each failure and is closed
// after five; its address is then refused for that user without a check. The user guessed at
// signs in from elsewhere at once, and an address spraying unknown names is refused as a whole.
TEST_F(SignInAttack, GuessedPasswordsCostTheGuesserAndNotTheUser) {
    // A long sign-in deadline, so that what closes the guesser is its failures.
    ServerProcess server(":memory:", {"--sign-in-timeout", "60"});
    Stranger guesser(veltest::LoopbackSource(2), server.Port());
    std::vector<milliseconds> waits;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        auto r = guesser.SignIn("DS", "guess" + std::to_string(i), "password");
        waits.push_back(std::chrono::duration_cast<milliseconds>(Clock::now() - start));
        ASSERT_TRUE(r) << "try " << i;
        EXPECT_NE(r->error.find("Sign-in refused"), std::string::npos) << r->error;
    }
    EXPECT_GE(waits[4], waits[0] + milliseconds(900)) << "later failures did not wait longer";
    EXPECT_TRUE(guesser.ClosedWithin(2000)) << "the connection stays open after five failures";

    // The right password from the guesser's address is now refused unchecked...
    Stranger again(veltest::LoopbackSource(2), server.Port());
    auto locked = again.SignIn("DS", "demo", "password");
    ASSERT_TRUE(locked);
    EXPECT_NE(locked->error.find("too many failed sign-ins"), std::string::npos) << locked->error;
    // ...while DS from 127.0.0.1 is let in at once.
    auto start = Clock::now();
    net::SetServerCredential("DS", "demo");
    net::TSocketConnection ds;
    ConnectTo(ds, server.Port());
    EXPECT_EQ(ds.AppServer().Call("SQLType").ToString(), "1");
    // A password check alone takes a good part of a second on a busy two-core machine; before,
    // the guesses held the user's own tries for 8 to 10 s.
    EXPECT_LT(Clock::now() - start, milliseconds(2000));

    // Unknown names sprayed from one address, four connections at a time: after twenty failures
    // the address is refused whatever name it sends, and others sign in undisturbed.
    std::atomic<int> refusedUnchecked{0};
    std::vector<std::thread> sprayers;
    for (int k = 0; k < 4; ++k)
        sprayers.emplace_back([&, k] {
            for (int round = 0; round < 2; ++round) {
                Stranger s(veltest::LoopbackSource(3), server.Port());
                for (int i = 0; i < 5; ++i) {
                    auto r = s.SignIn("NOBODY" + std::to_string(k * 100 + round * 10 + i), "x", "password");
                    if (r && r->error.find("from this address") != std::string::npos) ++refusedUnchecked;
                }
            }
        });
    start = Clock::now();
    net::SetServerCredential("ADMIN", "admin");
    net::TSocketConnection admin;
    ConnectTo(admin, server.Port());
    EXPECT_LT(Clock::now() - start, milliseconds(2000)) << "a sign-in waited for the sprayers";
    for (auto& t : sprayers) t.join();
    EXPECT_GE(refusedUnchecked.load(), 10);
}

// User names as long as a frame allows, sent as tickets (no hashing to slow them) from many
// addresses: nothing is recorded under a name longer than a user code can be, and the server's
// size stays put. The table behind it stays bounded however many names are sprayed.
TEST_F(SignInAttack, SprayedUserNamesCostNoMemory) {
    ServerProcess server(":memory:");
    net::SetServerCredential("DS", "demo");
    net::TSocketConnection ds;
    ConnectTo(ds, server.Port());
    Variant dsServer = ds.AppServer();
    dsServer.Call("SQLType");
    const long before = veltest::ResidentKb(server.Pid());

    std::vector<std::thread> sprayers;
    for (int a = 0; a < 8; ++a)
        sprayers.emplace_back([&, a] {
            for (int c = 0; c < 4; ++c) {
                Stranger s(veltest::LoopbackSource(10 + a), server.Port());
                for (int i = 0; i < 5; ++i) s.SignIn(std::string(60000, static_cast<char>('A' + (a * 20 + c * 5 + i) % 26)) + std::to_string(i), "t", "ticket");
            }
        });
    auto start = Clock::now();
    EXPECT_EQ(dsServer.Call("SQLType").ToString(), "1");
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    for (auto& t : sprayers) t.join();
    const long growth = veltest::ResidentKb(server.Pid()) - before;
#if !defined(__SANITIZE_ADDRESS__)
    // (A sanitized server keeps freed memory in quarantine, so its size says nothing here.)
    EXPECT_LT(growth, 16 * 1024) << "the server grew by " << growth << " kB";
#endif

    // The gate itself: names from ten times as many places as it remembers.
    auto store = std::make_shared<velserver::ServerStore>(":memory:");
    velserver::SignInLimits limits;
    limits.maxTracked = 500;
    velserver::SignInGate gate(store, limits);
    for (int i = 0; i < 5000; ++i) {
        std::string ticket;
        EXPECT_THROW(gate.SignIn("U" + std::to_string(i) + std::string(100, 'x'), "t", "ticket",
                                 "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                                     std::to_string(i % 256),
                                 ticket),
                     vel::Exception);
    }
    EXPECT_EQ(gate.TrackedNames(), 500u);
    EXPECT_EQ(gate.TrackedAddresses(), 500u);
    // A name longer than a user code is refused before anything is recorded under it.
    velserver::SignInGate fresh(store, limits);
    std::string ticket;
    EXPECT_THROW(fresh.SignIn(std::string(200, 'L'), "t", "ticket", "10.9.9.9", ticket), vel::Exception);
    EXPECT_EQ(fresh.TrackedNames(), 0u);
    EXPECT_EQ(fresh.TrackedAddresses(), 1u);
}
