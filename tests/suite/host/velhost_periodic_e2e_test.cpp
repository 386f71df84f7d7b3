// The whole road of a periodic job as a person takes it: the periodic page filled in through
// velhost run against a real velserver on a test clock, the job the server keeps, its rule and
// next runs on dates worked out from the calendar, the runs the clock brings with the months
// of their own dates in their reports, a server killed between two runs, and pause, resume and
// cancel by the owner and by somebody else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class VelhostPeriodicE2E : public ::testing::Test {
protected:
    VelhostPeriodicE2E() : clock_("VEL_SERVER_NOW", SetClock("202612021000")) { StartServer(); }

    void StartServer() { server_ = std::make_unique<ServerProcess>(dir_.File("server.db")); }

    // The server reads its clock from this file at every look.
    std::string SetClock(const char* yyyymmddhhmm) {
        dir_.Write("clock.new", std::string(yyyymmddhhmm) + "\n");
        std::rename(dir_.File("clock.new").c_str(), dir_.File("clock").c_str());
        return "@" + dir_.File("clock");
    }

    std::string Run(const std::string& words, int* rc = nullptr) {
        return veltest::ShellOutput("env -u VEL_REGISTRY TMPDIR=" + Quote(dir_.Path()) + " " + words + " 2>&1", rc);
    }
    std::string Bin(const char* name) { return Quote(std::string(VEL_BIN_DIR) + "/" + name); }
    std::string Server() const { return " --server localhost:" + std::to_string(server_->Port()); }

    // Plays the script as DS and answers the reference of the job OK sent ("" when none).
    std::string Submit(const std::string& script, std::string* out = nullptr) {
        dir_.Write("script.txt", script);
        std::string o = Run(Bin("velhost") + " run" + Server() + " " + Bin("QMLK07C.so") + " " + Quote(dir_.File("script.txt")));
        if (out) *out = o;
        size_t at = o.find("result 1 \"");
        if (at == std::string::npos) return "";
        at += 10;
        return o.substr(at, o.find('"', at) - at);
    }
    std::string Jobs(const std::string& words, const std::string& user = "DS", int* rc = nullptr) {
        std::string password = user == "OT" ? "other" : veltest::DemoPasswordOf(user);
        return Run("VEL_PASSWORD=" + Quote(password) + " " + Bin("velhost") + " jobs" + Server() + " --user " + user + " " + words,
                   rc);
    }

    // The block velhost jobs prints for one job: its line and the indented lines under it.
    std::string JobBlock(const std::string& ref) {
        std::string block;
        bool in = false;
        for (const std::string& line : Lines(Jobs(""))) {
            if (line.rfind(ref + " ", 0) == 0) in = true;
            else if (in && line.rfind("    ", 0) != 0) break;
            if (in) block += line + "\n";
        }
        return block;
    }
    // The references of the job's runs, once `n` of them are made and finished.
    std::vector<std::string> WaitRuns(const std::string& ref, size_t n) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        for (;;) {
            std::vector<std::string> refs;
            bool finished = true;
            for (const std::string& line : Lines(JobBlock(ref))) {
                if (line.rfind("    run ", 0) != 0) continue;
                refs.push_back(line.substr(8, line.find(' ', 8) - 8));
                finished = finished && (line.find(" done") != std::string::npos || line.find(" failed") != std::string::npos);
            }
            if ((refs.size() >= n && finished) || std::chrono::steady_clock::now() > until) return refs;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    // The year-month the run's HTML report was made for.
    std::string ReportedMonth(const std::string& runRef) {
        std::string out = Run("VEL_PASSWORD=demo " + Bin("velhost") + " report " + runRef + Server() + " --user DS --format html");
        size_t at = out.find("选择年月");
        size_t cell = at == std::string::npos ? at : out.find("<td>", at);
        return cell == std::string::npos ? "no year-month in " + out : out.substr(cell + 4, 7);
    }

    veltest::TempDir dir_;
    // Set before the server starts, which reads VEL_SERVER_NOW once.
    veltest::ScopedEnv clock_;
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
    std::unique_ptr<ServerProcess> server_;
};

// The first lines of the form, the periodic page's run time and start, then `steps`.
std::string PeriodicScript(const std::string& start, const std::string& steps) {
    return "type ed01 2026/12\nclick chkHTML\nclick btnPeriod\nset sePeriodHour 8\nset sePeriodMin 30\nset meStartDate " + start +
           "\n" + steps +
           // ed01 moves with each run: the month before the run date.
           "click edChangeDate\nset seDay1 -1\nkey seDay1 Tab\nclick btnOk\n";
}

}  // namespace

TEST_F(VelhostPeriodicE2E, WeeklyPreviousMonthRunsReportTheirOwnMonthsUntilTheEndDate) {
    std::string out;
    std::string ref = Submit(PeriodicScript("2026/12/02", "click rdoEveryWeek\nset meWeek 1\nselect cboDayofWeek #1\n"
                                                          "click rbCycleRang_3\nset meEndDate 2027/01/10\nkey meEndDate Tab\n"),
                             &out);
    ASSERT_FALSE(ref.empty()) << out;
    EXPECT_NE(out.find("作业已送出"), std::string::npos) << out;
    EXPECT_EQ(ref.rfind("J20261202-", 0), 0u) << "the reference carries the server's date: " << ref;

    std::string block = JobBlock(ref);
    EXPECT_NE(block.find(ref + "  periodic  QMLK07  DS  timed"), std::string::npos) << block;
    EXPECT_NE(block.find("    rule: every week on Monday at 08:30, from 2026-12-02 until 2027-01-10\n"), std::string::npos) << block;
    EXPECT_NE(block.find("    next run: 2026-12-07 08:30:00\n"), std::string::npos) << block;

    // The server's next runs: the Mondays from the one after the Wednesday start up to the end date.
    EXPECT_EQ(Jobs("--next 9 " + ref),
              "2026-12-07 08:30:00\n2026-12-14 08:30:00\n2026-12-21 08:30:00\n2026-12-28 08:30:00\n2027-01-04 08:30:00\n");

    SetClock("202612070900");
    std::vector<std::string> runs = WaitRuns(ref, 1);
    ASSERT_EQ(runs.size(), 1u) << JobBlock(ref);

    // Killed between two runs; three fall due while it is down and are made once each.
    server_->Kill();
    SetClock("202612291000");
    StartServer();
    runs = WaitRuns(ref, 4);
    ASSERT_EQ(runs.size(), 4u) << JobBlock(ref);
    SetClock("202701111000");
    runs = WaitRuns(ref, 5);
    ASSERT_EQ(runs.size(), 5u) << JobBlock(ref);
    block = JobBlock(ref);
    for (const char* day : {"2026-12-07", "2026-12-14", "2026-12-21", "2026-12-28", "2027-01-04"}) {
        size_t at = block.find(std::string(day) + " 08:30:00  done");
        EXPECT_NE(at, std::string::npos) << day << "\n" << block;
        EXPECT_EQ(block.find(std::string(day) + " 08:30:00  done", at + 1), std::string::npos) << day << " twice\n" << block;
    }
    const char* months[] = {"2026/11", "2026/11", "2026/11", "2026/11", "2026/12"};
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(ReportedMonth(runs[i]), months[i]) << "run " << i;
    block = JobBlock(ref);
    EXPECT_NE(block.find(ref + "  ended"), std::string::npos) << block;
    EXPECT_EQ(block.find("    run J", block.find(runs[4])), std::string::npos) << "a run past the end date\n" << block;
}

TEST_F(VelhostPeriodicE2E, EachCycleStyleAndRangeIsKeptAsTheFormShowsIt) {
    // 2026-12-05 is a Saturday. Each case's next runs at 08:30, at most five.
    struct Case {
        const char* start;
        const char* steps;
        const char* words;
        std::vector<const char*> days;  // yyyy-mm-dd, or with the time for the hourly kind
    } cases[] = {
        {"2026/12/05", "click rdoEveryday\nset meDay 3\n", "every 3 days at 08:30, from 2026-12-05, no end",
         {"2026-12-05", "2026-12-08", "2026-12-11", "2026-12-14", "2026-12-17"}},
        {"2026/12/05", "click rdoEveryWeek\nset meWeek 2\nselect cboDayofWeek #5\nclick rbCycleRang_2\nset meCycleRang_2 3\n",
         "every 2 weeks on Friday at 08:30, from 2026-12-05, 3 runs", {"2026-12-18", "2027-01-01", "2027-01-15"}},
        // Day 31 in the shorter months is their last day.
        {"2026/12/05", "click rdoEveryMonth\nclick rdomonth_1\nset meMonth_M1 1\nset meMonth_D 31\nkey meMonth_D Tab\n",
         "every month on day 31 at 08:30, from 2026-12-05, no end",
         {"2026-12-31", "2027-01-31", "2027-02-28", "2027-03-31", "2027-04-30"}},
        // Every second month from the month after the start's, up to the end date.
        {"2026/12/05",
         "click rdoEveryMonth\nclick rdomonth_2\nset meMonth_M2 2\nselect cbo1Month_M2 #4\nselect cbo2Month_M2 #5\n"
         "click rbCycleRang_3\nset meEndDate 2027/06/30\nkey meEndDate Tab\n",
         "every 2 months on the last Friday at 08:30, from 2026-12-05 until 2027-06-30",
         {"2027-01-29", "2027-03-26", "2027-05-28"}},
        {"2026/12/05", "click rdoEveryMonth\nclick rdomonth_2\nset meMonth_M2 1\nselect cbo1Month_M2 #0\nselect cbo2Month_M2 #1\n",
         "every month on the first Monday at 08:30, from 2026-12-05, no end",
         {"2026-12-07", "2027-01-04", "2027-02-01", "2027-03-01", "2027-04-05"}},
        // Hourly from a start still to come: from the start date's run time.
        {"2099/01/05", "click rbEveryHour\ntype edEveryHour 1.5\nclick rbCycleRang_2\nset meCycleRang_2 3\n",
         "every 1.5 hours, from 2099-01-05 08:30, 3 runs", {"2099-01-05 08:30:00", "2099-01-05 10:00:00", "2099-01-05 11:30:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::string out;
        std::string ref = Submit(PeriodicScript(c.start, c.steps), &out);
        ASSERT_FALSE(ref.empty()) << out;
        std::string block = JobBlock(ref);
        EXPECT_NE(block.find(ref + "  periodic"), std::string::npos) << block;
        EXPECT_NE(block.find("    rule: " + std::string(c.words) + "\n"), std::string::npos) << block;
        std::string next;
        for (const char* day : c.days) next += std::string(day) + (std::string(day).size() == 10 ? " 08:30:00\n" : "\n");
        EXPECT_EQ(Jobs("--next 5 " + ref), next);
        EXPECT_NE(block.find("    next run: " + next.substr(0, next.find('\n')) + "\n"), std::string::npos) << block;
    }

    // Hourly from a start already past: from the moment OK sent it, as the system page shows
    // the first run, then every 1.5 hours.
    std::time_t before = std::time(nullptr);
    std::string out;
    std::string ref = Submit(PeriodicScript("2026/12/05", "click rbEveryHour\ntype edEveryHour 1.5\n"), &out);
    std::time_t after = std::time(nullptr);
    ASSERT_FALSE(ref.empty()) << out;
    std::vector<std::string> next = Lines(Jobs("--next 3 " + ref));
    ASSERT_EQ(next.size(), 3u) << Jobs("--next 3 " + ref);
    for (size_t i = 0; i < next.size(); ++i) {
        std::tm tm{};
        ASSERT_NE(strptime(next[i].c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr) << next[i];
        tm.tm_isdst = -1;
        std::time_t at = std::mktime(&tm) - static_cast<std::time_t>(i) * 5400;
        EXPECT_GE(at, before - 1) << next[i];
        EXPECT_LE(at, after + 1) << next[i];
    }
}

TEST_F(VelhostPeriodicE2E, OnlyTheOwnerPausesResumesAndCancels) {
    std::string out;
    const std::string daily = PeriodicScript("2026/12/03", "click rdoEveryday\nset meDay 1\n");
    std::string ref = Submit(daily, &out);
    ASSERT_FALSE(ref.empty()) << out;
    // The same days, left alone: its runs show the server has looked at the clock.
    std::string control = Submit(daily, &out);
    ASSERT_FALSE(control.empty()) << out;
    ASSERT_NE(Run("VEL_PASSWORD=other " + Bin("velctl") + " user add OT --db " + Quote(dir_.File("server.db"))).find("OT"), std::string::npos);

    struct Step {
        const char* words;
        const char* user;
        int rc;
        const char* said;
    } steps[] = {
        {"--pause", "OT", 1, "does not exist"},
        {"--cancel", "ADMIN", 1, "belongs to another user"},
        {"--pause", "DS", 0, " paused"},
        {"--pause", "DS", 1, "is paused"},
        {"--resume", "OT", 1, "does not exist"},
        {"--resume", "DS", 0, " periodic"},
        {"--cancel", "OT", 1, "does not exist"},
        {"--cancel", "DS", 0, " cancelled"},
        {"--resume", "DS", 1, "is cancelled"},
    };
    for (const Step& s : steps) {
        int rc = -1;
        std::string said = Jobs(std::string(s.words) + " " + ref, s.user, &rc);
        EXPECT_EQ(rc, s.rc) << s.words << " as " << s.user << ": " << said;
        EXPECT_NE(said.find(s.said), std::string::npos) << s.words << " as " << s.user << ": " << said;
    }
    // Cancelled: the clock passing the next runs makes none, while the control job, due on
    // the same days, makes its three.
    SetClock("202612051000");
    ASSERT_EQ(WaitRuns(control, 3).size(), 3u) << JobBlock(control);
    EXPECT_EQ(JobBlock(ref).find("    run J"), std::string::npos) << JobBlock(ref);
}

TEST_F(VelhostPeriodicE2E, AnEndDateBeforeTheStartSendsNothing) {
    // Refused on leaving the end date and again by OK; or made so by a later start date, which
    // only OK sees.
    for (const char* steps : {"click rbCycleRang_3\nset meEndDate 2026/12/09\nkey meEndDate Tab\n",
                              "click rbCycleRang_3\nset meEndDate 2026/12/12\nkey meEndDate Tab\nset meStartDate 2026/12/15\n"}) {
        SCOPED_TRACE(steps);
        std::string out;
        std::string ref = Submit(PeriodicScript("2026/12/10", std::string("click rdoEveryday\n") + steps), &out);
        EXPECT_EQ(ref, "") << out;
        EXPECT_NE(out.find("dialog error 退出日期不可早于开始日期！"), std::string::npos) << out;
        EXPECT_EQ(out.find("作业已送出"), std::string::npos) << out;
    }
    EXPECT_EQ(Jobs(""), "") << "no job reached the server";
}
