// Periodic jobs as a person sends them through velhost run, where they used to turn into
// something else on the way: a required field missing at OK, OK pressed while a wrong count
// or run time is still being typed, a schedule the server cannot run, and a start date
// already past.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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
std::string Bin(const char* name) { return Quote(std::string(VEL_BIN_DIR) + "/" + name); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// The reference OK's job was given, "" when none was.
std::string SentReference(const std::string& out) {
    size_t at = out.find("result 1 \"");
    if (at == std::string::npos) return "";
    at += 10;
    return out.substr(at, out.find('"', at) - at);
}

// The block velhost jobs prints for one job: its line and the indented lines under it.
std::string JobBlock(const std::string& jobs, const std::string& ref) {
    std::string block;
    bool in = false;
    for (const std::string& line : Lines(jobs)) {
        if (line.rfind(ref + " ", 0) == 0) in = true;
        else if (in && line.rfind("    ", 0) != 0) break;
        if (in) block += line + "\n";
    }
    return block;
}

// The form's first lines, periodic mode and the run time 08:30.
const std::string kPeriodic = "type ed01 2026/12\nclick btnPeriod\nset sePeriodHour 8\nset sePeriodMin 30\n";

// velhost run and velhost jobs in local mode, on one database of their own.
class LocalPeriodFaults : public ::testing::Test {
protected:
    std::string Run(const std::string& words) {
        return veltest::ShellOutput("env -u VEL_REGISTRY VEL_SERVER_DB=" + Quote(dir_.File("local.db")) +
                                    " TMPDIR=" + Quote(dir_.Path()) + " " + words + " 2>&1");
    }
    std::string Play(const std::string& script) {
        dir_.Write("script.txt", script);
        return Run(Bin("velhost") + " run --local " + Bin("QMLK07C.so") + " " + Quote(dir_.File("script.txt")));
    }
    std::string Jobs() { return Run(Bin("velhost") + " jobs --local --user DS"); }

    veltest::TempDir dir_;
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
};

}  // namespace

TEST_F(LocalPeriodFaults, ARequiredFieldMissingAtOkKeepsTheJobPeriodic) {
    // The weekly count emptied on the periodic page, then the year-month on the first page:
    // each OK names the missing field and the job stays periodic until it is sent.
    std::string out = Play(kPeriodic +
                           "click rdoEveryWeek\nset meWeek \nclick btnOk\n"
                           "show btnPeriod.Down\nshow tsPeriodOption.TabVisible\nshow pgOption.ActivePage\n"
                           "set meWeek 2\nset ed01 \nclick btnOk\n"
                           "show btnPeriod.Down\nshow tsPeriodOption.TabVisible\nshow pgOption.ActivePage\n"
                           "type ed01 2026/12\nclick btnOk\n");
    const std::string stays = "dialog error 必填栏位不可空白！\nanswer default ok\n"
                              "btnPeriod.Down=True\ntsPeriodOption.TabVisible=True\npgOption.ActivePage=";
    size_t first = out.find(stays + "tsPeriodOption\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(stays + "tsOption1\n", first), std::string::npos) << out;
    std::string ref = SentReference(out);
    ASSERT_FALSE(ref.empty()) << out;
    std::string block = JobBlock(Jobs(), ref);
    EXPECT_TRUE(Has(block, ref + "  periodic  QMLK07  DS  timed")) << block;
    EXPECT_TRUE(Has(block, "    rule: every 2 weeks on Sunday at 08:30, from ")) << block;

    // Putting the toggle down with the year-month missing undoes the click, tab and all.
    out = Play("click btnPeriod\nshow btnPeriod.Down\nshow tsPeriodOption.TabVisible\nshow rdoQueue.Checked\n");
    EXPECT_TRUE(Has(out, "dialog error 必填栏位不可空白！\nanswer default ok\nbtnPeriod.Down=False\n"
                         "tsPeriodOption.TabVisible=False\nrdoQueue.Checked=True\n"))
        << out;
}

TEST_F(LocalPeriodFaults, RunTimeAndCountsStillBeingTypedAtOkAreKeptWithinTheirLimits) {
    // Leaving a spin puts a number beyond its limits back to the nearest one.
    std::string out = Play(kPeriodic + "set sePeriodHour 25\nkey sePeriodHour Tab\nshow sePeriodHour.Text\n"
                                       "set sePeriodMin 75\nkey sePeriodMin Tab\nshow sePeriodMin.Text\n");
    EXPECT_TRUE(Has(out, "sePeriodHour.Text=23\n")) << out;
    EXPECT_TRUE(Has(out, "sePeriodMin.Text=59\n")) << out;

    // OK pressed with the focus still in the field corrects it as leaving would have.
    struct Case {
        const char* steps;
        const char* rule;  // how velhost jobs words the job's rule, and how it ends its line
        const char* ends;
    } cases[] = {
        {"set sePeriodHour 25\n", "every day at 23:30", ", no end\n"},
        {"set sePeriodMin 75\n", "every day at 08:59", ", no end\n"},
        {"click rdoEveryWeek\nset meWeek 0\n", "every week on Sunday at 08:30", ", no end\n"},
        {"set meDay 0\n", "every day at 08:30", ", no end\n"},
        {"click rdoEveryMonth\nset meMonth_D 45\n", "every month on day 31 at 08:30", ", no end\n"},
        {"click rbEveryHour\nset edEveryHour 0\n", "every 1 hour, from ", ", no end\n"},
        {"click rbCycleRang_2\nset meCycleRang_2 0\n", "every day at 08:30", ", 1 run\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        out = Play(kPeriodic + c.steps + "click btnOk\n");
        EXPECT_FALSE(Has(out, "日期或时间格式不正确")) << out;
        std::string ref = SentReference(out);
        ASSERT_FALSE(ref.empty()) << out;
        std::string block = JobBlock(Jobs(), ref);
        EXPECT_TRUE(Has(block, ref + "  periodic")) << block;
        size_t rule = block.find("    rule: " + std::string(c.rule));
        ASSERT_NE(rule, std::string::npos) << block;
        EXPECT_TRUE(Has(block.substr(rule, block.find('\n', rule) + 1 - rule), c.ends)) << block;
    }

    // A start so late that the rule has no date after it is blamed on the start date.
    out = Play(kPeriodic + "set meStartDate 9999/12/15\nclick rdoEveryMonth\nclick btnOk\nshow frmQMLK07.ActiveControl\n");
    EXPECT_TRUE(Has(out, "dialog error 开始日期填写错误！\nanswer default ok\nfrmQMLK07.ActiveControl=meStartDate\n")) << out;
    EXPECT_FALSE(Has(out, "作业已送出")) << out;
}

namespace {

// velhost run against a real velserver whose clock the test sets.
class ServedPeriodFaults : public ::testing::Test {
protected:
    ServedPeriodFaults() : clock_("VEL_SERVER_NOW", SetClock("202612191000")) {
        server_ = std::make_unique<ServerProcess>(dir_.File("server.db"));
    }

    // The server reads its clock from this file at every look.
    std::string SetClock(const char* yyyymmddhhmm) {
        dir_.Write("clock.new", std::string(yyyymmddhhmm) + "\n");
        std::rename(dir_.File("clock.new").c_str(), dir_.File("clock").c_str());
        return "@" + dir_.File("clock");
    }
    std::string Run(const std::string& words) {
        return veltest::ShellOutput("env -u VEL_REGISTRY TMPDIR=" + Quote(dir_.Path()) + " " + words + " 2>&1");
    }
    std::string Server() const { return " --server localhost:" + std::to_string(server_->Port()); }
    std::string Play(const std::string& script) {
        dir_.Write("script.txt", script);
        return Run(Bin("velhost") + " run" + Server() + " " + Bin("QMLK07C.so") + " " + Quote(dir_.File("script.txt")));
    }
    std::string Jobs(const std::string& words = "") { return Run(Bin("velhost") + " jobs" + Server() + " --user DS " + words); }

    veltest::TempDir dir_;
    veltest::ScopedEnv clock_;
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
    std::unique_ptr<ServerProcess> server_;
};

}  // namespace

TEST_F(ServedPeriodFaults, AScheduleTheServerCannotRunIsRefusedWhereThePersonSeesIt) {
    struct Case {
        const char* steps;
        const char* reason;
    } cases[] = {
        // Not a step of whole minutes: no correction on leaving catches it.
        {"click rbEveryHour\nset edEveryHour 0.001\n", "every-hours step"},
        // Started and ended before the job is sent: it would never run.
        {"set meStartDate 2026/12/01\nclick rbCycleRang_3\nset meEndDate 2026/12/10\n", "range ends before the first run"},
    };
    std::string before = Jobs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::string out = Play(kPeriodic + c.steps + "click btnOk\nshow btnPeriod.Down\n");
        EXPECT_TRUE(Has(out, "dialog error 执行失败：")) << out;
        EXPECT_TRUE(Has(out, c.reason)) << out;
        EXPECT_FALSE(Has(out, "作业已送出")) << out;
        // The form stays for the person to mend the schedule.
        EXPECT_TRUE(Has(out, "btnPeriod.Down=True\n")) << out;
    }
    EXPECT_EQ(Jobs(), before) << "a refused job is not kept";
}

TEST_F(ServedPeriodFaults, AStartDateAlreadyPastMakesNoRunForTheDaysGoneBy) {
    // Weekly on Monday from Sunday 2026/11/01, sent on Saturday 2026/12/19 at 10:00; the
    // year-month is the month before each run.
    std::string out = Play(kPeriodic +
                           "set meStartDate 2026/11/01\nclick rdoEveryWeek\nset meWeek 1\nselect cboDayofWeek #1\n"
                           "click chkHTML\nclick edChangeDate\nset seDay1 -1\nkey seDay1 Tab\nclick btnOk\n");
    std::string ref = SentReference(out);
    ASSERT_FALSE(ref.empty()) << out;
    EXPECT_EQ(Jobs("--next 2 " + ref), "2026-12-21 08:30:00\n2026-12-28 08:30:00\n");

    // The first run comes on its Monday; a run made for 2026/11/02 when the job arrived would
    // stand before it in the list.
    SetClock("202612210900");
    std::string runs;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(300))) {
        runs.clear();
        for (const std::string& line : Lines(JobBlock(Jobs(), ref)))
            if (line.rfind("    run ", 0) == 0) runs += line + "\n";
        if (Has(runs, " done") || Has(runs, " failed")) break;
    }
    std::vector<std::string> made = Lines(runs);
    ASSERT_EQ(made.size(), 1u) << runs;
    EXPECT_TRUE(Has(made[0], "2026-12-21 08:30:00  done")) << runs;

    std::string runRef = made[0].substr(8, made[0].find(' ', 8) - 8);
    std::string html = Run(Bin("velhost") + " report " + runRef + Server() + " --user DS --format html");
    size_t at = html.find("选择年月");
    ASSERT_NE(at, std::string::npos) << html;
    EXPECT_EQ(html.substr(html.find("<td>", at) + 4, 7), "2026/11") << html;
}
