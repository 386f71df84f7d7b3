// The server attacked as an outsider would, on loopback: sockets that idle or stall inside a
// frame, frames built to cost memory, garbage beside well-behaved clients, descriptors running
// out, and kill -9 while jobs and schemes are being written.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/client_dataset.h"
#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "platform/net/wire.h"
#include "platform/text/codepage.h"
#include "suite/server/job_params.h"
#include "suite/server/job_runner.h"
#include "suite/server/report_counter.h"
#include "suite/server/server_config.h"
#include "suite/server/server_store.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/temp_dir.h"

using vel::Variant;
namespace net = vel::net;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kClass = "ReportCounterS.dmReportCounter";

// A /proc/PID/status figure in kB (VmRSS, VmHWM).
long StatusKb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// User plus system CPU time of a process, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

std::string Frame(const std::string& payload) {
    uint32_t n = static_cast<uint32_t>(payload.size());
    std::string f{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return f + payload;
}

std::string OpenFrame() {
    net::Message m;
    m.kind = net::MessageKind::Open;
    m.name = kClass;
    return net::EncodeFrame(m);
}

std::string CallFrame(uint32_t seq, const char* name, std::vector<Variant> args) {
    net::Message m;
    m.kind = net::MessageKind::Call;
    m.seq = seq;
    m.name = name;
    m.args = std::move(args);
    return net::EncodeFrame(m);
}

// A call to SQLType whose argument list is n nils: one byte each on the wire.
std::string NilFrame(size_t payloadBytes) {
    std::string head = "\x95\x01\x01\xa7SQLType";
    head += '\0';
    size_t n = payloadBytes - head.size() - 5;
    head += "\xdd";
    head += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return Frame(head + std::string(n, '\xc0'));
}

// A raw TCP client for bytes the real client never sends.
struct RawClient {
    net::Socket socket;
    explicit RawClient(int port) : socket(net::ConnectTcp("127.0.0.1", port, 0)) {}
    bool Send(const std::string& bytes) { return net::SendAll(socket.Fd(), bytes.data(), bytes.size()); }
    // The next reply, or nothing when the server closed the connection or none came within ms.
    std::optional<net::Message> Reply(int ms) {
        pollfd p{socket.Fd(), POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return std::nullopt;
        std::string payload;
        if (net::ReadFrame(socket.Fd(), payload) != net::FrameStatus::Ok) return std::nullopt;
        return net::DecodePayload(payload);
    }
    // Waits until the server ends the connection (an error reply first is fine): true when
    // it did within ms.
    bool ClosedWithin(int ms) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        char buf[4096];
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0) return false;
            pollfd p{socket.Fd(), POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return false;
            ssize_t n = recv(socket.Fd(), buf, sizeof buf, 0);
            if (n <= 0) return true;
        }
    }
};

// Signed in as the demo administrator (a SignIn call before anything else), with the server
// object opened.
std::unique_ptr<RawClient> OpenedClient(int port) {
    auto c = std::make_unique<RawClient>(port);
    c->Send(CallFrame(0, net::kSignInCall, {Variant("ADMIN"), Variant("admin"), Variant("password")}));
    auto signedIn = c->Reply(20000);
    EXPECT_TRUE(signedIn && signedIn->ok) << "sign in";
    c->Send(OpenFrame());
    auto r = c->Reply(5000);
    EXPECT_TRUE(r && r->ok) << "open";
    return c;
}

}  // namespace

// Each slow or costly way to hold a connection, and the limit that ends it. The server runs
// with 1 s deadlines; memory is the server's own peak (VmHWM) or size (VmRSS).
TEST(ServerAttack, SlowAndCostlyConnectionsEndAtTheirLimits) {
    ServerProcess server(":memory:", {"--idle-timeout", "1", "--frame-timeout", "1"});
    const pid_t pid = server.Pid();
    struct Case {
        const char* what;
        std::string bytes;    // sent after opening the object
        bool answered;        // a reply with seq 1 comes back
        long maxGrowthKb;     // of VmHWM over the whole case
        int closedWithinMs;   // 0: stays open
    };
    const Case cases[] = {
        {"idle after open", "", false, 4096, 3000},
        {"prefix only, declaring 16 MiB", std::string("\x00\xff\xff\xff", 4), false, 4096, 3000},
        {"half a frame", CallFrame(1, "SQLType", {}).substr(0, 9), false, 4096, 3000},
        {"1 MiB of nils", NilFrame(1 << 20), true, 40 * 1024, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = OpenedClient(server.Port());
        long before = StatusKb(pid, "VmHWM");
        auto start = Clock::now();
        if (!c.bytes.empty()) {
            ASSERT_TRUE(client->Send(c.bytes));
        }
        if (c.answered) {
            auto r = client->Reply(20000);
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->ok) << r->error;
            EXPECT_EQ(r->seq, 1u);
            EXPECT_TRUE(r->changed.empty()) << "nothing written back";
        } else {
            EXPECT_TRUE(client->ClosedWithin(c.closedWithinMs)) << "still held";
            EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900)) << "not before its limit";
        }
        long growth = StatusKb(pid, "VmHWM") - before;
        EXPECT_LE(growth, c.maxGrowthKb) << "peak grew by " << growth << " kB";
        std::printf("[ attack   ] %s: server peak grew by %ld kB\n", c.what, growth);
    }
}

// Every slot taken by a socket that sends nothing: once they idle out, a real client is served.
TEST(ServerAttack, IdleSocketsAreDroppedAndAWellFormedClientIsServed) {
    ServerProcess server(":memory:", {"--idle-timeout", "1", "--max-connections", "16"});
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<RawClient>(server.Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Variant answer;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        try {
            net::TSocketConnection con;
            ConnectTo(con, server.Port());
            answer = con.AppServer().Call("SQLType");
            break;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    EXPECT_EQ(answer.ToString(), "1");
    for (auto& c : idle) EXPECT_TRUE(c->ClosedWithin(3000)) << "an idle socket is dropped";
}

// 64 clients ask and check every answer while 4 others keep sending garbage.
TEST(ServerAttack, WellFormedClientsGetRightAnswersWhileOthersSendGarbage) {
    ServerProcess server(":memory:", {"--frame-timeout", "1"});
    net::TSocketConnection first;
    ConnectTo(first, server.Port());
    const std::string message = first.AppServer().Call("GetMessageText", {Variant("E"), Variant("000038")}).ToString();
    ASSERT_FALSE(message.empty());

    std::atomic<bool> done{false};
    std::vector<std::thread> garbage;
    for (int g = 0; g < 4; ++g) {
        garbage.emplace_back([&, g] {
            std::mt19937 rng(1234 + g);
            while (!done) {
                try {
                    RawClient c(server.Port());
                    std::string bytes(1 + rng() % 300, '\0');
                    for (char& b : bytes) b = static_cast<char>(rng());
                    if (g % 2) bytes = OpenFrame() + Frame(bytes);  // a frame of garbage after a good open
                    c.Send(bytes);
                    c.ClosedWithin(200);
                } catch (const std::exception&) {
                }
            }
        });
    }
    std::atomic<int> wrong{0}, served{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < 64; ++k) {
        clients.emplace_back([&, k] {
            try {
                net::TSocketConnection con;
                ConnectTo(con, server.Port());
                Variant s = con.AppServer();
                for (int i = 0; i < 10; ++i) {
                    if (s.Call("GetMessageText", {Variant("E"), Variant("000038")}).ToString() != message) ++wrong;
                    std::string name = "K" + std::to_string(k);
                    if (s.Call("NextCounter", {Variant(name)}).ToInt() != i + 1) ++wrong;
                    ++served;
                }
            } catch (const std::exception& e) {
                ++wrong;
                ADD_FAILURE() << "client " << k << ": " << e.what();
            }
        });
    }
    for (auto& t : clients) t.join();
    done = true;
    for (auto& t : garbage) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(served, 640);
}

// With descriptors gone, the server waits for them instead of spinning on the pending
// connection, and serves again once some are free.
TEST(ServerAttack, AcceptBacksOffWhenDescriptorsRunOut) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own pointer checks open a pipe; with no descriptor left they fail and
    // end the server, which says nothing about the server.
    GTEST_SKIP() << "needs descriptors to run out, which a sanitized server cannot survive";
#endif
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::unique_ptr<ServerProcess> server;
    try {
        server = std::make_unique<ServerProcess>(":memory:");
    } catch (...) {
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(server);
    std::vector<std::unique_ptr<RawClient>> hold;
    for (int i = 0; i < 48; ++i) hold.push_back(std::make_unique<RawClient>(server->Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long before = CpuTicks(server->Pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long used = CpuTicks(server->Pid()) - before;
    EXPECT_LT(used, 10) << "CPU ticks in 2 s with descriptors exhausted (a spin takes up to 200)";
    hold.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    net::TSocketConnection con;
    ConnectTo(con, server->Port());
    EXPECT_EQ(con.AppServer().Call("SQLType").ToString(), "1");
}

namespace {

Variant W(const char* utf8) { return Variant(vel::Utf8ToWide(utf8)); }

// A cost difference parameter set whose arrays sit where the caller puts them.
struct TopJob {
    int textsLow = 1;
    int listLow = 0;
    Variant Env() const {
        Variant e = Variant::Array(1, 14);
        const char* texts[] = {"QMLK07", "", "", "DEMO", "ADMIN", "DEMO", "", "", "R"};
        for (int i = 0; i < 9; ++i) e[i + 1] = W(texts[i]);
        e[10] = Variant(0);
        e[13] = Variant(1);
        return e;
    }
    Variant Build() const {
        const char* names[][2] = {{"选择年月", "ed01"}, {"选择品号", "sp02"}, {"选择仓库", "sp03"}, {"仅打印有差异者", "chk04"}};
        Variant texts = Variant::Array(textsLow, textsLow + 3);
        Variant values = Variant::Array(textsLow, textsLow + 3);
        for (int i = 0; i < 4; ++i) texts[int64_t(textsLow) + i] = Variant::Of({W(names[i][0]), W(names[i][1])});
        Variant list = Variant::Array(listLow, listLow + 2);
        list[listLow] = W("\x05");
        list[int64_t(listLow) + 1] = Variant::Of({W("A001")});
        list[int64_t(listLow) + 2] = Variant::Of({W("B001")});
        values[textsLow] = W("202612");
        values[int64_t(textsLow) + 1] = list;
        values[int64_t(textsLow) + 2] = Variant::Of({W("\x04"), W(""), W("")});
        values[int64_t(textsLow) + 3] = W("N");
        return Variant::Of({Env(), texts, values});
    }
};

}  // namespace

// Arrays that end at the top of the integer range (or start at its bottom) are read to their
// end: the job finishes with the same rows as anywhere else, and a job out of time fails.
// A report a connection runs on the spot (the viewer's preview) holds the connection's thread:
// the server's job time limit and its stopping bound it as they bound queued jobs.
TEST(ServerAttack, AReportRunOnTheSpotStopsAtTheJobTimeLimitAndWhenTheServerStops) {
    TempDir dir;
    auto store = std::make_shared<velserver::ServerStore>(dir.File("preview.db"));
    velserver::ReportCounter counter(store);
    const Variant about = Variant::Of({W("J1"), W("QMLK07"), W("DEMO"), W("ADMIN"), W("DEMO"), W("R"), Variant(1)});
    const Variant values = TopJob{}.Build()[2];
    struct Case {
        const char* what;
        bool stopping;
        double seconds;
        std::string error;  // empty: the report comes back
    } cases[] = {
        {"within its limit", false, 60, ""},
        {"past its limit", false, 1e-9, "ran longer than its limit of 1e-09 seconds"},
        {"the server stopping", true, 60, velserver::kInterruptedError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{c.stopping};
        counter.SetRunLimit(&stop, c.seconds);
        std::vector<Variant> args{about, values};
        try {
            Variant outputs = counter.Invoke("PreviewReport", vel::InvokeKind::Method, args);
            EXPECT_TRUE(c.error.empty()) << "the run was not stopped";
            ASSERT_TRUE(outputs.IsArray());
            EXPECT_NE(vel::WideToUtf8(outputs[outputs.LowBound()][1].Wide()).find("A001"), std::string::npos);
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.error.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// The limit comes from --job-timeout over JobTimeout of the config file, for velserver and for
// the in-process object of local mode alike; a bad value is refused with its name.
TEST(ServerAttack, TheJobTimeLimitComesFromTheFlagOrTheConfigFile) {
    veltest::TempDir dir;
    const std::string file = dir.Write("server.ini", "[Server]\nJobTimeout=7\n");
    const std::string bad = dir.Write("bad.ini", "[Server]\nJobTimeout=forever\n");
    bool help = false;
    EXPECT_EQ(velserver::ParseServerArgs({"--config", file}, help).options.jobTimeoutSeconds, 7);
    EXPECT_EQ(velserver::ParseServerArgs({"--config", file, "--job-timeout", "2.5"}, help).options.jobTimeoutSeconds, 2.5);
    {
        veltest::ScopedEnv config("VEL_SERVER_CONFIG", file);
        EXPECT_EQ(velserver::LocalModeJobTimeout(), 7);
    }
    veltest::ScopedEnv config("VEL_SERVER_CONFIG", bad);
    try {
        velserver::LocalModeJobTimeout();
        ADD_FAILURE() << "a bad JobTimeout was taken";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid value for JobTimeout: forever"), std::string::npos) << e.what();
    }
}

TEST(ServerAttack, JobsReadArraysAtTheEndsOfTheIntegerRangeAndStopAtTheirTimeLimit) {
    TempDir dir;
    auto store = std::make_shared<velserver::ServerStore>(dir.File("jobs.db"));
    struct Case {
        const char* what;
        TopJob job;
    };
    const Case cases[] = {
        {"ordinary bounds", {1, 0}},
        {"conditions ending at 2^31-1", {INT_MAX - 3, 0}},
        {"item list ending at 2^31-1", {1, INT_MAX - 2}},
        {"both starting at -2^31", {INT_MIN, INT_MIN}},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ref = store->AddJob("Request", net::EncodeVariant(c.job.Build()), "");
        auto job = store->ClaimJob(velserver::JobLane::Queue, velserver::NowDateValue());
        ASSERT_TRUE(job);
        // A run that never ends must fail this test, not hang it.
        auto result = std::make_shared<std::pair<std::atomic<bool>, std::string>>();
        std::thread([store, job = *job, result] {
            std::atomic<bool> stop{false};
            try {
                auto out = velserver::RunJob(*store, job, velserver::NowDateValue(), velserver::JobLimit(stop, 60));
                result->second = out.outputs.at(0).second;
            } catch (const std::exception& e) {
                result->second = std::string("error: ") + e.what();
            }
            result->first = true;
        }).detach();
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!result->first && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(result->first) << "the job still runs";
        EXPECT_NE(result->second.find("A001"), std::string::npos) << result->second;
        if (expected.empty()) expected = result->second;
        EXPECT_EQ(result->second, expected);
    }

    std::atomic<bool> stop{false};
    velserver::JobLimit limit(stop, 0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    store->AddJob("Request", net::EncodeVariant(TopJob{}.Build()), "");
    auto job = store->ClaimJob(velserver::JobLane::Queue, velserver::NowDateValue());
    ASSERT_TRUE(job);
    try {
        velserver::RunJob(*store, *job, velserver::NowDateValue(), limit);
        FAIL() << "a job past its time is stopped";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ran longer than its limit of 0.01 seconds"), std::string::npos) << e.what();
    }
}

// Texts and argument lists that used to slip through: a NUL in a lookup text, a NaN handed
// to a call, parameter sets and status messages past the field limit.
TEST(ServerAttack, LookupNulNaNArgumentsAndOversizedJobTextsAreHandled) {
    ServerProcess server(":memory:");
    net::TSocketConnection con;
    ConnectTo(con, server.Port());
    Variant s = con.AppServer();
    auto rows = [&](const std::string& typed) {
        Variant r = s.Call("LookupData", {Variant("INVMB"), Variant("01"), Variant(typed)});
        return r.IsArray() ? r.ArrayData().items.size() : 0;
    };
    EXPECT_GT(rows("A"), 0u);
    EXPECT_EQ(rows(std::string("\0", 1)), 0u) << "a NUL matches nothing, not every row";
    EXPECT_EQ(rows(std::string("A\0", 2)), 0u);

    auto client = OpenedClient(server.Port());
    const double nan = std::nan("");
    client->Send(CallFrame(1, "SQLType", {Variant(nan), Variant(1.5)}));
    auto r = client->Reply(5000);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->changed.empty()) << "arguments the call left alone are not results";
    client->Send(CallFrame(2, "QueryData", {Variant("INVMB"), Variant("01"), Variant("DEMO"), Variant("A001"), Variant(nan)}));
    r = client->Reply(5000);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->changed.size(), 1u) << "the result it wrote comes back";
    EXPECT_EQ(r->changed[0].first, 4u);
    EXPECT_TRUE(r->changed[0].second.IsArray());

    Variant big = Variant::Of({Variant::Array(1, 1), Variant(std::string(1200 * 1024, 'x')), Variant()});
    try {
        s.Call("Request", {big});
        FAIL() << "an oversized parameter set is refused";
    } catch (const vel::OleException& e) {
        EXPECT_NE(std::string(e.what()).find("The parameter set is too large"), std::string::npos) << e.what();
    }
    std::string ref = s.Call("Request1", {Variant::Of({Variant::Array(1, 1)}), Variant("PC1")}).ToString();
    try {
        s.Call("UpdateStatus1", {Variant(ref), Variant(std::string(1200 * 1024, 'm')), Variant()});
        FAIL() << "oversized status messages are refused";
    } catch (const vel::OleException& e) {
        EXPECT_NE(std::string(e.what()).find("The status messages are too large"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(s.Call("UpdateStatus1", {Variant(ref), Variant("ok"), Variant()}).IsEmpty());
}

namespace {

Variant SimpleJob() { return TopJob{}.Build(); }

// A scheme's values: its name repeated to a known length, so a torn write shows.
std::string SchemeValues(const std::string& name) {
    std::string v;
    while (v.size() < 20 * 1024) v += name + ";";
    return v;
}

}  // namespace

// kill -9 while jobs are queued and running and while schemes are written; the restarted
// server on the same database has every answered job and scheme, whole, and runs no job twice.
TEST(ServerAttack, KillNineDuringJobsAndSchemeWritesLosesAndRepeatsNothing) {
    TempDir dir;
    const std::string db = dir.File("attack.db");
    std::vector<std::string> refs;
    std::set<std::string> stored;  // schemes whose write was answered
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ServerProcess server(db);
        std::atomic<bool> writing{true};
        std::mutex storedMutex;
        std::thread writer([&] {
            try {
                net::TSocketConnection con;
                ConnectTo(con, server.Port());
                Variant s = con.AppServer();
                for (int i = 0; writing; ++i) {
                    std::string name = "R" + std::to_string(round) + "S" + std::to_string(i);
                    Variant scheme = Variant::Of({Variant(name), Variant("ADMIN"), Variant("20261210"), Variant("QMLK07"),
                                                  Variant("sp02.style;"), Variant(SchemeValues(name)), Variant(false)});
                    if (s.Call("InsertConTable", {scheme}).ToString() == "") {
                        std::lock_guard lock(storedMutex);
                        stored.insert(name);
                    }
                }
            } catch (const std::exception&) {
                // the server was killed
            }
        });
        {
            net::TSocketConnection con;
            ConnectTo(con, server.Port());
            Variant s = con.AppServer();
            for (int i = 0; i < 20; ++i) refs.push_back(s.Call("Request", {SimpleJob()}).ToString());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 40 * round));
        server.Kill();
        writing = false;
        writer.join();
    }

    ServerProcess server(db);
    net::TSocketConnection con;
    ConnectTo(con, server.Port());
    Variant s = con.AppServer();
    std::map<std::string, int> seen;
    Variant list = s.Call("JobList", {Variant("")});
    for (const Variant& row : list.ArrayData().items) ++seen[row[0].ToString()];
    int interrupted = 0;
    for (const std::string& ref : refs) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(seen[ref], 1) << "every answered job is there once";
        Variant row;
        auto deadline = Clock::now() + std::chrono::seconds(60);
        for (;;) {
            row = s.Call("JobStatus", {Variant(ref)});
            std::string status = row[4].ToString();
            if (status == "done" || status == "failed" || Clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (row[4].ToString() == "failed") {
            // Only a job a killed server was running fails, and it is not run again.
            EXPECT_NE(row[9].ToString().find("not run again"), std::string::npos) << row[9].ToString();
            ++interrupted;
        } else {
            EXPECT_EQ(row[4].ToString(), "done");
            std::string csv = vel::WideToUtf8(s.Call("JobOutput", {Variant(ref), Variant("csv")}).ToWide());
            EXPECT_NE(csv.find("A001"), std::string::npos);
        }
    }
    EXPECT_LE(interrupted, 3) << "at most the one job each killed server was running";

    s.Call("LoadTable", {Variant::Of({Variant("ADMIN"), Variant("QMLK07")})});
    net::TClientDataSet ds;
    ds.ProviderName = "pvdConSave";
    ds.SetAppServer(s);
    ds.Open();
    std::set<std::string> present;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        std::string name = ds.FieldByName("NCONDITION").AsString();
        if (name.rfind("R", 0) != 0) continue;
        present.insert(name);
        EXPECT_EQ(ds.FieldByName("VCONDITION").AsString(), SchemeValues(name)) << name << " is whole";
    }
    for (const std::string& name : stored) EXPECT_TRUE(present.count(name)) << name << " was answered stored";
    EXPECT_FALSE(stored.empty());
}
