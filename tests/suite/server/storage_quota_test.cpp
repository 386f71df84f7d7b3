// Each user's bound on stored bytes and pending jobs: the running total follows every write and
// survives a kill, a user who fills the quota is refused in words while another is served, and
// deleting or finishing makes room again.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/socket_signin.h"
#include "platform/net/wire.h"
#include "platform/text/codepage.h"
#include "suite/server/auth.h"
#include "suite/server/job_params.h"
#include "suite/server/server_config.h"
#include "suite/server/server_store.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/temp_dir.h"

using vel::Variant;
namespace net = vel::net;
using velserver::kQuotaRowBytes;
using Clock = std::chrono::steady_clock;

namespace {

// One signed-in connection of its own user, speaking frames directly: the process-wide
// credential of the real client names one user, and these tests need two at once.
class UserClient {
public:
    UserClient(int port, const std::string& user, const std::string& password)
        : socket_(net::ConnectTcp("127.0.0.1", port, 0)) {
        net::Message in = Send(net::MessageKind::Call, net::kSignInCall,
                               {Variant(user), Variant(password), Variant("password")});
        if (!in.ok) throw vel::Exception("sign-in of " + user + " refused: " + in.error);
        in = Send(net::MessageKind::Open, "ReportCounterS.dmReportCounter", {});
        if (!in.ok) throw vel::Exception("open refused: " + in.error);
    }
    // The reply: ok with its result, or the error text the server raised.
    net::Message Call(const char* name, std::vector<Variant> args) {
        return Send(net::MessageKind::Call, name, std::move(args));
    }

private:
    net::Message Send(net::MessageKind kind, const char* name, std::vector<Variant> args) {
        net::Message m;
        m.kind = kind;
        m.seq = ++seq_;
        m.name = name;
        m.args = std::move(args);
        std::string frame = net::EncodeFrame(m);
        if (!net::SendAll(socket_.Fd(), frame.data(), frame.size())) throw vel::Exception("send failed");
        pollfd p{socket_.Fd(), POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) throw vel::Exception("no reply to " + std::string(name));
        std::string payload;
        if (net::ReadFrame(socket_.Fd(), payload) != net::FrameStatus::Ok) throw vel::Exception("connection closed");
        return net::DecodePayload(payload);
    }

    net::Socket socket_;
    uint32_t seq_ = 0;
};

Variant W(const char* utf8) { return Variant(vel::Utf8ToWide(utf8)); }

// A parameter set of `user`'s: mode 0 queue, 2 at `start` (a date value); `padding` bytes of
// filler make it as large as the test needs. It names no conditions, so once run it fails,
// which is all the pending-job test needs of it.
Variant JobOf(const char* user, int mode = 0, double start = 0, size_t padding = 0) {
    Variant e = Variant::Array(1, 14);
    const char* texts[] = {"QMLK07", "", "", "DEMO", user, "DEMO", "", "", "R"};
    for (int i = 0; i < 9; ++i) e[i + 1] = W(texts[i]);
    e[10] = Variant(mode);
    if (mode == 2) e[11] = Variant::FromDate(start);
    e[13] = Variant(1);
    return Variant::Of({e, Variant(std::string(padding, 'p'))});
}

Variant SchemeOf(const std::string& name, const char* user, size_t valueBytes) {
    return Variant::Of({Variant(name), Variant(user), Variant("20261210"), Variant("QMLK07"), Variant("sp02.style;"),
                        Variant(std::string(valueBytes, 'v')), Variant(false)});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long long FileSize(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<long long>(n);
}

// A plain user CLERK (password "clerk") beside the demo users.
void AddClerk(const std::string& db) {
    velserver::ServerStore store(db);
    velserver::UserRecord clerk;
    clerk.id = "CLERK";
    clerk.name = "Clerk";
    clerk.passwordHash = velserver::HashPassword("clerk");
    ASSERT_EQ(store.AddUser(clerk), "");
}

}  // namespace

// The total after each kind of write is the data's bytes as stored: a replacement counts its
// difference, a rename its name, a job its texts and outputs, a deletion frees. Reopening keeps
// it, and a database from before the totals gets them counted from its data.
TEST(StorageQuota, RunningTotalFollowsEveryWriteAndIsCountedForAnOlderDatabase) {
    veltest::TempDir dir;
    const std::string db = dir.File("quota.db");
    velserver::UserUsage expected;
    {
        velserver::ServerStore store(db);
        const std::string user = "DS";
        auto scheme = [&](const std::string& name, size_t values) {
            return velserver::SchemeRecord{name, user, "QMLK07", "props", std::string(values, 'v'), "20261210"};
        };
        // Bytes of a scheme row: its six texts and the row's charge.
        auto schemeBytes = [&](const std::string& name, size_t values) {
            return kQuotaRowBytes + static_cast<long long>(name.size() + user.size() + 6 + 5 + values + 8);
        };
        struct Step {
            const char* what;
            std::function<void()> write;
            long long bytes;    // change of the total
            long long pending;  // change of the pending jobs
        };
        std::string logged, queued;
        const std::string params = net::EncodeVariant(JobOf("DS", 0, 0, 1000));
        // Bytes of a job row: parameter set, user "DS", program "QMLK07", computer, messages, error.
        const long long jobBytes = kQuotaRowBytes + static_cast<long long>(params.size()) + 2 + 6;
        std::vector<Step> steps = {
            {"insert", [&] { ASSERT_EQ(store.InsertScheme(scheme("S1", 1000), false), ""); }, schemeBytes("S1", 1000), 0},
            {"replace by more", [&] { ASSERT_EQ(store.InsertScheme(scheme("S1", 3000), true), ""); }, 2000, 0},
            {"replace by less", [&] { ASSERT_EQ(store.InsertScheme(scheme("S1", 500), true), ""); }, -2500, 0},
            {"rename", [&] { ASSERT_EQ(store.RenameScheme("S1", "S1-long", user, "QMLK07"), ""); }, 5, 0},
            {"second scheme", [&] { ASSERT_EQ(store.InsertScheme(scheme("S2", 700), false), ""); },
             schemeBytes("S2", 700), 0},
            {"delete", [&] { ASSERT_EQ(store.DeleteScheme("S2", user, "QMLK07"), ""); }, -schemeBytes("S2", 700), 0},
            {"logged client run", [&] { logged = store.AddJob("Request1", params, "PC1"); }, jobBytes + 3, 0},
            {"status messages", [&] { ASSERT_TRUE(store.UpdateJobStatus(logged, std::string(400, 'm'), 1)); }, 400, 0},
            {"shorter messages", [&] { ASSERT_TRUE(store.UpdateJobStatus(logged, "ok", 2)); }, -398, 0},
            {"queued job", [&] { queued = store.AddJob("Request", params, ""); }, jobBytes, 1},
            {"claimed", [&] { ASSERT_TRUE(store.ClaimJob(velserver::JobLane::Queue, velserver::NowDateValue()).has_value()); }, 0, 0},
            {"done with outputs",
             [&] { store.FinishJob(queued, {{"csv", std::string(900, 'c')}, {"html", std::string(100, 'h')}}, 3, 1); },
             2 * kQuotaRowBytes + 3 + 900 + 4 + 100, -1},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.write();
            expected.bytes += step.bytes;
            expected.pendingJobs += step.pending;
            velserver::UserUsage now = store.Usage(user);
            EXPECT_EQ(now.bytes, expected.bytes);
            EXPECT_EQ(now.pendingJobs, expected.pendingJobs);
        }
        EXPECT_EQ(store.Usage("ADMIN").bytes, 0) << "another user's data is not charged to DS";
    }
    {
        velserver::ServerStore store(db);
        EXPECT_EQ(store.Usage("DS").bytes, expected.bytes) << "reopened";
    }
    // The database as the server before the totals left it: counted from the data when opened.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    for (const char* t : {"CONSAVE_USAGE_INSERT", "CONSAVE_USAGE_DELETE", "CONSAVE_USAGE_UPDATE", "JOBS_USAGE_INSERT",
                          "JOBS_USAGE_DELETE", "JOBS_USAGE_UPDATE", "JOB_OUTPUT_USAGE_INSERT", "JOB_OUTPUT_USAGE_DELETE",
                          "JOB_OUTPUT_USAGE_UPDATE"})
        ASSERT_EQ(sqlite3_exec(raw, ("DROP TRIGGER " + std::string(t)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE VEL_USAGE; DELETE FROM SCHEMA_VERSION WHERE VERSION > 8", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    velserver::ServerStore store(db);
    EXPECT_EQ(store.Usage("DS").bytes, expected.bytes) << "counted from the data";
    EXPECT_EQ(store.Usage("DS").pendingJobs, 0);
}

// A plain user writes schemes and job texts as fast as it can: it is refused in words at its
// quota, the database stops growing there, another user saves and submits meanwhile with quick
// answers, a kill -9 forgets nothing of the count, and deleting a scheme makes room.
TEST(StorageQuota, AUserFillingItsQuotaIsRefusedWhileAnotherUserIsServed) {
    veltest::TempDir dir;
    const std::string db = dir.File("quota.db");
    constexpr long long kQuota = 3 << 20;
    constexpr size_t kScheme = 256 * 1024;
    const std::string ini = dir.Write("server.ini", "[Server]\nUserQuotaBytes=" + std::to_string(kQuota) + "\n");
    AddClerk(db);
    const long long emptySize = FileSize(db);

    auto server = std::make_unique<ServerProcess>(db, std::vector<std::string>{"--config", ini});
    std::atomic<bool> attacking{true};
    std::vector<double> slowest;  // the other user's longest answer, in seconds, per round
    std::string clerkError;
    std::thread clerk([&] {
        try {
            UserClient c(server->Port(), "CLERK", "clerk");
            for (int i = 0; attacking || i < 3; ++i) {
                auto start = Clock::now();
                net::Message saved = c.Call("InsertConTable", {SchemeOf("C" + std::to_string(i), "CLERK", 1000)});
                net::Message submitted = c.Call("Request", {JobOf("CLERK")});
                slowest.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                if (!saved.ok || saved.result.ToString() != "" || !submitted.ok) {
                    clerkError = saved.ok ? saved.result.ToString() + submitted.error : saved.error;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } catch (const std::exception& e) {
            clerkError = e.what();
        }
    });

    UserClient ds(server->Port(), "DS", "demo");
    std::string refusal;
    int stored = 0;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 40 && refusal.empty() && Clock::now() < deadline; ++i) {
        net::Message r = ds.Call("InsertConTable", {SchemeOf("S" + std::to_string(i), "DS", kScheme)});
        ASSERT_TRUE(r.ok) << r.error;
        if (r.result.ToString().empty()) ++stored;
        else refusal = r.result.ToString();
    }
    EXPECT_TRUE(Has(refusal, "The storage quota of user DS is used up: ")) << refusal;
    EXPECT_TRUE(Has(refusal, "bytes stored, at most " + std::to_string(kQuota))) << refusal;
    EXPECT_EQ(stored, 11) << "3 MiB hold eleven schemes of 256 KiB with their names and rows, not twelve";

    // Every other way of storing texts is held to the same quota, and keeps on being refused.
    std::string ref;
    for (int i = 0; i < 10; ++i) {
        net::Message job = ds.Call("Request1", {JobOf("DS", 0, 0, kScheme), Variant("PC1")});
        EXPECT_FALSE(job.ok);
        EXPECT_TRUE(Has(job.error, "The storage quota of user DS is used up")) << job.error;
        net::Message again = ds.Call("InsertConTable", {SchemeOf("X" + std::to_string(i), "DS", kScheme)});
        EXPECT_TRUE(Has(again.result.ToString(), "The storage quota of user DS")) << again.result.ToString();
    }
    attacking = false;
    clerk.join();
    EXPECT_EQ(clerkError, "") << "the other user is never refused";
    ASSERT_FALSE(slowest.empty());
    EXPECT_LT(*std::max_element(slowest.begin(), slowest.end()), 1.0) << "the other user's answers stay quick";

    // Killed and started again: the count is the same, so the quota still holds where it was.
    server->Kill();
    server = std::make_unique<ServerProcess>(db, std::vector<std::string>{"--config", ini});
    UserClient after(server->Port(), "DS", "demo");
    net::Message again = after.Call("InsertConTable", {SchemeOf("Y", "DS", kScheme)});
    EXPECT_TRUE(Has(again.result.ToString(), "The storage quota of user DS is used up")) << again.result.ToString();
    // Deleting frees room for one more of the same size, and no more.
    EXPECT_EQ(after.Call("DeleteConTable", {Variant::Of({Variant("S0"), Variant("DS"), Variant("QMLK07")})})
                  .result.ToString(),
              "");
    EXPECT_EQ(after.Call("InsertConTable", {SchemeOf("Z1", "DS", kScheme)}).result.ToString(), "");
    EXPECT_NE(after.Call("InsertConTable", {SchemeOf("Z2", "DS", kScheme)}).result.ToString(), "");

    // What was refused left nothing behind: the file holds about the quota, not what was sent
    // (stored plus refused were several times the quota).
    EXPECT_EQ(server->Stop(), 0);
    EXPECT_LT(FileSize(db) + FileSize(db + "-wal"), emptySize + kQuota + (1 << 20));
}

// Pending jobs stop at the user's bound, said in words, whatever their size; another user
// still submits; once the waiting jobs have run, the user submits again.
TEST(StorageQuota, PendingJobsStopAtTheQuotaUntilTheyFinish) {
    veltest::TempDir dir;
    const std::string db = dir.File("quota.db");
    const std::string clockFile = dir.Write("clock", "202701010900\n");
    veltest::ScopedEnv clock("VEL_SERVER_NOW", "@" + clockFile);
    const std::string ini = dir.Write("server.ini", "[Server]\nUserPendingJobs=5\n");
    AddClerk(db);
    ServerProcess server(db, {"--config", ini});
    UserClient ds(server.Port(), "DS", "demo");
    UserClient clerk(server.Port(), "CLERK", "clerk");
    const double tomorrow = velserver::YmdToDateValue("20270102");

    std::vector<std::string> refs;
    std::string refusal;
    for (int i = 0; i < 20 && refusal.empty(); ++i) {
        net::Message r = ds.Call("Request", {JobOf("DS", 2, tomorrow)});
        if (r.ok) refs.push_back(r.result.ToString());
        else refusal = r.error;
    }
    EXPECT_EQ(refs.size(), 5u);
    EXPECT_EQ(refusal, "User DS has 5 pending jobs, at most 5");
    EXPECT_TRUE(ds.Call("Request1", {JobOf("DS"), Variant("PC1")}).ok) << "a client's own run is not pending";
    EXPECT_TRUE(clerk.Call("Request", {JobOf("CLERK", 2, tomorrow)}).ok) << "another user is not refused";

    {
        std::ofstream(clockFile + ".new") << "202701030900\n";
        std::filesystem::rename(clockFile + ".new", clockFile);
    }
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (const std::string& ref : refs) {
        for (;;) {
            std::string status = ds.Call("JobStatus", {Variant(ref)}).result[4].ToString();
            if (status == "done" || status == "failed") break;
            ASSERT_LT(Clock::now(), deadline) << ref << " is still " << status;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    net::Message again = ds.Call("Request", {JobOf("DS", 2, velserver::YmdToDateValue("20270201"))});
    EXPECT_TRUE(again.ok) << again.error;
}

// The bounds come from the config file, flags override it, 0 lifts a bound, and a value that
// is no count stops the server with the key named.
TEST(StorageQuota, BoundsComeFromTheConfigFileAndFlags) {
    veltest::TempDir dir;
    const std::string file = dir.Write("server.ini", "[Server]\nUserQuotaBytes=1048576\nUserPendingJobs=0\n");
    bool help = false;
    velserver::ServerConfig defaults = velserver::ParseServerArgs({"--db", ":memory:"}, help);
    EXPECT_EQ(defaults.quota.bytes, 64ll << 20);
    EXPECT_EQ(defaults.quota.pendingJobs, 200);
    velserver::ServerConfig fromFile = velserver::ParseServerArgs({"--config", file}, help);
    EXPECT_EQ(fromFile.quota.bytes, 1048576);
    EXPECT_EQ(fromFile.quota.pendingJobs, 0);
    velserver::ServerConfig flags =
        velserver::ParseServerArgs({"--config", file, "--user-quota-bytes", "0", "--user-pending-jobs", "7"}, help);
    EXPECT_EQ(flags.quota.bytes, 0);
    EXPECT_EQ(flags.quota.pendingJobs, 7);
    for (const char* bad : {"-1", "64MiB", "1e9", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        const std::string badFile = dir.Write("bad.ini", std::string("[Server]\nUserQuotaBytes=") + bad + "\n");
        EXPECT_THROW(velserver::ParseServerArgs({"--config", badFile}, help), vel::Exception);
        EXPECT_THROW(velserver::ParseServerArgs({"--user-pending-jobs", bad}, help), vel::Exception);
    }
}
