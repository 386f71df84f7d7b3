// Periodic jobs run by a real velserver on a test clock: runs made on the rule's dates with
// the dynamic fields moved to each run's date, the cycle range, a kill between two runs, a
// failing run, and the owner's pause, resume and cancel, seen through velhost.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/socket_connection.h"
#include "platform/text/codepage.h"
#include "runtime/libstrs.h"
#include "suite/host/job_commands.h"
#include "suite/server/job_params.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/captured_command.h"
#include "tests/support/demo_users.h"

using vel::Variant;

namespace {

Variant W(const std::string& utf8) { return Variant(vel::Utf8ToWide(utf8)); }

// A year-month condition that is "the month before the run date": a single record of kind "M",
// one month back, for condition 1 (ed01).
constexpr const char* kPreviousMonth = "1\x03" "ed01\x03" "Y\x03" "-1\x03" "1\x03" "0\x03" "0\x03" "M\x03" "1";

// A cost difference job packed as the form packs a periodic one: environment (report kind in
// lower case, generation mode 2), four conditions, the period package and the dynamic fields.
struct Periodic {
    std::string user = "ADMIN";
    std::string time = "08:00";
    Variant rule = Variant::Of({1, Variant::Of({W("1"), 1})});  // every week on Monday
    Variant range = Variant::Of({W("20261125"), 0});
    std::vector<std::string> records = {kPreviousMonth};

    Variant Build() const {
        Variant e = Variant::Array(1, 14);
        const char* env[] = {"QMLK07", nullptr, nullptr, "DEMO", nullptr, "DEMO", nullptr, "QMLK07S.Class1", "r"};
        for (int i = 0; i < 9; ++i)
            if (env[i]) e[i + 1] = W(env[i]);
        e[2] = Variant(14);
        e[3] = Variant(8);
        e[5] = W(user);
        e[10] = Variant(2);
        e[11] = Variant::FromDate(vel::YmdToDate("20261130") + 8 / 24.0);
        e[13] = Variant(3);  // CSV and HTML
        Variant texts = Variant::Array(1, 4), values = Variant::Array(1, 4);
        const char* t[][2] = {
            {"选择年月", "ed01"}, {"选择品号", "sp02"}, {"选择仓库", "sp03"}, {"仅打印有差异者", "chk04"}};
        for (int i = 0; i < 4; ++i) texts[i + 1] = Variant::Of({W(t[i][0]), W(t[i][1])});
        values[1] = W("202610");
        values[2] = Variant::Of({W("\x04"), W(""), W("")});
        values[3] = Variant::Of({W("\x04"), W(""), W("")});
        values[4] = W("N");
        Variant list = Variant::Array(0, static_cast<int>(records.size()));
        list[0] = Variant(static_cast<int>(records.size()));
        for (size_t i = 0; i < records.size(); ++i) list[static_cast<int>(i) + 1] = W(records[i]);
        Variant package = Variant::Of({W("Y"), W(time), rule, range});
        return Variant::Of({e, texts, values, package, list});
    }
};

// The server's clock, a file the test rewrites (VEL_SERVER_NOW=@file).
class TestClock {
public:
    explicit TestClock(const std::string& path) : path_(path) { setenv("VEL_SERVER_NOW", ("@" + path).c_str(), 1); }
    ~TestClock() { unsetenv("VEL_SERVER_NOW"); }
    void Set(const char* yyyymmddhhmm) {
        {
            std::ofstream f(path_ + ".new");
            f << yyyymmddhhmm << "\n";
        }
        std::rename((path_ + ".new").c_str(), path_.c_str());
    }

private:
    std::string path_;
};

using veltest::Captured;

Captured Velhost(int (*command)(int, char**), std::vector<std::string> args) {
    return veltest::RunCaptured(command, std::move(args));
}

// PeriodicJob's answer: [ref, user, status, rule, next run, [next runs], [[ref, run at, status, error]...]]
enum { kPRef, kPUser, kPStatus, kPRule, kPNextRun, kPNextRuns, kPRuns };

class PeriodicJobs : public ::testing::Test {
protected:
    TempDir dir;
    TestClock clock{dir.File("clock")};
    std::unique_ptr<ServerProcess> server;
    vel::net::TSocketConnection con;

    void Start(const char* now) {
        clock.Set(now);
        server = std::make_unique<ServerProcess>(dir.File("jobs.db"));
        if (con.Connected()) con.Disconnect();
        // The jobs are the administrator's, whatever a velhost command signed in as before.
        vel::net::SetServerCredential(veltest::kDemoAdmin, veltest::kDemoAdminPassword);
        ConnectTo(con, server->Port());
    }
    Variant Server() { return con.AppServer(); }
    std::string Port() const { return std::to_string(server->Port()); }

    std::string Submit(const Periodic& p) { return Server().Call("Request", {p.Build()}).ToString(); }
    Variant Info(const std::string& ref, int next = 1) {
        return Server().Call("PeriodicJob", {Variant(ref), Variant(next)});
    }
    Variant Runs(const std::string& ref) { return Info(ref)[kPRuns]; }

    static int Count(const Variant& runs) { return runs.IsArray() ? runs.HighBound() - runs.LowBound() + 1 : 0; }

    // Waits until the job has made `n` runs and every one of them has finished.
    Variant WaitRuns(const std::string& ref, int n) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            Variant runs = Runs(ref);
            bool finished = Count(runs) == n;
            for (int i = 0; finished && i < Count(runs); ++i) {
                std::string s = runs[i][2].ToString();
                finished = s == "done" || s == "failed";
            }
            if (finished || std::chrono::steady_clock::now() > until) return runs;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    // The workers have looked at the clock since it moved: a control job, due on the same
    // dates, has made its runs. A run the job under test should not make would have been made
    // in the same pass (runs due at one time are made in the order of their jobs, and the
    // control job was submitted after it).
    void Settled(const std::string& control, int runs) {
        ASSERT_EQ(Count(WaitRuns(control, runs)), runs) << "the control job made no run for the new time";
    }

    // velhost signs in as the user the command names, with that demo user's password.
    Captured Jobs(std::vector<std::string> extra) {
        for (size_t i = 0; i + 1 < extra.size(); ++i)
            if (extra[i] == "--user") setenv("VEL_PASSWORD", veltest::DemoPasswordOf(extra[i + 1]).c_str(), 1);
        std::vector<std::string> args = {"jobs", "--port", Port()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Velhost(velhost::RunJobsCommand, args);
    }
    // The year-month the run's HTML report was made for, as velhost report prints it.
    std::string ReportedMonth(const std::string& runRef) {
        Captured r = Velhost(velhost::RunReportCommand, {"report", runRef, "--port", Port(), "--format", "html"});
        EXPECT_EQ(r.rc, 0) << r.err;
        size_t at = r.out.find("选择年月");
        if (at == std::string::npos) return "no year-month in " + r.out;
        size_t digit = r.out.find_first_of("0123456789", at);
        return digit == std::string::npos ? "" : r.out.substr(digit, 7);
    }
};

TEST_F(PeriodicJobs, WeeklyPreviousMonthRunsOnItsDatesUntilTheEndDateAndSurvivesAKill) {
    Start("202611251200");
    Periodic p;
    p.range = Variant::Of({W("20261125"), 2, W("20261218")});
    std::string ref = Submit(p);
    Periodic unbounded;  // the same Mondays, without an end
    std::string control = Submit(unbounded);
    EXPECT_EQ(Info(ref)[kPStatus].ToString(), "periodic");

    // The next runs: Mondays from the first run the forms' rule gives, up to the end date.
    EXPECT_EQ(vel::FirstScheduleDate("20261125", p.rule), "20261130");
    Captured next = Jobs({"--next", "5", ref});
    EXPECT_EQ(next.rc, 0) << next.err;
    EXPECT_EQ(next.out, "2026-11-30 08:00:00\n2026-12-07 08:00:00\n2026-12-14 08:00:00\n");

    clock.Set("202611300900");
    Variant runs = WaitRuns(ref, 1);
    ASSERT_EQ(Count(runs), 1);
    EXPECT_EQ(runs[0][2].ToString(), "done") << runs[0][3].ToString();

    // Killed between two runs; two runs fall due while it is down.
    server->Kill();
    Start("202612150900");
    runs = WaitRuns(ref, 3);
    ASSERT_EQ(Count(runs), 3);
    const char* months[] = {"2026/10", "2026/11", "2026/11"};
    const char* dates[] = {"20261130", "20261207", "20261214"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i][2].ToString(), "done") << i << ": " << runs[i][3].ToString();
        EXPECT_EQ(vel::DateToYmd(runs[i][1].ToDate()), dates[i]) << i;
        EXPECT_EQ(ReportedMonth(runs[i][0].ToString()), months[i]) << "run " << i;
    }
    EXPECT_EQ(Info(ref)[kPStatus].ToString(), "ended");

    // Past the end date nothing more is made, whatever the clock says: the control job makes
    // its runs up to 2027-01-04, the ended one none.
    clock.Set("202701100900");
    Settled(control, 6);
    EXPECT_EQ(Count(Runs(ref)), 3);

    Captured list = Jobs({"--user", "ADMIN"});
    EXPECT_EQ(list.rc, 0) << list.err;
    EXPECT_NE(list.out.find(ref + "  ended  QMLK07  ADMIN  timed  submitted 2026-11-25 12:00:00  run at 2026-11-30 08:00:00"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("rule: every week on Monday at 08:00, from 2026-11-25 until 2026-12-18"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("next run: -"), std::string::npos) << list.out;
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(list.out.find("run " + runs[i][0].ToString() + "  "), std::string::npos) << list.out;
}

TEST_F(PeriodicJobs, NTimesStopsAfterNAndAFailingRunDoesNotStopTheNext) {
    Start("202612010700");
    Periodic p;
    p.rule = Variant::Of({0, W("1")});  // every day
    p.range = Variant::Of({W("20261201"), 1, W("3")});
    std::string ref = Submit(p);
    Periodic daily = p;  // every day without an end
    daily.range = Variant::Of({W("20261201"), 0});
    std::string control = Submit(daily);

    clock.Set("202612010900");
    ASSERT_EQ(Count(WaitRuns(ref, 1)), 1);

    // The second run meets a database without its ledger and fails.
    auto ledger = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.File("jobs.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    ledger("ALTER TABLE INVLA RENAME TO INVLA_AWAY");
    clock.Set("202612020900");
    ASSERT_EQ(Count(WaitRuns(ref, 2)), 2);
    ledger("ALTER TABLE INVLA_AWAY RENAME TO INVLA");
    clock.Set("202612030900");
    Variant runs = WaitRuns(ref, 3);
    ASSERT_EQ(Count(runs), 3);
    EXPECT_EQ(runs[0][2].ToString(), "done");
    EXPECT_EQ(runs[1][2].ToString(), "failed");
    EXPECT_NE(runs[1][3].ToString(), "");
    EXPECT_EQ(runs[2][2].ToString(), "done") << runs[2][3].ToString();
    EXPECT_EQ(Info(ref)[kPStatus].ToString(), "ended");

    clock.Set("202612060900");
    Settled(control, 6);
    EXPECT_EQ(Count(Runs(ref)), 3);
    Captured list = Jobs({"--user", "ADMIN"});
    EXPECT_NE(list.out.find("every day at 08:00, from 2026-12-01, 3 runs"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("  failed  error: "), std::string::npos) << list.out;
}

TEST_F(PeriodicJobs, OnlyTheOwnerPausesResumesAndCancels) {
    Start("202612010700");
    Periodic p;
    p.rule = Variant::Of({0, W("1")});
    p.range = Variant::Of({W("20261201"), 0});
    std::string ref = Submit(p);
    std::string control = Submit(p);  // the same days, never paused
    clock.Set("202612010900");
    ASSERT_EQ(Count(WaitRuns(ref, 1)), 1);

    // Another user is refused every change (the job does not exist for him); it goes on as it was.
    for (const char* change : {"--pause", "--resume", "--cancel"}) {
        Captured r = Jobs({change, ref, "--user", veltest::kDemoUser});
        EXPECT_EQ(r.rc, 1) << change;
        EXPECT_NE(r.err.find("does not exist"), std::string::npos) << change << ": " << r.err;
    }
    EXPECT_EQ(Info(ref)[kPStatus].ToString(), "periodic");
    EXPECT_EQ(Jobs({"--pause", ref}).rc, 2) << "a change needs the user";

    Captured paused = Jobs({"--pause", ref, "--user", "ADMIN"});
    EXPECT_EQ(paused.rc, 0) << paused.err;
    EXPECT_EQ(paused.out, ref + " paused\n");
    EXPECT_EQ(Jobs({"--pause", ref, "--user", "ADMIN"}).rc, 1) << "already paused";
    clock.Set("202612031200");
    Settled(control, 3);
    EXPECT_EQ(Count(Runs(ref)), 1) << "a paused job makes no runs";

    // Resumed: the runs that fell into the pause are not made; the next is tomorrow's.
    EXPECT_EQ(Jobs({"--resume", ref, "--user", "ADMIN"}).out, ref + " periodic\n");
    EXPECT_EQ(vel::DateToYmd(Info(ref)[kPNextRun].ToDate()), "20261204");
    clock.Set("202612040900");
    Variant runs = WaitRuns(ref, 2);
    ASSERT_EQ(Count(runs), 2);
    EXPECT_EQ(vel::DateToYmd(runs[1][1].ToDate()), "20261204");

    EXPECT_EQ(Jobs({"--cancel", ref, "--user", "ADMIN"}).out, ref + " cancelled\n");
    clock.Set("202612080900");
    Settled(control, 8);
    EXPECT_EQ(Count(Runs(ref)), 2);
    Captured again = Jobs({"--resume", ref, "--user", "ADMIN"});
    EXPECT_EQ(again.rc, 1);
    EXPECT_NE(again.err.find("cancelled"), std::string::npos) << again.err;
    EXPECT_EQ(Jobs({"--next", "3", ref}).out, "") << "a cancelled job has no next runs";

    // Not a periodic job at all.
    EXPECT_EQ(Jobs({"--pause", runs[0][0].ToString(), "--user", "ADMIN"}).rc, 1);
}

TEST_F(PeriodicJobs, TwoServersOnOneDatabaseMakeEachRunOnce) {
    Start("202612010700");
    ServerProcess second(dir.File("jobs.db"));
    Periodic p;
    p.rule = Variant::Of({3, 2.0});  // every 2 hours: many runs fall due at once
    p.range = Variant::Of({W("20261201"), 1, W("8")});
    std::string ref = Submit(p);

    clock.Set("202612020700");
    Variant runs = WaitRuns(ref, 8);
    ASSERT_EQ(Count(runs), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(runs[i][2].ToString(), "done") << i << ": " << runs[i][3].ToString();
        char when[32];
        std::snprintf(when, sizeof when, "2026-12-01 %02d:00:00", 8 + 2 * i);
        EXPECT_EQ(velserver::DateTimeText(runs[i][1].ToDate()), when) << i;
    }
    // Every run job on either server is one of the eight, none twice.
    Variant all = Server().Call("JobList", {Variant("ADMIN")});
    EXPECT_EQ(Count(all), 9) << "the periodic job and its eight runs";
    EXPECT_EQ(Info(ref)[kPStatus].ToString(), "ended");
}

}  // namespace
