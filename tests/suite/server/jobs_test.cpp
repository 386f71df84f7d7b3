// Jobs run by a real velserver: queue order, real-time and timed jobs, failures, restarts,
// the cost difference report's rows and HTML, and velhost's job commands.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/net/socket_connection.h"
#include "platform/net/wire.h"
#include "platform/text/codepage.h"
#include "suite/host/job_commands.h"
#include "suite/server/job_params.h"
#include "suite/server/server_store.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/captured_command.h"
#include "tests/support/demo_users.h"

using vel::Variant;
namespace net = vel::net;

namespace {

// The exact first line of every CSV output. It has nine columns, and RowKeys expects nine cells on
// every data line: the item is in cell 0, the warehouse in cell 2 and the difference in cell 8. A
// report without rows is this line plus CR LF alone.
constexpr const char* kCsvHeader = "品号,品名,仓库,仓库名称,数量,金额,单位成本,标准成本,差异金额";

// Columns of a JobList / JobStatus row.
enum { kRef, kProgram, kUser, kMode, kStatus, kSubmitted, kRunAt, kStarted, kFinished, kError, kOutputs, kRows };

// Recorded job errors come back in the GB code page, so Chinese text expected inside them must be
// converted too before a byte search can match.
std::string Gbk(const char* utf8) { return vel::Utf8ToCodePage(utf8, vel::kCodePageGB); }
// The form sends its texts as wide strings, so every text in a packed job goes through this.
Variant W(const char* utf8) { return Variant(vel::Utf8ToWide(utf8)); }

// Builds a three-element condition: a range marker, then the begin and end codes. The cases below
// show that an empty begin or end leaves that side open: Range("B", "") admits P001, and Range("",
// "") admits every code.
Variant Range(const char* begin, const char* end) { return Variant::Of({W("\x04"), W(begin), W(end)}); }

// Builds a zero-based list condition: element 0 is the list marker, then one pair per code with a
// fixed filler name. An empty list holds only the marker, and the server then takes every
// warehouse, as one case below shows.
Variant List(std::initializer_list<const char*> codes) {
    Variant v = Variant::Array(0, static_cast<int>(codes.size()));
    v[0] = W("\x05");
    int i = 1;
    for (const char* c : codes) v[i++] = Variant::Of({W(c), W("名称")});
    return v;
}

// A cost difference job packed as the report form packs it (texts wide, as it sends them).
struct Job {
    // The defaults give a queued job (mode 0) for month 202612 over all items and warehouses that
    // keeps only rows with differences. Flags 1 gives the CSV alone; the tests show flags 3 gives
    // "csv,html".
    std::string month = "202612";
    Variant items = Range("", "");
    Variant warehouses = Range("", "");
    std::string only = "Y";
    int mode = 0;
    double runAt = 0;
    int flags = 1;
    std::string user = "ADMIN";
    int dateType = 1;
    std::string printDate = "20261231";
    std::string footerCode = "F01";
    std::vector<const char*> footerLines = {"本表仅供内部使用", "金额单位：元", ""};

    // One-based slots. Slot 1 is the program code, and the server refuses any other (the "another
    // program" case). Slot 5 is the user, slot 10 the mode, slot 11 the start time and slot 13 the
    // output flags. The periodic test turns slot 9 to "r".
    Variant Env() const {
        Variant e = Variant::Array(1, 14);
        e[1] = W("QMLK07");
        e[2] = Variant(14);
        e[3] = Variant(8);
        e[4] = W("DEMO");
        e[5] = W(user.c_str());
        e[6] = W("DEMO");
        e[7] = Variant::FromDate(velserver::NowDateValue());
        e[8] = W("QMLK07S.Class1");
        e[9] = W("R");
        e[10] = Variant(mode);
        // A runAt of 0 sends the current time, so queue and real-time jobs still carry a start
        // time. Only timed jobs set a real one.
        e[11] = Variant::FromDate(runAt > 0 ? runAt : velserver::NowDateValue());
        e[12] = W("");
        e[13] = Variant(flags);
        e[14] = W("");
        return e;
    }
    // Pairs each condition's caption with its control name, in the same order as Values. The
    // server names a failing condition by these, for example "Condition 选择年月 (ed01)" in velhost's
    // listing, or "sp03" when that control is missing.
    Variant Texts() const {
        const char* t[][2] = {{"选择年月", "ed01"}, {"选择品号", "sp02"}, {"选择仓库", "sp03"},
                              {"仅打印有差异者", "chk04"}, {"签核", "grpSignIn"}, {"页脚", "grpNote"},
                              {"日期类型", "cboDateType"}, {"制表日期", "edPrintDate"}};
        Variant texts = Variant::Array(1, 8);
        for (int i = 0; i < 8; ++i) texts[i + 1] = Variant::Of({W(t[i][0]), W(t[i][1])});
        return texts;
    }
    Variant Values() const {
        Variant v = Variant::Array(1, 8);
        v[1] = W(month.c_str());
        v[2] = items;
        v[3] = warehouses;
        v[4] = W(only.c_str());
        // Sign-off per page is off here and footer per page is on in the next group. The HTML test
        // relies on this: the sign-off appears once after the table, and the footer sits in the
        // table foot.
        v[5] = Variant::Of({W("每页打印签核"), Variant(false), W("S01"), W("制表"), W("审核"), W("核准")});
        v[6] = Variant::Of({W("每页打印页脚"), Variant(true), W(footerCode.c_str()), W(footerLines[0]),
                            W(footerLines[1]), W(footerLines[2])});
        v[7] = Variant::Of({Variant(dateType), W("公历 YYYYMMDD")});
        v[8] = W(printDate.c_str());
        return v;
    }
    // Zero-based: [0] environment, [1] texts, [2] values. The failure tests tamper through these
    // indexes.
    Variant Build() const { return Variant::Of({Env(), Texts(), Values()}); }
};

// The CSV's lines, each cut at its commas (the demo data holds no quoted fields).
std::vector<std::vector<std::string>> CsvLines(const std::string& csv) {
    std::vector<std::vector<std::string>> out;
    size_t start = 0;
    // An empty CSV yields no lines. RowKeys then reports a missing header.
    while (start < csv.size()) {
        size_t end = csv.find("\r\n", start);
        // A last line without CR LF records a failure but is still read, up to the end of the
        // text.
        EXPECT_NE(end, std::string::npos) << "CSV lines end with CR LF";
        if (end == std::string::npos) end = csv.size();
        std::vector<std::string> cells;
        std::stringstream line(csv.substr(start, end - start));
        // getline drops a trailing empty field, so "a,b," yields two cells. Such a line then fails
        // RowKeys' nine-cell check.
        for (std::string cell; std::getline(line, cell, ',');) cells.push_back(cell);
        out.push_back(cells);
        // Skips the two bytes of CR LF.
        start = end + 2;
    }
    return out;
}

// "item/warehouse" of every data line, checking the header line on the way.
std::set<std::string> RowKeys(const std::string& csv) {
    auto lines = CsvLines(csv);
    std::set<std::string> keys;
    if (lines.empty()) {
        ADD_FAILURE() << "no header line";
        return keys;
    }
    std::string header;
    // Rejoins the header cells with commas so it can be compared whole against kCsvHeader.
    for (const auto& c : lines[0]) header += (header.empty() ? "" : ",") + c;
    EXPECT_EQ(header, kCsvHeader);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 9u) << "line " << i;
        // The size guard keeps a short line from indexing past its cells; the count check above
        // has already reported it.
        if (lines[i].size() >= 3) keys.insert(lines[i][0] + "/" + lines[i][2]);
    }
    return keys;
}

// Each test gets its own fixture, a server started with ":memory:" as its database, and one
// connection. The remote object s carries every call.
class JobServer : public ::testing::Test {
protected:
    ServerProcess server{":memory:"};
    net::TSocketConnection con;
    Variant s;
    void SetUp() override {
        // The connection must be open before AppServer can hand out the remote object.
        ConnectTo(con, server.Port());
        s = con.AppServer();
    }

    // Returns the job reference that JobStatus and JobOutput take.
    std::string Submit(const Variant& params) { return s.Call("Request", {params}).ToString(); }
    Variant Status(const std::string& ref) { return s.Call("JobStatus", {Variant(ref)}); }
    // Polls until the job is done or failed.
    Variant Finished(const std::string& ref) { return WaitFinished(s, ref); }
    // The server returns wide text; converting it to UTF-8 lets tests compare with UTF-8 literals.
    // Asking for an output the job did not produce throws OleException.
    std::string Output(const std::string& ref, const char* format = "csv") {
        return vel::WideToUtf8(s.Call("JobOutput", {Variant(ref), Variant(format)}).ToWide());
    }

public:
    // Static so that tests without this fixture can poll their own connection. It checks every 50
    // ms for up to 60 s. On timeout it records a failure and returns the last row, so the caller's
    // assertions show the stuck status instead of hanging.
    static Variant WaitFinished(const Variant& server, const std::string& ref) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            Variant row = server.Call("JobStatus", {Variant(ref)});
            std::string status = row[kStatus].ToString();
            if (status == "done" || status == "failed") return row;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << ref << " still " << status;
                return row;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

}  // namespace

// Two jobs that differ only in the differences flag. The second is submitted while the first is
// queued or running.
TEST_F(JobServer, QueuedJobsRunInOrderAndDifferencesOnlyKeepsTheNonZeroRows) {
    Job y;
    y.items = Range("A001", "B999");
    y.warehouses = List({"W01"});
    Job n = y;
    n.only = "N";
    std::string refY = Submit(y.Build()), refN = Submit(n.Build());
    Variant rowY = Finished(refY), rowN = Finished(refN);
    ASSERT_EQ(rowY[kStatus].ToString(), "done") << rowY[kError].ToString();
    ASSERT_EQ(rowN[kStatus].ToString(), "done") << rowN[kError].ToString();
    EXPECT_EQ(rowY[kUser].ToString(), "ADMIN");
    EXPECT_EQ(rowY[kMode].ToString(), "queue");
    EXPECT_EQ(rowY[kOutputs].ToString(), "csv");
    // The queue runs one job at a time, so the second job cannot start before the first has
    // finished.
    EXPECT_GE(rowN[kStarted].ToDate(), rowY[kFinished].ToDate()) << "the queue runs one job after the other";

    std::string csvY = Output(refY), csvN = Output(refN);
    EXPECT_EQ(RowKeys(csvY), (std::set<std::string>{"A001/W01", "B001/W01"}));
    EXPECT_EQ(RowKeys(csvN), (std::set<std::string>{"A001/W01", "A002/W01", "A003/W01", "B001/W01", "B002/W01"}));
    // Month-end balance of both months: 1800 at 920.00 against a standard of 0.5.
    EXPECT_NE(csvY.find("\r\nA001,螺丝,W01,原料仓,1800,920.00,0.5111,0.5000,20.00\r\n"), std::string::npos) << csvY;
    std::set<std::string> keysY = RowKeys(csvY);
    // Every row whose difference prints as 0.00 in the full report must be missing from the
    // filtered one.
    for (const auto& line : CsvLines(csvN)) {
        if (line.size() == 9 && line[8] == "0.00") {
            EXPECT_FALSE(keysY.count(line[0] + "/" + line[2])) << line[0];
        }
    }

    // HTML was not asked for.
    EXPECT_THROW(Output(refY, "html"), vel::OleException);
}

TEST_F(JobServer, RowsAreTheItemsAndWarehousesOfTheConditionsWithABalanceOrAMovement) {
    struct Case {
        const char* what;
        const char* month;
        Variant items, warehouses;
        const char* only;
        std::set<std::string> rows;
    };
    // Read together, the empty cases show that no matching item, a month before any ledger entry,
    // and an unknown warehouse in a list all give an empty report rather than a failure.
    const Case cases[] = {
        {"first month, differences", "202611", Range("", ""), Range("", ""), "Y", {"A001/W01", "B001/W01", "P001/W02"}},
        {"second month, all rows; C001 issued entirely still shows",
         "202612", Range("", ""), Range("", ""), "N",
         {"A001/W01", "A002/W01", "A003/W01", "B001/W01", "B001/W02", "B002/W01", "B002/W03", "C001/W01", "C002/W01",
          "P001/W02"}},
        {"a month without movements keeps the balances only",
         "202701", Range("", ""), Range("", ""), "N",
         {"A001/W01", "A002/W01", "A003/W01", "B001/W01", "B001/W02", "B002/W01", "B002/W03", "C002/W01", "P001/W02"}},
        {"open end, warehouse list", "202612", Range("B", ""), List({"W01", "W02"}), "Y", {"B001/W01", "P001/W02"}},
        {"item list", "202612", List({"P001", "A002"}), Range("", ""), "N", {"A002/W01", "P001/W02"}},
        {"empty list means every warehouse", "202612", Range("P001", "P001"), List({}), "N", {"P001/W02"}},
        {"nothing in range", "202612", Range("", "A002"), Range("W02", "W03"), "N", {}},
        {"before the ledger", "202610", Range("", ""), Range("", ""), "N", {}},
        {"a warehouse that does not exist", "202612", Range("", ""), List({"W99"}), "N", {}},
    };
    std::vector<std::string> refs;
    for (const Case& c : cases) {
        Job j;
        // HTML is needed as well, because each case checks the no-rows message in its HTML output.
        j.flags = 3;  // CSV and HTML
        j.month = c.month;
        j.items = c.items;
        j.warehouses = c.warehouses;
        j.only = c.only;
        // All cases are submitted before any is awaited, so they run back to back in the queue.
        refs.push_back(Submit(j.Build()));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        Variant row = Finished(refs[i]);
        ASSERT_EQ(row[kStatus].ToString(), "done") << cases[i].what << ": " << row[kError].ToString();
        EXPECT_EQ(RowKeys(Output(refs[i])), cases[i].rows) << cases[i].what;
        // The job keeps its row count; a report without rows says so in its HTML, while its
        // CSV stays a header line alone.
        EXPECT_EQ(row[kRows].ToInt(), static_cast<int>(cases[i].rows.size())) << cases[i].what;
        // The no-rows message must appear exactly when the expected row set is empty.
        std::string html = Output(refs[i], "html");
        EXPECT_EQ(html.find("<td colspan=\"9\" class=\"none\">没有符合条件的资料</td>") != std::string::npos,
                  cases[i].rows.empty())
            << cases[i].what;
        if (cases[i].rows.empty()) {
            // An empty report's CSV is the header line and its CR LF, nothing more.
            EXPECT_EQ(Output(refs[i]), std::string(kCsvHeader) + "\r\n") << cases[i].what;
        }
    }
}

TEST_F(JobServer, HtmlWhenTickedCarriesConditionsPrintDateFooterAndSignOff) {
    struct Case {
        int dateType;
        const char* printDate;
        const char* yearMonth;
    };
    // 2005 is year 94 counted from 1911: two digits in type 4, three in type 5.
    const Case cases[] = {{1, "2005/01/02", "2026/12"}, {2, "01/02/2005", "12/2026"}, {3, "02/01/2005", "12/2026"},
                          {4, "94/01/02", "115/12"},   {5, "094/01/02", "115/12"}};
    std::vector<std::string> refs;
    for (const Case& c : cases) {
        Job j;
        j.flags = 3;
        j.items = Range("A001", "B999");
        j.warehouses = List({"W01"});
        j.dateType = c.dateType;
        // Every case prints the same date, so only the date type changes. 2026 − 1911 = 115
        // already has three digits, so the year-month reads 115/12 in types 4 and 5 alike.
        j.printDate = "20050102";
        refs.push_back(Submit(j.Build()));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        Variant row = Finished(refs[i]);
        ASSERT_EQ(row[kStatus].ToString(), "done") << row[kError].ToString();
        // Flags 3 records both outputs, in this order.
        EXPECT_EQ(row[kOutputs].ToString(), "csv,html");
        std::string html = Output(refs[i], "html");
        EXPECT_NE(html.find(std::string("<th>制表日期</th><td>") + cases[i].printDate + "</td>"), std::string::npos)
            << "date type " << cases[i].dateType;
        EXPECT_NE(html.find(std::string("<th>选择年月</th><td>") + cases[i].yearMonth + "</td>"), std::string::npos)
            << "date type " << cases[i].dateType;
    }

    // Case 0 uses date type 1; the checks below don't depend on the date format.
    std::string html = Output(refs[0], "html");
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<h1>成本差异分析表</h1>"), std::string::npos);
    EXPECT_NE(html.find("<th>选择品号</th><td>A001 ~ B999</td>"), std::string::npos);
    EXPECT_NE(html.find("<th>选择仓库</th><td>W01</td>"), std::string::npos);
    EXPECT_NE(html.find("<th>仅打印有差异者</th><td>Y</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>B001</td><td>电机</td><td>W01</td><td>原料仓</td>"), std::string::npos);
    // A002 has no difference, so with the differences flag at Y it gets no table row.
    EXPECT_EQ(html.find("<td>A002</td>"), std::string::npos) << "no difference, not printed";
    // The footer goes on every page (the table's foot); the sign-off once, after the table.
    size_t tfoot = html.find("<tfoot>"), tfootEnd = html.find("</tfoot>"), tableEnd = html.find("</table>\n<p class=\"signoff\">");
    ASSERT_NE(tfoot, std::string::npos);
    size_t footerLine = html.find("金额单位：元");
    // The footer text must lie between <tfoot> and </tfoot>, which puts it in the table's foot.
    EXPECT_TRUE(footerLine > tfoot && footerLine < tfootEnd);
    ASSERT_NE(tableEnd, std::string::npos);
    // Each search starts at the table's end, so a caption found only inside the table would not
    // pass.
    for (const char* line : {"制表", "审核", "核准"}) EXPECT_NE(html.find(line, tableEnd), std::string::npos) << line;

    // A footer code with blank lines prints the code's lines; a blank print date is the run date.
    Job j;
    // Flags 2 asks for the HTML output, the only one this job reads.
    j.flags = 2;
    j.footerCode = "F02";
    // Blank footer lines make the server print the lines stored for code F02; the two texts
    // checked below come from the server's data.
    j.footerLines = {"", "", ""};
    // With a blank print date the server uses the run date, which is taken below from the job's
    // start time.
    j.printDate = "";
    std::string ref = Submit(j.Build());
    Variant row = Finished(ref);
    ASSERT_EQ(row[kStatus].ToString(), "done") << row[kError].ToString();
    html = Output(ref, "html");
    EXPECT_NE(html.find("机密资料"), std::string::npos);
    EXPECT_NE(html.find("请勿外传"), std::string::npos);
    std::string runDay = velserver::DateTimeText(row[kStarted].ToDate()).substr(0, 10);
    // Keeps the first ten characters of the start time and turns dashes into slashes, to match
    // date type 1's form.
    std::replace(runDay.begin(), runDay.end(), '-', '/');
    EXPECT_NE(html.find("<th>制表日期</th><td>" + runDay + "</td>"), std::string::npos) << runDay;
}

TEST_F(JobServer, TimedJobsWaitForTheirTimeWhileRealTimeJobsRunAtOnce) {
    double now = velserver::NowDateValue();
    Job soon, tomorrow, realTime;
    soon.mode = tomorrow.mode = 2;
    // Date values count in days, so 2.0 / 86400 ≈ 0.0000231 day is two seconds, and + 1 below is
    // one day.
    soon.runAt = now + 2.0 / 86400;
    tomorrow.runAt = now + 1;
    realTime.mode = 1;
    std::string refSoon = Submit(soon.Build()), refTomorrow = Submit(tomorrow.Build());
    // Checked before the real-time job goes in. Two seconds have not passed yet, so the timed job
    // must still be waiting.
    EXPECT_EQ(Status(refSoon)[kStatus].ToString(), "queued");
    std::string refNow = Submit(realTime.Build());

    Variant rowNow = Finished(refNow);
    EXPECT_EQ(rowNow[kStatus].ToString(), "done");
    EXPECT_EQ(rowNow[kMode].ToString(), "realtime");
    Variant rowSoon = Finished(refSoon);
    EXPECT_EQ(rowSoon[kStatus].ToString(), "done");
    EXPECT_EQ(rowSoon[kMode].ToString(), "timed");
    // A timed job may start late but never before its time.
    EXPECT_GE(rowSoon[kStarted].ToDate(), rowSoon[kRunAt].ToDate()) << "started before its time";
    // The stored start time must equal the one sent, to within 1e-9 day.
    EXPECT_NEAR(rowSoon[kRunAt].ToDate(), soon.runAt, 1e-9);

    // The job set a day ahead must still be waiting, with no start time.
    Variant rowTomorrow = Status(refTomorrow);
    EXPECT_EQ(rowTomorrow[kStatus].ToString(), "queued");
    EXPECT_TRUE(rowTomorrow[kStarted].IsEmpty());
}

TEST_F(JobServer, AFailingJobIsRecordedFailedAndTheNextJobStillRuns) {
    // Builds a default Job, applies one change to it, and packs it. This keeps each failure case
    // down to one difference.
    auto with = [](auto change) {
        Job j;
        change(j);
        Variant p = j.Build();
        return p;
    };
    // Renames the warehouse condition's control, so no condition named sp03 reaches the server.
    Variant noSp03 = Job{}.Build();
    noSp03[1][3] = Variant::Of({W("选择仓库"), W("spXX")});
    Variant otherProgram = Job{}.Build();
    otherProgram[0][1] = W("QMLK99");
    Variant noStart = with([](Job& j) { j.mode = 2; });
    // A timed job whose start-time slot is empty.
    noStart[0][11] = Variant();
    struct Case {
        const char* what;
        Variant params;
        std::string error;  // part of the recorded error (936)
    };
    const Case cases[] = {
        {"empty set", Variant::Array(0, -1), "environment settings"},
        {"environment is a text", Variant::Of({W("x"), W("y"), W("z")}), "environment settings"},
        {"unknown generation mode", with([](Job& j) { j.mode = 9; }), "generation mode"},
        {"timed without a start", noStart, "start time"},
        {"month 13", with([](Job& j) { j.month = "202613"; }), Gbk("选择年月")},
        {"item panel without a marker", with([](Job& j) { j.items = Variant::Of({W("A001"), W("B001")}); }), Gbk("选择品号")},
        {"warehouse panel as a text", with([](Job& j) { j.warehouses = W("W01"); }), Gbk("选择仓库")},
        {"differences flag neither Y nor N", with([](Job& j) { j.only = "maybe"; }), "Y or N"},
        {"no warehouse condition", noSp03, "sp03"},
        {"another program", otherProgram, "QMLK99"},
        {"impossible print date", with([](Job& j) { j.printDate = "20261340"; }), "edPrintDate"},
    };
    std::vector<std::string> refs;
    for (const Case& c : cases) refs.push_back(Submit(c.params));
    // Submitted behind every failing job, so it only finishes if the failures did not stop the
    // queue.
    std::string good = Submit(Job{}.Build());

    for (size_t i = 0; i < std::size(cases); ++i) {
        Variant row = Finished(refs[i]);
        EXPECT_EQ(row[kStatus].ToString(), "failed") << cases[i].what;
        EXPECT_NE(row[kError].ToString().find(cases[i].error), std::string::npos)
            << cases[i].what << ": " << vel::CodePageToUtf8(row[kError].ToString(), vel::kCodePageGB);
        // A failed job records no outputs and no row count, not even 0.
        EXPECT_TRUE(row[kOutputs].ToString().empty()) << cases[i].what;
        EXPECT_TRUE(row[kRows].IsEmpty()) << cases[i].what << ": a failed job counted no rows";
    }
    EXPECT_EQ(Finished(good)[kStatus].ToString(), "done");
    try {
        // Even a failed job's CSV request throws, and the message says the job failed.
        Output(refs[0]);
        FAIL() << "a failed job has no output";
    } catch (const vel::OleException& e) {
        EXPECT_NE(std::string(e.what()).find("failed"), std::string::npos) << e.what();
    }
}

// A periodic job that could never run is refused when it is sent, with its reason for the
// form to show, and leaves no job behind; a sound one beside them is taken.
TEST_F(JobServer, APeriodicJobThatCannotRunIsRefusedWhenSent) {
    // Packs a timed job marked periodic in slot 9, followed by a package (a flag, a time of day, a
    // rule and a date range) and one more element.
    auto periodic = [](Variant rule, Variant range) {
        Job j;
        j.mode = 2;
        Variant p = j.Build();
        p[0][9] = W("r");
        Variant package = Variant::Of({W("Y"), W("08:30"), rule, range});
        return Variant::Of({p[0], p[1], p[2], package, Variant::Of({0})});
    };
    const Variant daily = Variant::Of({0, W("1")}), noEnd = Variant::Of({W("20261201"), 0});
    Variant noPackage = Job{}.Build();
    noPackage[0][9] = W("r");
    struct Case {
        const char* what;
        Variant params;
        const char* reason;
    } cases[] = {
        {"periodic without its package", noPackage, "period package"},
        {"every 0.001 hours", periodic(Variant::Of({3, 0.001}), noEnd), "every-hours step"},
        {"every 0 weeks", periodic(Variant::Of({1, Variant::Of({W("0"), 1})}), noEnd), "gives no run"},
        {"day 45 of the month", periodic(Variant::Of({2, Variant::Of({0, W("1"), W("45")})}), noEnd), "day of the month"},
        {"an end date already past", periodic(daily, Variant::Of({W("20240101"), 2, W("20240301")})), "range ends"},
    };
    // The job count before the refused submissions; it must be unchanged afterwards.
    size_t before = s.Call("JobList", {Variant("ADMIN")}).ArrayData().items.size();
    for (const Case& c : cases) {
        // The refusal comes back as an exception on Request, and ErrorDescript then returns its
        // reason.
        EXPECT_THROW(Submit(c.params), vel::OleException) << c.what;
        std::string reason = s.Call("ErrorDescript").ToString();
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
    EXPECT_EQ(s.Call("JobList", {Variant("ADMIN")}).ArrayData().items.size(), before) << "a refused job is not kept";
    // A sound periodic job is accepted and waits with status "periodic".
    std::string ref = Submit(periodic(daily, noEnd));
    EXPECT_EQ(Status(ref)[kStatus].ToString(), "periodic");
}

// A job a stopped server left running is not run again; a done job is not run again either.
TEST(JobRestart, AJobRunsAtMostOnceAcrossRestarts) {
    // A file database, unlike ":memory:", outlives each process, so the three phases below share
    // their jobs through it.
    TempDir dir;
    std::string db = dir.File("jobs.db");
    std::string params = net::EncodeVariant(Job{}.Build());
    std::string interrupted, waiting;
    double interruptedStart;
    {
        // What a server that died during a run leaves behind.
        velserver::ServerStore store(db);
        interrupted = store.AddJob("Request", params, "");
        waiting = store.AddJob("Request", params, "");
        // Claiming the first queued job marks it started, as a running job would be. The store is
        // closed at the end of the block while that job is still unfinished.
        auto claimed = store.ClaimJob(velserver::JobLane::Queue, velserver::NowDateValue());
        ASSERT_TRUE(claimed);
        ASSERT_EQ(claimed->reference, interrupted);
        interruptedStart = claimed->started;
    }
    Variant waitingRow;
    {
        ServerProcess server(db);
        net::TSocketConnection con;
        ConnectTo(con, server.Port());
        Variant s = con.AppServer();
        waitingRow = JobServer::WaitFinished(s, waiting);
        EXPECT_EQ(waitingRow[kStatus].ToString(), "done");
        Variant row = s.Call("JobStatus", {Variant(interrupted)});
        EXPECT_EQ(row[kStatus].ToString(), "failed");
        EXPECT_NE(row[kError].ToString().find("not run again"), std::string::npos) << row[kError].ToString();
        // The interrupted job keeps the start time from its claim; it is not given a new one.
        EXPECT_EQ(row[kStarted].ToDate(), interruptedStart);
        // Stop returns 0 here, and the next phase reopens the same database.
        EXPECT_EQ(server.Stop(), 0);
    }
    ServerProcess server(db);
    net::TSocketConnection con;
    ConnectTo(con, server.Port());
    Variant s = con.AppServer();
    // The queue runs in order: once a new job is done, an old one would have run before it.
    std::string fresh = s.Call("Request", {Job{}.Build()}).ToString();
    EXPECT_EQ(JobServer::WaitFinished(s, fresh)[kStatus].ToString(), "done");
    Variant again = s.Call("JobStatus", {Variant(waiting)});
    // Unchanged start and finish times show the waiting job was not run a second time.
    EXPECT_EQ(again[kStarted].ToDate(), waitingRow[kStarted].ToDate());
    EXPECT_EQ(again[kFinished].ToDate(), waitingRow[kFinished].ToDate());
    EXPECT_EQ(s.Call("JobStatus", {Variant(interrupted)})[kStatus].ToString(), "failed");
}

namespace {

using veltest::Captured;

// Holds a demo admin sign-in while the command runs; the sign-in object is destroyed when the
// function returns.
Captured RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    veltest::DemoSignIn admin(veltest::kDemoAdmin);
    return veltest::RunCaptured(command, std::move(args));
}

// The jobs command prints one line per job, so counting newlines counts jobs.
size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST_F(JobServer, VelhostListsAUsersJobsAndPrintsAJobsOutput) {
    using velhost::RunJobsCommand;
    using velhost::RunReportCommand;
    const std::string port = std::to_string(server.Port());
    Job clerk;
    clerk.user = "CLERK";
    Job broken;
    broken.month = "2026";
    Job later;
    later.mode = 2;
    later.runAt = velserver::NowDateValue() + 1;
    // ADMIN gets three jobs (done, failed with a month that is not valid, and timed a day ahead);
    // CLERK gets one.
    std::string done = Submit(Job{}.Build()), other = Submit(clerk.Build()), failed = Submit(broken.Build()),
                waiting = Submit(later.Build());

    // --wait polls until the job is done; the output is the job's CSV.
    Captured report = RunCommand(RunReportCommand, {"report", done, "--port", port, "--wait"});
    EXPECT_EQ(report.rc, 0) << report.err;
    EXPECT_EQ(report.out, Output(done));
    EXPECT_EQ(report.out.rfind(kCsvHeader, 0), 0u);
    // Waits for the broken job, so the listing shows it as failed rather than queued.
    Finished(failed);

    Captured jobs = RunCommand(RunJobsCommand, {"jobs", "--address", "127.0.0.1", "--port", port, "--user", "ADMIN"});
    EXPECT_EQ(jobs.rc, 0) << jobs.err;
    // Only ADMIN's three jobs are listed; CLERK's is left out by --user.
    EXPECT_EQ(LineCount(jobs.out), 3u) << jobs.out;
    EXPECT_NE(jobs.out.find(done + "  done  QMLK07  ADMIN  queue"), std::string::npos) << jobs.out;
    // Only the done job has counted rows (the demo's three differences).
    EXPECT_NE(jobs.out.find("  3 rows\n", jobs.out.find(done)), std::string::npos) << jobs.out;
    // The first and last " rows" match at the same place, so only one line carries a count.
    EXPECT_EQ(jobs.out.find(" rows"), jobs.out.rfind(" rows")) << jobs.out;
    EXPECT_NE(jobs.out.find(failed + "  failed"), std::string::npos) << jobs.out;
    EXPECT_NE(jobs.out.find("error: Condition 选择年月 (ed01)"), std::string::npos) << jobs.out;
    EXPECT_NE(jobs.out.find(waiting + "  queued  QMLK07  ADMIN  timed"), std::string::npos) << jobs.out;
    EXPECT_EQ(jobs.out.find(other), std::string::npos) << "another user's job";
    // Without --user, all four jobs are listed.
    EXPECT_EQ(LineCount(RunCommand(RunJobsCommand, {"jobs", "--port", port}).out), 4u) << "every user's jobs";

    struct Case {
        const char* what;
        int (*command)(int, char**);
        std::vector<std::string> args;
        int rc;
        const char* err;
    };
    const Case cases[] = {
        {"html not asked for", RunReportCommand, {"report", done, "--format", "html", "--port", port}, 1,
         "has no html output: the HTML output was not ticked when the job was submitted"},
        {"failed job", RunReportCommand, {"report", failed, "--port", port, "--wait"}, 1, "failed"},
        {"not yet run", RunReportCommand, {"report", waiting, "--port", port}, 3, "queued"},
        {"unknown job", RunReportCommand, {"report", "J20000101-999999", "--port", port}, 1, "does not exist"},
        {"no reference", RunReportCommand, {"report", "--port", port}, 2, "usage"},
        {"unknown format", RunReportCommand, {"report", done, "--format", "pdf"}, 2, "pdf"},
        {"bad port", RunJobsCommand, {"jobs", "--port", "21x"}, 2, "invalid port"},
        {"unknown option", RunJobsCommand, {"jobs", "--wait"}, 2, "--wait"},
    };
    for (const Case& c : cases) {
        Captured r = RunCommand(c.command, c.args);
        // Exit code 1 is a job or server error, 2 a usage error and 3 a job not yet run, as these
        // cases expect.
        EXPECT_EQ(r.rc, c.rc) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        // Errors go to the error stream only; standard output stays empty.
        EXPECT_TRUE(r.out.empty()) << c.what;
    }
}

// A database from before the server counted rows: its done jobs open and list without a
// count, and the jobs run after the upgrade are counted.
TEST(JobRowCount, ADatabaseWithoutCountsIsMigratedAndListsItsOldJobsWithoutOne) {
    TempDir dir;
    const std::string db = dir.File("old.db");
    std::string old;
    {
        velserver::ServerStore store(db);
        Job j;
        old = store.AddJob("Request", net::EncodeVariant(j.Build()), "");
        auto claimed = store.ClaimJob(velserver::JobLane::Queue, velserver::NowDateValue());
        ASSERT_TRUE(claimed);
        // The old job is finished with an empty CSV before the schema is taken back.
        store.FinishJob(old, {{"csv", std::string(kCsvHeader) + "\r\n"}}, 0, velserver::NowDateValue());
    }
    {
        // Back to the schema before the count (the steps after it are made again too).
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        // Dropping the column and the version rows from 8 up makes the next server open this as an
        // older database and apply those steps again.
        const char* downgrade = "ALTER TABLE JOBS DROP COLUMN ROW_COUNT; DELETE FROM SCHEMA_VERSION WHERE VERSION >= 8;";
        EXPECT_EQ(sqlite3_exec(raw, downgrade, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }

    // Opening the downgraded file here is what migrates it.
    ServerProcess server(db);
    net::TSocketConnection con;
    ConnectTo(con, server.Port());
    Variant s = con.AppServer();
    Variant oldRow = s.Call("JobStatus", {Variant(old)});
    EXPECT_EQ(oldRow[kStatus].ToString(), "done");
    // The migrated row has no count, and its status still reads done.
    EXPECT_TRUE(oldRow[kRows].IsEmpty());
    Job fresh;
    // A warehouse that does not exist gives an empty report, counted as 0 rather than left without
    // a count.
    fresh.warehouses = List({"W99"});
    std::string ref = s.Call("Request", {fresh.Build()}).ToString();
    EXPECT_EQ(JobServer::WaitFinished(s, ref)[kRows].ToInt(), 0);

    Captured jobs = RunCommand(velhost::RunJobsCommand, {"jobs", "--port", std::to_string(server.Port()), "--user", "ADMIN"});
    EXPECT_EQ(jobs.rc, 0) << jobs.err;
    size_t oldLine = jobs.out.find(old + "  done"), freshLine = jobs.out.find(ref + "  done");
    ASSERT_NE(oldLine, std::string::npos) << jobs.out;
    ASSERT_NE(freshLine, std::string::npos) << jobs.out;
    std::string oldText = jobs.out.substr(oldLine, jobs.out.find('\n', oldLine) - oldLine);
    std::string freshText = jobs.out.substr(freshLine, jobs.out.find('\n', freshLine) - freshLine);
    EXPECT_EQ(oldText.find("rows"), std::string::npos) << oldText;
    // "  0 rows" is eight characters (2 spaces, the digit, a space, "rows"), so it must be exactly
    // the end of the line.
    EXPECT_EQ(freshText.substr(freshText.size() - 8), "  0 rows") << freshText;
}
