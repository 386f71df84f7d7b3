// The periodic page as a person meets it through velhost run: the schedule each cycle style
// sends with its first run (dates worked out by hand from the calendar), the page's field
// checks, and periodic mode going down and up.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/json.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }

std::string PlayLocal(veltest::TempDir& dir, const std::string& script) {
    dir.Write("script.txt", script);
    std::string cmd = "env -u VEL_REGISTRY VEL_SERVER_DB=" + Quote(dir.File("local.db")) + " TMPDIR=" + Quote(dir.Path()) +
                      " " + Quote(std::string(VEL_BIN_DIR) + "/velhost") + " run --local " +
                      Quote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " + Quote(dir.File("script.txt")) + " 2>&1";
    return veltest::ShellOutput(cmd);
}

// Every "params=" line of the output, parsed.
std::vector<vel::Variant> ParamsLines(const std::string& out) {
    std::vector<vel::Variant> all;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("params=", 0) == 0) all.push_back(vel::ParseJson(line.substr(7)));
    return all;
}

// "2024/12/4 8:05:00" -> "20241204 8:05:00"; a date-only text keeps no time.
std::string StartText(const vel::Variant& v) {
    std::string t = v.ToString();
    int y = 0, m = 0, d = 0;
    char rest[32] = {};
    if (std::sscanf(t.c_str(), "%d/%d/%d %31s", &y, &m, &d, rest) < 3) return t;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%s%s", y, m, d, rest[0] ? " " : "", rest);
    return buf;
}

std::string Today() {
    time_t t = std::time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &local);
    return buf;
}

struct Schedule {
    std::string start;   // as typed, yyyy/mm/dd
    std::string steps;   // script lines choosing the style
    std::string what;    // the rule in short
    std::string sent;    // the rule as the package carries it
    std::string first;   // the first run date
};

// 2024-12-04 is a Wednesday; December 2024 begins on a Sunday and ends on a Tuesday.
std::vector<Schedule> Schedules() {
    std::vector<Schedule> s;
    s.push_back({"2024/12/04", "click rdoEveryday\nset meDay 3\n", "daily:3", R"([0,"3"])", "20241204"});
    // Every week: a weekday on or after the start's stays in its week, an earlier one is next week's.
    const char* weekly[] = {"20241208", "20241209", "20241210", "20241204", "20241205", "20241206", "20241207"};
    for (int wd = 0; wd < 7; ++wd)
        s.push_back({"2024/12/04", "click rdoEveryWeek\nset meWeek 1\nselect cboDayofWeek #" + std::to_string(wd) + "\n",
                     "weekly:1:" + std::to_string(wd), "[1,[\"1\"," + std::to_string(wd) + "]]", weekly[wd]});
    s.push_back({"2024/12/04", "click rdoEveryWeek\nset meWeek 2\nselect cboDayofWeek #1\n", "weekly:2:1", R"([1,["2",1]])",
                 "20241216"});
    // Day 31 in a 30-day month and in February; a day already past in the start month.
    const std::pair<const char*, const char*> day31[] = {{"2024/11/15", "20241130"}, {"2025/02/10", "20250228"}};
    for (const auto& [start, first] : day31)
        s.push_back({start, "click rdoEveryMonth\nclick rdomonth_1\nset meMonth_M1 1\nset meMonth_D 31\n", "monthly-day:1:31",
                     R"([2,[0,"1","31"]])", first});
    s.push_back({"2024/12/15", "click rdoEveryMonth\nclick rdomonth_1\nset meMonth_M1 2\nset meMonth_D 10\n", "monthly-day:2:10",
                 R"([2,[0,"2","10"]])", "20250210"});
    // The first to fourth and the last Monday of December 2024.
    const char* mondays[] = {"20241202", "20241209", "20241216", "20241223", "20241230"};
    for (int ordinal = 0; ordinal < 5; ++ordinal)
        s.push_back({"2024/12/01",
                     "click rdoEveryMonth\nclick rdomonth_2\nset meMonth_M2 1\nselect cbo1Month_M2 #" + std::to_string(ordinal) +
                         "\nselect cbo2Month_M2 #1\n",
                     "monthly-weekday:1:" + std::to_string(ordinal) + ":1", "[2,[1,\"1\"," + std::to_string(ordinal) + ",1]]",
                     mondays[ordinal]});
    return s;
}

}  // namespace

TEST(VelhostPeriod, EachCycleStyleSendsItsRuleAndItsFirstRun) {
    veltest::TempDir dir;
    std::vector<Schedule> schedules = Schedules();
    std::string script = "type ed01 2024/03\nclick btnPeriod\nset sePeriodHour 8\nset sePeriodMin 5\n";
    for (const Schedule& s : schedules) script += "set meStartDate " + s.start + "\n" + s.steps + "params\n";
    // Hourly, a decimal step: the point is refused while the edit is empty and a second time.
    script += "set meStartDate 2024/12/04\nclick rbEveryHour\ntype edEveryHour .1..5\nshow edEveryHour.Text\nparams\n";
    std::string out = PlayLocal(dir, script);
    std::vector<vel::Variant> sent = ParamsLines(out);
    ASSERT_EQ(sent.size(), schedules.size() + 1) << out;

    for (size_t i = 0; i < schedules.size(); ++i) {
        const Schedule& s = schedules[i];
        SCOPED_TRACE(s.what + " from " + s.start);
        const vel::Variant& p = sent[i];
        ASSERT_EQ(p.HighBound(), 4) << out;
        const vel::Variant& env = p[0];
        EXPECT_EQ(env[8].ToString(), "r");
        EXPECT_EQ(env[9].ToInt(), 2);
        EXPECT_EQ(StartText(env[10]), s.first + " 8:05:00");
        std::string ymd = s.start.substr(0, 4) + s.start.substr(5, 2) + s.start.substr(8, 2);
        EXPECT_EQ(vel::ToJson(p[3]), "[\"Y\",\"08:05\"," + s.sent + ",[\"" + ymd + "\",0]]");
        EXPECT_EQ(vel::ToJson(p[4]), "[1,\"1\\u0003ed01\\u0003N\\u00030\\u00031\\u00030\\u00030\\u0003M\\u00031\"]");
    }
    EXPECT_NE(out.find("edEveryHour.Text=1.5\n"), std::string::npos) << out;
    const vel::Variant& hourly = sent.back();
    EXPECT_EQ(vel::ToJson(hourly[3][2]), "[3,1.5]");
    // An hourly job starts when it is sent.
    EXPECT_EQ(StartText(hourly[0][10]).substr(0, 8), Today());
}

TEST(VelhostPeriod, DynamicYearMonthMovesWithTheFirstRun) {
    veltest::TempDir dir;
    std::string out = PlayLocal(dir,
                                "type ed01 2024/03\nclick btnPeriod\nset meStartDate 2024/12/04\n"
                                "click rbCycleRang_3\nset meEndDate 2025/03/01\n"
                                "click edChangeDate\nset seDay1 -1\nkey seDay1 Tab\nparams\n"
                                "set meCycleRang_2 5\nkey meCycleRang_2 Tab\nshow rbCycleRang_2.Checked\nparams\n"
                                // Passing through the fields chooses no range.
                                "click rbCycleRang_1\nset meCycleRang_2 \nkey meCycleRang_2 Tab\nset meEndDate \n"
                                "key meEndDate Tab\nshow rbCycleRang_1.Checked\nshow meCycleRang_2.Text\n");
    std::vector<vel::Variant> sent = ParamsLines(out);
    ASSERT_EQ(sent.size(), 2u) << out;
    // The month before the first run, not the month typed.
    EXPECT_EQ(sent[0][2][0].ToString(), "202411") << out;
    EXPECT_EQ(vel::ToJson(sent[0][3][3]), R"(["20241204",2,"20250301"])");
    EXPECT_EQ(vel::ToJson(sent[0][4]), "[1,\"1\\u0003ed01\\u0003Y\\u0003-1\\u00031\\u00030\\u00030\\u0003M\\u00031\"]");
    EXPECT_NE(out.find("rbCycleRang_2.Checked=True\n"), std::string::npos) << out;
    EXPECT_EQ(vel::ToJson(sent[1][3][3]), R"(["20241204",1,"5"])");
    EXPECT_NE(out.find("rbCycleRang_1.Checked=True\nmeCycleRang_2.Text=1\n"), std::string::npos) << out;
}

TEST(VelhostPeriod, FieldChecksOnLeavingAControl) {
    veltest::TempDir dir;
    std::string out = PlayLocal(dir,
                                "type ed01 2024/03\nclick btnPeriod\n"
                                "set meDay 0\nkey meDay Tab\nshow meDay.Text\n"
                                "set meDay x\nkey meDay Tab\nshow meDay.Text\n"
                                "click rdoEveryWeek\nset meWeek 0\nkey meWeek Tab\nshow meWeek.Text\nset meWeek \nkey meWeek Tab\nshow meWeek.Text\n"
                                "click rdoEveryMonth\nset meMonth_M1 0\nkey meMonth_M1 Tab\nshow meMonth_M1.Text\n"
                                "set meMonth_D 32\nkey meMonth_D Tab\nshow meMonth_D.Text\n"
                                "set meMonth_D 0\nkey meMonth_D Tab\nshow meMonth_D.Text\n"
                                "click rdomonth_2\nset meMonth_M2 0\nkey meMonth_M2 Tab\nshow meMonth_M2.Text\n"
                                "set meCycleRang_2 0\nkey meCycleRang_2 Tab\nshow meCycleRang_2.Text\n"
                                "click rbEveryHour\ntype edEveryHour 2a.5.\nshow edEveryHour.Text\n"
                                "set edEveryHour 0\nkey edEveryHour Tab\nshow edEveryHour.Text\n"
                                // An end date before the start is refused and keeps the focus.
                                "set meStartDate 2024/12/04\nclick rbCycleRang_3\nset meEndDate 2024/12/01\n"
                                "key meEndDate Tab\nshow frmQMLK07.ActiveControl\n"
                                "set meEndDate 2024/12/04\nkey meEndDate Tab\nshow frmQMLK07.ActiveControl\n");
    for (const char* line : {"meDay.Text=1\nmeDay.Text=1", "meWeek.Text=1\nmeWeek.Text=1", "meMonth_M1.Text=1", "meMonth_D.Text=31\nmeMonth_D.Text=1",
                             "meMonth_M2.Text=1", "meCycleRang_2.Text=1", "edEveryHour.Text=2.5\nedEveryHour.Text=1"})
        EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
    size_t refused = out.find("dialog error 退出日期不可早于开始日期！\n");
    ASSERT_NE(refused, std::string::npos) << out;
    size_t kept = out.find("frmQMLK07.ActiveControl=meEndDate\n", refused);
    EXPECT_NE(kept, std::string::npos) << out;
    // The same day as the start is a valid end: the focus moves on.
    EXPECT_NE(out.find("frmQMLK07.ActiveControl=cbocondition\n", kept), std::string::npos) << out;
}

TEST(VelhostPeriod, ToggleRestoresTheQueueAndKeepsTheCycleStyle) {
    veltest::TempDir dir;
    std::string out = PlayLocal(dir,
                                "type ed01 2024/03\nclick btnPeriod\nshow meDay.Color\nshow meStartDate.Color\nshow edDate.Color\n"
                                "show grpGenTime.Enabled\nshow rdoExceptTime.Checked\nshow pgOption.ActivePage\n"
                                "click rdoEveryMonth\nclick rdomonth_2\nshow meMonth_M2.Color\nshow meMonth_M1.Color\n"
                                "click btnPeriod\nshow btnPeriod.Down\nshow tsPeriodOption.TabVisible\n"
                                "show rdoQueue.Checked\nshow grpGenTime.Enabled\nshow meMonth_M2.Color\nshow ed01.Color\n"
                                "params\n"
                                "click btnPeriod\nshow rdoEveryMonth.Checked\nshow rdomonth_2.Checked\nshow pnMonth.Visible\n"
                                "show meMonth_M2.Color\n"
                                // A wrong push is refused; a push naming the year-month checks it.
                                "push [0,[true,[[\"nosuch\"],[\"x\"]]]]\npush [0,[true,[[\"ed01\"],[\"202403\"]]]]\n");
    const std::string yellow = "11534335", window = "-2147483643";
    for (const std::string& line :
         {"meDay.Color=" + yellow + "\nmeStartDate.Color=" + yellow + "\nedDate.Color=" + yellow +
              "\ngrpGenTime.Enabled=False\nrdoExceptTime.Checked=True\npgOption.ActivePage=tsPeriodOption",
          "meMonth_M2.Color=" + yellow + "\nmeMonth_M1.Color=" + window,
          "btnPeriod.Down=False\ntsPeriodOption.TabVisible=False\nrdoQueue.Checked=True\ngrpGenTime.Enabled=True\n"
          "meMonth_M2.Color=" + window + "\ned01.Color=" + yellow,
          "rdoEveryMonth.Checked=True\nrdomonth_2.Checked=True\npnMonth.Visible=True\nmeMonth_M2.Color=" + yellow,
          std::string("dialog warning 条件内容与画面栏位不符，无法套用！"), std::string("push 0")})
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    // Out of periodic mode the set is the plain three elements, queued, upper-case kind.
    std::vector<vel::Variant> sent = ParamsLines(out);
    ASSERT_EQ(sent.size(), 1u) << out;
    EXPECT_EQ(sent[0].HighBound(), 2);
    EXPECT_EQ(sent[0][0][8].ToString(), "R");
    EXPECT_EQ(sent[0][0][9].ToInt(), 0);
}

TEST(VelhostPeriod, SystemPageShowsTheFirstRun) {
    veltest::TempDir dir;
    std::string out = PlayLocal(dir,
                                "type ed01 2024/03\nclick btnPeriod\nset meStartDate 2024/12/04\nset sePeriodHour 9\n"
                                "set sePeriodMin 45\nclick rdoEveryWeek\nselect cboDayofWeek #1\n"
                                "key edPrintDate Tab\nshow pgOption.ActivePage\nshow edDate.Text\nshow edHour.Text\nshow edMin.Text\n");
    // The Monday after a Wednesday start.
    EXPECT_NE(out.find("pgOption.ActivePage=tsOption2\nedDate.Text=2024/12/09\nedHour.Text=9\nedMin.Text=45\n"),
              std::string::npos)
        << out;
}
