// The web report site of a real velserver: a finished job's report as a page in each culture,
// with the difference chart the job's own HTML output carries; other users refused; malformed,
// oversized and stalled requests answered or dropped while the server stays up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "platform/text/codepage.h"
#include "suite/server/auth.h"
#include "suite/server/job_params.h"
#include "suite/server/server_store.h"
#include "suite/server/web_report_site.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/loopback_peer.h"


using vel::Variant;

namespace {

Variant W(const std::string& utf8) { return Variant(vel::Utf8ToWide(utf8)); }

// A cost difference job of the whole demo company for 202612, every row ("N"), packed as the
// report form packs it; flags 3 ask for the HTML output too.
Variant CostJob(const std::string& user, const std::string& monthCaption = "选择年月") {
    Variant e = Variant::Array(1, 14);
    const char* env[] = {"QMLK07", nullptr, nullptr, "DEMO", nullptr, "DEMO", nullptr, "QMLK07S.Class1", "R"};
    for (int i = 0; i < 9; ++i)
        if (env[i]) e[i + 1] = W(env[i]);
    e[2] = Variant(14);
    e[3] = Variant(8);
    e[5] = W(user);
    e[7] = Variant::FromDate(velserver::NowDateValue());
    e[10] = Variant(0);
    e[11] = Variant::FromDate(velserver::NowDateValue());
    e[12] = W("");
    e[13] = Variant(3);
    e[14] = W("");
    Variant texts = Variant::Array(1, 4), values = Variant::Array(1, 4);
    texts[1] = Variant::Of({W(monthCaption), W("ed01")});
    texts[2] = Variant::Of({W("选择品号"), W("sp02")});
    texts[3] = Variant::Of({W("选择仓库"), W("sp03")});
    texts[4] = Variant::Of({W("仅打印有差异者"), W("chk04")});
    values[1] = W("202612");
    values[2] = Variant::Of({W("\x04"), W(""), W("")});
    values[3] = Variant::Of({W("\x04"), W(""), W("")});
    values[4] = W("N");
    return Variant::Of({e, texts, values});
}

struct HttpAnswer {
    int status = 0;  // 0: the connection ended without an answer
    std::string head, body;
};

int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{15, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

HttpAnswer ReadAnswer(int fd) {
    std::string data;
    char buf[65536];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) data.append(buf, static_cast<size_t>(n));
    HttpAnswer a;
    if (data.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(data.c_str() + 9);
    size_t blank = data.find("\r\n\r\n");
    if (blank != std::string::npos) {
        a.head = data.substr(0, blank);
        a.body = data.substr(blank + 4);
    }
    return a;
}

// One request as raw bytes on a connection of its own.
HttpAnswer Raw(int port, const std::string& request) {
    int fd = Connect(port);
    if (fd < 0) return {};
    for (size_t sent = 0; sent < request.size();) {
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    HttpAnswer a = ReadAnswer(fd);
    close(fd);
    return a;
}

// A cookie header line ("Cookie: ...\r\n") or nothing.
HttpAnswer Get(int port, const std::string& target, const std::string& cookie = "") {
    return Raw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookie + "Connection: close\r\n\r\n");
}

std::string FormValue(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += static_cast<char>(c);
        else out += std::string{'%', digits[c >> 4], digits[c & 15]};
    }
    return out;
}

// The sign-in form as a browser posts it; extra header lines (an Origin) may be given.
HttpAnswer PostSignIn(int port, const std::string& user, const std::string& password, const std::string& next,
                      const std::string& headers = "") {
    std::string body = "UserID=" + FormValue(user) + "&Password=" + FormValue(password) + "&Next=" + FormValue(next);
    return Raw(port, "POST /Server/SignIn.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

std::string HeaderValue(const HttpAnswer& a, const std::string& name) {
    size_t at = a.head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    at += name.size() + 4;
    return a.head.substr(at, a.head.find("\r\n", at) - at);
}

// The Cookie header line a sign-in's answer sets, or "" when it sets none.
std::string CookieOf(const HttpAnswer& a) {
    std::string set = HeaderValue(a, "Set-Cookie");
    return set.empty() ? "" : "Cookie: " + set.substr(0, set.find(';')) + "\r\n";
}

std::string SignInCookie(int port, const std::string& user, const std::string& password) {
    HttpAnswer a = PostSignIn(port, user, password, "/Server/ReportView.aspx?Culture=en");
    EXPECT_EQ(a.status, 303) << user << ": " << a.body;
    return CookieOf(a);
}

// The address the report form builds for a job, with the query values given.
std::string Address(const std::string& ref, const std::string& user = "DS", const std::string& culture = "zh-CHS",
                    const std::string& pageBreak = "'N'", const std::string& company = "DEMO") {
    return "/Server/ReportView.aspx?UserID=" + user + "&CompanyID=" + company + "&DbName=DEMO&Culture=" + culture +
           "&ReportID=QMLK07&ExtName=&MainTable=QMLK07" + ref + ref.substr(0, 8) + "0001&IsPageBreak=" + pageBreak +
           "&SendKey=20261212093000";
}

std::string Svg(const std::string& page) {
    size_t start = page.find("<svg"), end = page.find("</svg>");
    return start == std::string::npos || end == std::string::npos ? "" : page.substr(start, end + 6 - start);
}

class WebReportSite : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    vel::net::TSocketConnection con;
    Variant s;

    void StartServer(const std::string& siteSettings) {
        std::ofstream(dir.File("VantrelS.ini")) << "; a test server\n[Server]\nDatabase=" << dir.File("site.db")
                                               << "\n[WebReport]\nListen=127.0.0.1:0\n" << siteSettings;
        server = std::make_unique<ServerProcess>(dir.File("site.db"), std::vector<std::string>{"--config", dir.File("VantrelS.ini")}, true);
        ASSERT_GT(server->SitePort(), 0) << server->SiteLine();
        ConnectTo(con, server->Port());
        s = con.AppServer();
    }
    void RestartWith(const std::string& siteSettings) {
        s = Variant();
        con.Disconnect();
        server.reset();
        StartServer(siteSettings);
    }

    void SetUp() override {
        // A user of its own besides DS, to ask for DS's jobs.
        {
            velserver::ServerStore store(dir.File("site.db"));
            for (const char* id : {"EVE", "A&B"}) {
                velserver::UserRecord user;
                user.id = id;
                user.name = id;
                user.passwordHash = velserver::HashPassword(std::string(id) + "-pass");
                ASSERT_EQ(store.AddUser(user), "");
            }
        }
        StartServer("MaxConnections=2\nTimeout=1\n");
    }

    // Submits and waits until the server has run the job.
    std::string FinishedJob(const Variant& params) {
        std::string ref = s.Call("Request", {params}).ToString();
        for (int i = 0; i < 600; ++i) {
            Variant row = s.Call("JobStatus", {Variant(ref)});
            std::string status = row[row.LowBound() + 4].ToString();
            if (status == "done") return ref;
            EXPECT_NE(status, "failed") << row[row.LowBound() + 9].ToString();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << ref << " did not finish";
        return ref;
    }
    std::string Output(const std::string& ref, const char* format) {
        return vel::WideToUtf8(s.Call("JobOutput", {Variant(ref), Variant(format)}).ToWide());
    }
    int Site() const { return server->SitePort(); }
    // A connection signed in with the credential given; the process's own stays the administrator's.
    void ConnectAs(vel::net::TSocketConnection& c, const std::string& user, const std::string& password,
                   const std::string& ticket = "") {
        vel::net::SetServerCredential(user, password, ticket);
        struct Restore {
            ~Restore() { vel::net::SetServerCredential("ADMIN", "admin"); }
        } restore;
        ConnectTo(c, server->Port());
    }
    // The page as the user sees it, signed in (once per user, as a browser keeps its cookie).
    HttpAnswer Page(const std::string& target, const std::string& user = "DS") {
        std::string& cookie = cookies[user];
        if (cookie.empty()) cookie = SignInCookie(Site(), user, user == "DS" ? "demo" : user + "-pass");
        return Get(Site(), target, cookie);
    }
    std::map<std::string, std::string> cookies;
};

// The page's rows are the job's rows: every CSV line of the job's output is a table row of the
// simplified-Chinese page, cell for cell.
std::vector<std::string> CsvRowsAsHtml(const std::string& csv) {
    std::vector<std::string> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string tr = "<tr>";
        std::istringstream cells(line);
        int i = 0;
        for (std::string cell; std::getline(cells, cell, ','); ++i)
            tr += (i < 4 ? "<td>" : "<td class=\"n\">") + cell + "</td>";
        rows.push_back(tr + "</tr>");
    }
    return rows;
}

}  // namespace

TEST_F(WebReportSite, ShowsAFinishedJobInEachCultureWithTheChartOfItsHtmlOutput) {
    EXPECT_EQ(server->SiteLine().rfind("velserver web report site on http://127.0.0.1:", 0), 0u);
    std::string ref = FinishedJob(CostJob("DS"));
    HttpAnswer simplified = Page(Address(ref));
    ASSERT_EQ(simplified.status, 200) << simplified.body;
    std::vector<std::string> rows = CsvRowsAsHtml(Output(ref, "csv"));
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& row : rows) EXPECT_NE(simplified.body.find(row), std::string::npos) << row;

    // The chart: the largest differences first, the same drawing as in the job's own HTML.
    std::string svg = Svg(simplified.body);
    ASSERT_FALSE(svg.empty());
    size_t p001 = svg.find("P001 / W02"), b001 = svg.find("B001 / W01"), a001 = svg.find("A001 / W01");
    EXPECT_TRUE(p001 < b001 && b001 < a001 && a001 != std::string::npos) << svg;
    EXPECT_EQ(svg.find("A002"), std::string::npos) << "rows without a difference have no bar";
    EXPECT_EQ(Svg(Output(ref, "html")), svg);
    EXPECT_LT(simplified.body.find("</svg>"), simplified.body.find("<table class=\"data\">")) << "chart above the table";

    struct Case {
        const char* culture;
        std::vector<const char*> texts;   // headings and data the page shows
        std::vector<const char*> absent;  // and what it must not
    } cases[] = {
        {"zh-CHS", {"<th>品号</th>", "<th>差异金额</th>", "成本差异分析表", "<td>螺丝</td>", "<td>原料仓</td>"}, {"品號"}},
        {"zh-CHT", {"<th>品號</th>", "<th>差異金額</th>", "成本差異分析表", "<td>螺絲</td>", "<td>原料倉</td>",
                    "P001 / W02"}, {"品号", "螺丝"}},
        {"en", {"<th>Item</th>", "<th>Warehouse name</th>", "<th>Difference</th>", "Cost Difference Report",
                "<th>Year-month</th>", "<td>螺丝</td>", "P001 / W02"}, {"<th>品号</th>"}},
        {"fr-FR", {"<th>品号</th>", "<td>螺丝</td>"}, {}},
    };
    for (const auto& c : cases) {
        HttpAnswer a = Page(Address(ref, "DS", c.culture));
        ASSERT_EQ(a.status, 200) << c.culture << a.body;
        for (const char* t : c.texts) EXPECT_NE(a.body.find(t), std::string::npos) << c.culture << ": " << t;
        for (const char* t : c.absent) EXPECT_EQ(a.body.find(t), std::string::npos) << c.culture << ": " << t;
        EXPECT_NE(a.body.find("<svg"), std::string::npos) << c.culture;
    }
    EXPECT_EQ(Page(Address(ref, "DS", "fr-FR")).body, simplified.body) << "an unknown culture is zh-CHS";
    // A browser's request gets the page in gzip (fast), not in the slow brotli it also takes.
    HttpAnswer packed = Raw(Site(), "GET " + Address(ref) +
                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookies["DS"] +
                                        "Accept-Encoding: gzip, deflate, br\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(packed.status, 200);
    EXPECT_NE(packed.head.find("Content-Encoding: gzip"), std::string::npos) << packed.head;

    // Page breaks only when asked: the rows start on a page of their own.
    EXPECT_EQ(simplified.body.find("<div class=\"page\">"), std::string::npos);
    for (const char* yes : {"'Y'", "Y", "%27Y%27"})
        EXPECT_NE(Page(Address(ref, "DS", "zh-CHS", yes)).body.find("<div class=\"page\">\n<table class=\"data\">"),
                  std::string::npos)
            << yes;
}

TEST_F(WebReportSite, AJobWithoutRowsSaysSoInEachCulture) {
    Variant params = CostJob("DS");
    params[2][3] = Variant::Of({W("\x05"), Variant::Of({W("W99")})});  // a warehouse that does not exist
    std::string ref = FinishedJob(params);
    const std::pair<const char*, const char*> cases[] = {
        {"zh-CHS", "没有符合条件的资料"}, {"zh-CHT", "沒有符合條件的資料"}, {"en", "No rows match the conditions"}};
    for (const auto& [culture, none] : cases) {
        HttpAnswer a = Page(Address(ref, "DS", culture));
        ASSERT_EQ(a.status, 200) << culture << a.body;
        EXPECT_NE(a.body.find(std::string("<td colspan=\"9\" class=\"none\">") + none + "</td>"), std::string::npos)
            << culture << ": " << a.body;
    }
}

// The address names a user, but only the sign-in counts: a job is shown to its own user, signed
// in, named in the address, of the job's company. Anything else answers as a job that does
// not exist, so guessing references tells nothing.
TEST_F(WebReportSite, ShowsAJobOnlyToItsOwnSignedInUserAndOtherJobsAnswerAsNone) {
    std::string ref = FinishedJob(CostJob("DS"));
    // A job the client ran itself (logged) is shown too, as of its submission.
    std::string logged = s.Call("Request1", {CostJob("DS"), Variant("PC01")}).ToString();
    std::string ampersand = s.Call("Request1", {CostJob("A&B"), Variant("PC01")}).ToString();
    const std::string unknown = "J20991231-999999";
    struct Case {
        std::string ref, named, viewer, company;
        int status;
    } cases[] = {
        {ref, "DS", "DS", "DEMO", 200},     {logged, "DS", "DS", "DEMO", 200},
        {ref, "EVE", "EVE", "DEMO", 404},   {logged, "EVE", "EVE", "DEMO", 404},
        {ref, "DS", "EVE", "DEMO", 404},    // naming the owner opens nothing
        {ref, "ds", "DS", "DEMO", 404},     {ref, "DS", "DS", "OTHER", 404},
        {unknown, "DS", "DS", "DEMO", 404}, {unknown, "EVE", "EVE", "DEMO", 404},
        {ampersand, "A%26B", "A&B", "DEMO", 200}, {ampersand, "A&B", "A&B", "DEMO", 400},  // not encoded: a key "B" of its own
    };
    std::map<std::string, std::string> refusals;  // by viewer: one answer for every job not shown
    for (const auto& c : cases) {
        HttpAnswer a = Page(Address(c.ref, c.named, "en", "'N'", c.company), c.viewer);
        EXPECT_EQ(a.status, c.status) << c.ref << " " << c.named << " as " << c.viewer << " " << c.company << "\n" << a.body;
        if (c.status != 404) continue;
        EXPECT_EQ(a.body.find("<td>"), std::string::npos) << "no row of the report on a refusal";
        std::string body = a.body;
        body.replace(body.find(c.ref), c.ref.size(), "REF");
        auto [it, first] = refusals.emplace(c.viewer, body);
        EXPECT_EQ(it->second, body) << "an unknown and a foreign job answer alike: " << c.ref << " as " << c.viewer;
    }
    // Signed in as nobody, every address gets the same sign-in page, whether the job exists or not.
    HttpAnswer mine = Get(Site(), Address(ref)), none = Get(Site(), Address(unknown));
    EXPECT_EQ(mine.status, 401);
    EXPECT_EQ(mine.body.find("<td>"), std::string::npos);
    std::string unknownPage = none.body;
    unknownPage.replace(unknownPage.find(unknown), unknown.size(), ref);
    unknownPage.replace(unknownPage.find(unknown.substr(0, 8)), 8, ref.substr(0, 8));
    EXPECT_EQ(unknownPage, mine.body) << "the sign-in page differs only in the address it goes on to";
}

// A person meets the sign-in page in the report's language, and once signed in goes on to the
// report asked for; a wrong password, a form from another site and a destination outside the
// site's report page get nothing; revoking the user's tickets ends the site's sign-in too.
TEST_F(WebReportSite, AsksForASignInAndGoesOnToTheReportAskedFor) {
    std::string ref = FinishedJob(CostJob("DS"));
    const std::pair<const char*, const char*> languages[] = {
        {"en", "Sign in to see the report"}, {"zh-CHS", "登录后查看报表"}, {"zh-CHT", "登入後查看報表"}};
    for (const auto& [culture, heading] : languages) {
        HttpAnswer ask = Get(Site(), Address(ref, "DS", culture));
        EXPECT_EQ(ask.status, 401) << culture;
        EXPECT_NE(ask.body.find(heading), std::string::npos) << culture << ask.body;
        EXPECT_NE(ask.body.find("name=\"Password\" type=\"password\""), std::string::npos);
    }
    const std::string target = Address(ref, "DS", "en");
    HttpAnswer wrong = PostSignIn(Site(), "DS", "not-demo", target);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_NE(wrong.body.find("The user or the password is not right."), std::string::npos) << wrong.body;
    EXPECT_EQ(CookieOf(wrong), "");
    EXPECT_EQ(PostSignIn(Site(), "DS", "demo", target, "Origin: http://elsewhere.example\r\n").status, 403);

    HttpAnswer in = PostSignIn(Site(), "DS", "demo", target, "Origin: http://127.0.0.1\r\n");
    ASSERT_EQ(in.status, 303) << in.body;
    EXPECT_EQ(HeaderValue(in, "Location"), target);
    std::string set = HeaderValue(in, "Set-Cookie");
    EXPECT_NE(set.find("HttpOnly"), std::string::npos) << set;
    EXPECT_NE(set.find("SameSite=Lax"), std::string::npos) << set;
    HttpAnswer report = Get(Site(), target, CookieOf(in));
    EXPECT_EQ(report.status, 200);
    EXPECT_NE(report.body.find("Cost Difference Report"), std::string::npos);

    for (const char* away : {"http://elsewhere.example/", "//elsewhere.example/Server/ReportView.aspx?x",
                             "/Server/ReportView.aspx?a=1\r\nSet-Cookie: x=1", "/Server/Other.aspx?a=1"}) {
        HttpAnswer a = PostSignIn(Site(), "DS", "demo", away);
        EXPECT_EQ(a.status, 303) << away;
        EXPECT_EQ(HeaderValue(a, "Location"), "/Server/ReportView.aspx") << away;
    }

    ASSERT_EQ(std::system((std::string(VEL_BIN_DIR) + "/velctl ticket revoke DS --db " + dir.File("site.db") +
                           " >/dev/null").c_str()),
              0);
    EXPECT_EQ(Get(Site(), target, CookieOf(in)).status, 401) << "a revoked ticket signs nobody in";
}

// The work center's way in: a pass from the server, for the user signed in only, opens the
// report once; used again, or as a ticket to the server, it is nothing.
TEST_F(WebReportSite, APassSignsItsUserInOnce) {
    std::string ref = FinishedJob(CostJob("DS"));
    const std::string target = Address(ref, "DS", "en");
    vel::net::TSocketConnection dsConnection;
    ConnectAs(dsConnection, "DS", "demo");
    Variant ds = dsConnection.AppServer();
    std::string pass = ds.Call("ReportPass", {Variant("DS")}).ToString();
    ASSERT_EQ(pass.size(), 64u);
    EXPECT_ANY_THROW(ds.Call("ReportPass", {Variant("EVE")})) << "a pass for another user";
    EXPECT_ANY_THROW(s.Call("ReportPass", {Variant("DS")})) << "even the administrator's";
    const std::string link = "/Server/Pass.aspx?Pass=" + pass + "&Next=" + FormValue(target);
    HttpAnswer in = Get(Site(), link);
    ASSERT_EQ(in.status, 303) << in.body;
    EXPECT_EQ(HeaderValue(in, "Location"), target);
    EXPECT_EQ(Get(Site(), target, CookieOf(in)).status, 200);
    HttpAnswer again = Get(Site(), link);
    EXPECT_EQ(again.status, 401);
    EXPECT_NE(again.body.find("This link has been used or has expired"), std::string::npos) << again.body;
    EXPECT_EQ(CookieOf(again), "");

    std::string another = ds.Call("ReportPass", {Variant("DS")}).ToString();
    vel::net::TSocketConnection withPass;
    EXPECT_ANY_THROW(ConnectAs(withPass, "DS", "", another)) << "a pass is not a ticket";
    EXPECT_EQ(Get(Site(), "/Server/Pass.aspx?Pass=" + another + "&Next=" + FormValue(target)).status, 303)
        << "and is still good for the site";
}

TEST_F(WebReportSite, RefusesMalformedAndOversizedRequestsAndStaysUp) {
    std::string ref = FinishedJob(CostJob("DS"));
    const std::string good = Address(ref);
    const std::string main = "MainTable=QMLK07" + ref + ref.substr(0, 8) + "0001";
    const std::string base = "/Server/ReportView.aspx?UserID=DS&CompanyID=DEMO&DbName=DEMO&ReportID=QMLK07&";
    struct Case {
        std::string request;
        int status;
    } cases[] = {
        {"/Server/ReportView.aspx", 400},
        {base + main + "&UserID=EVE", 400},                       // a key twice
        {"/Server/ReportView.aspx?UserID=A&B&CompanyID=DEMO&DbName=DEMO&ReportID=QMLK07&" + main, 400},  // A&B not encoded
        {base + main + "&Culture=%E4%B8%A", 400},                 // a cut escape
        {base + main + "&IsPageBreak=maybe", 400},
        {base + main + "&SendKey=2026", 400},
        {base + "MainTable=QMLK07", 400},
        {base + "MainTable=XX" + ref + ref.substr(0, 8) + "0001", 400},
        {base + "MainTable=QMLK07" + ref + "J20991230001", 400},  // a key that is not the reference's
        {base + main + "&ExtName=" + std::string(2000, 'x'), 400},
        {"/Server/ReportView.aspx?UserID=" + std::string(20000, 'A'), 414},
        {"/Server/Other.aspx", 404},
    };
    for (const auto& c : cases) {
        HttpAnswer a = Page(c.request);
        EXPECT_EQ(a.status, c.status) << c.request.substr(0, 200) << "\n" << a.body;
    }
    // Not a request at all, a header too long, a body the site does not take.
    for (const std::string& raw :
         {std::string("HELLO\r\n\r\n"),
          "GET " + good + " HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\nConnection: close\r\n\r\n",
          "POST " + good + " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
              std::string(100000, 'b')}) {
        HttpAnswer a = Raw(Site(), raw);
        EXPECT_TRUE(a.status == 0 || (a.status >= 400 && a.status < 500)) << a.status << " " << raw.substr(0, 40);
    }

    // Two connections that stall mid-request hold both workers for at most the timeout (1 s).
    auto start = std::chrono::steady_clock::now();
    int stalled[2];
    for (int& fd : stalled) {
        fd = Connect(Site());
        send(fd, "GET /Server/Repo", 16, MSG_NOSIGNAL);
    }
    HttpAnswer after = Page(good);
    EXPECT_EQ(after.status, 200) << "the server stays up";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    for (int fd : stalled) {
        char c;
        EXPECT_LE(recv(fd, &c, 1, 0), 0) << "a stalled connection is closed";
        close(fd);
    }
    Variant row = s.Call("JobStatus", {Variant(ref)});
    EXPECT_EQ(row[row.LowBound() + 4].ToString(), "done") << "the application server too";
}

// Eighty-seven sockets from one address trickling a header line every 300 ms, which no per-read
// timeout ends: beyond the address's share they are closed at once, the rest at the request
// timeout (1 s here), and a report asked for meanwhile from elsewhere answers within a second.
TEST_F(WebReportSite, TricklingSocketsHoldNoWorkerPastTheTimeout) {
    std::string ref = FinishedJob(CostJob("DS"));
    std::string cookie = SignInCookie(Site(), "DS", "demo");
    std::vector<std::unique_ptr<veltest::LoopbackPeer>> slow;
    for (int i = 0; i < 87; ++i) {
        slow.push_back(std::make_unique<veltest::LoopbackPeer>(veltest::LoopbackSource(2), Site()));
        slow.back()->Send("GET /Server/ReportView.aspx HTTP/1.1\r\n");
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (int line = 0; !stop; ++line) {
            for (auto& s : slow) s->Send("X-Line-" + std::to_string(line) + ": a\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto start = std::chrono::steady_clock::now();
    HttpAnswer a = Get(Site(), Address(ref), cookie);
    auto took = std::chrono::steady_clock::now() - start;
    int closed = 0;
    for (auto& s : slow) closed += s->ClosedWithin(3000) ? 1 : 0;
    stop = true;
    trickle.join();
    EXPECT_EQ(a.status, 200) << a.body.substr(0, 200);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(closed, 87);
}

// Four addresses guess passwords and passes at once, each a sign-in at a time as the site allows.
// An address is refused without a check after ten failures (a user name at an address after
// five), while the person signed in from elsewhere reads on, each page within a second, and
// signs in again once the guessing stops. Password checks are a few at a time for everyone, so
// a guess may also be told the site is busy.
TEST_F(WebReportSite, GuessersAreHeldOffWhileThePersonReadsOn) {
    RestartWith("MaxConnections=16\nTimeout=10\n");  // the defaults, not the fixture's tight ones
    std::string ref = FinishedJob(CostJob("DS"));
    const std::string target = Address(ref, "DS", "en");
    auto from = [&](const std::string& source, const std::string& request) {
        veltest::LoopbackPeer peer(source, Site());
        timeval tv{10, 0};
        setsockopt(peer.Fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        peer.Send(request);
        return ReadAnswer(peer.Fd()).status;
    };
    auto signInRequest = [&](const std::string& user, const std::string& password) {
        std::string body = "UserID=" + user + "&Password=" + password + "&Next=" + FormValue(target);
        return "POST /Server/SignIn.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    };
    const std::string cookie = SignInCookie(Site(), "DS", "demo");
    std::atomic<int> finished{0};
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> guessers;
    for (int g = 0; g < 4; ++g)
        guessers.emplace_back([&, g] {
            const std::string source = veltest::LoopbackSource(20 + g);
            for (int i = 0; i < 16; ++i) {
                std::string request =
                    i % 2 == 0 ? signInRequest(i < 8 ? "DS" : "EVE", "guess" + std::to_string(i))
                               : "GET /Server/Pass.aspx?Pass=" + std::string(60, 'a') + std::to_string(1000 + i) +
                                     "&Next=" + FormValue(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
                seen[g].push_back(from(source, request));
            }
            ++finished;
        });
    std::vector<std::chrono::steady_clock::duration> took;
    while (finished < 4 || took.size() < 3) {
        auto start = std::chrono::steady_clock::now();
        HttpAnswer page = Get(Site(), target, cookie);
        took.push_back(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(page.status, 200);
    }
    for (auto& t : guessers) t.join();
    for (auto t : took) EXPECT_LT(t, std::chrono::seconds(1)) << "a page took longer";
    bool anyLocked = false;
    for (const auto& statuses : seen) {
        ASSERT_EQ(statuses.size(), 16u);
        int failures = 0;
        for (int status : statuses) {
            EXPECT_TRUE(status == 401 || status == 429 || status == 503) << status;
            if (failures == 10) EXPECT_EQ(status, 429) << "after ten failures nothing is checked";
            failures += status == 401;
        }
        EXPECT_LE(failures, 10);
        anyLocked = anyLocked || failures == 10;
    }
    EXPECT_TRUE(anyLocked) << "at least one address got through its ten tries";
    // The right password from a held-off address waits too; from the person's own it does not.
    for (int g = 0; g < 4; ++g)
        if (std::count(seen[g].begin(), seen[g].end(), 401) == 10)
            EXPECT_EQ(from(veltest::LoopbackSource(20 + g), signInRequest("DS", "demo")), 429);
    EXPECT_EQ(PostSignIn(Site(), "DS", "demo", target).status, 303);
}

TEST_F(WebReportSite, EscapesEveryText) {
    std::string ref = FinishedJob(CostJob("DS", "<script>alert(1)</script>年月"));
    HttpAnswer page = Page(Address(ref));
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;年月"), std::string::npos);
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
    // The sign-in page carries the address asked for back to the form.
    HttpAnswer ask = Get(Site(), Address(ref) + "&x=\"><script>alert(1)</script>");
    EXPECT_EQ(ask.status, 401);
    EXPECT_NE(ask.body.find("&quot;&gt;&lt;script&gt;"), std::string::npos) << ask.body;
    EXPECT_EQ(ask.body.find("<script"), std::string::npos);
}

// Local mode: the server object inside the host's process serves the configured site while
// the process lives.
TEST(WebReportSiteLocal, TheInProcessObjectServesTheConfiguredSite) {
    TempDir dir;
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(probe);
    std::string registry = dir.File("registry.ini");
    std::ofstream(registry) << "[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\nLibrary=" << VEL_BIN_DIR
                            << "/ReportCounterS.so\n";
    std::ofstream(dir.File("VantrelS.ini")) << "[WebReport]\nListen=127.0.0.1:" << port << "\n";
    setenv("VEL_REGISTRY", registry.c_str(), 1);
    setenv("VEL_SERVER_DB", dir.File("local.db").c_str(), 1);
    setenv("VEL_SERVER_CONFIG", dir.File("VantrelS.ini").c_str(), 1);
    Variant s = vel::CreateOleObject("ReportCounterS.dmReportCounter");
    std::string ref = s.Call("Request1", {CostJob("DS"), Variant("PC01")}).ToString();
    HttpAnswer a = Get(port, Address(ref, "DS", "zh-CHT"), SignInCookie(port, "DS", "demo"));
    EXPECT_EQ(a.status, 200) << a.body;
    EXPECT_NE(a.body.find("<th>品號</th>"), std::string::npos);
    unsetenv("VEL_REGISTRY");
    unsetenv("VEL_SERVER_DB");
    unsetenv("VEL_SERVER_CONFIG");
}

TEST(WebReportSiteConfig, AListenAddressThatIsNotAddressAndPortStopsTheServer) {
    TempDir dir;
    for (const char* listen : {"127.0.0.1", "127.0.0.1:http", ":8082", "127.0.0.1:70000"}) {
        std::ofstream(dir.File("bad.ini")) << "[WebReport]\nListen=" << listen << "\n";
        std::string cmd = std::string(VEL_BIN_DIR) + "/velserver --port 0 --db :memory: --config " +
                          dir.File("bad.ini") + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        int status = pclose(p);
        EXPECT_NE(status, 0) << listen;
        EXPECT_NE(out.find("is not ADDRESS:PORT"), std::string::npos) << listen << ": " << out;
    }
}

TEST(WebReportSiteAddress, MainTableGivesTheJobReferenceBetweenReportAndExtension) {
    struct Case {
        const char* mainTable;
        const char* extName;
        const char* reference;  // nullptr: none
    } cases[] = {
        {"QMLK07J20261212-000001J20261210001", "", "J20261212-000001"},
        {"qmlk07J20261212-000001J20261210001", "", "J20261212-000001"},
        {"QMLK07J20261212-000001J20261210001.xls", ".xls", "J20261212-000001"},
        {"QMLK07ABCABC0001", "", "ABC"},              // a reference shorter than eight characters
        {"QMLK07ERRORERROR0001", "", "ERROR"},        // the form's reference after a failed Request1
        {"QMLK070001", "", nullptr},                  // no reference: a direct query's key alone
        {"QMLK07J20261212-000001J20261210002", "", nullptr},
        {"QMLK07J20261212-000001J20261299990001", "", nullptr},
        {"QMLK07J20261212-000001J20261210001", ".xls", nullptr},
        {"QMLK08J20261212-000001J20261210001", "", nullptr},
        {"QMLK07", "", nullptr},
    };
    for (const auto& c : cases) {
        auto ref = velserver::JobReferenceOfMainTable(c.mainTable, "QMLK07", c.extName);
        if (c.reference) EXPECT_EQ(ref.value_or("(none)"), c.reference) << c.mainTable;
        else EXPECT_FALSE(ref) << c.mainTable << " gave " << *ref;
    }
}
