// The web report in the work center: the form asks the site for the page and the browser is
// told to open that address in a new tab; an address of another kind never reaches it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/suite/host/browser_driver.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/http_listener.h"
#include "tests/support/temp_dir.h"

namespace {

using veltest::web::Browser;

// The demo company's web report site, as an administrator would set it.
void SetSite(const std::string& db, const std::string& site) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "UPDATE CMSMA SET MA002 = ?1", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, site.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(h);
}

std::string Decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

int FreePort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    close(probe);
    return ntohs(addr.sin_port);
}

std::string Header(const veltest::web::Reply& r, const std::string& name) {
    std::smatch m;
    return std::regex_search(r.headers, m, std::regex("\r\n" + name + ": ([^\r]*)")) ? m[1].str() : "";
}

TEST(WebReportOpen, TheSitesPageOpensInANewTabAndOtherAddressesDoNot) {
    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    veltest::HttpListener site;
    site.Answer(200, "<p>report</p>");

    struct Case {
        std::string site;
        bool opens;
    } cases[] = {
        {site.Site(), true},
        // A site row that is no web address is asked for (and fails) but never handed over.
        {"javascript:alert(1)//", false},
    };
    for (const Case& c : cases) {
        SetSite(dir.File("server.db"), c.site);
        Browser b{gateway.Port(), "", ""};
        ASSERT_TRUE(b.SignIn("DS", "demo"));
        ASSERT_FALSE(b.FormState().empty());
        ASSERT_EQ(b.Post("/api/input", "op=type&name=ed01&text=2026/12").status, 200);
        std::string state = b.Post("/api/input", "op=click&name=btnWebDesign").body;
        std::smatch m;
        bool opened = std::regex_search(state, m, std::regex("\"open\":\\{\"url\":\"([^\"]*)\""));
        EXPECT_EQ(opened, c.opens) << c.site << "\n" << state.substr(0, 400);
        if (c.opens) {
            // The browser gets the site's pass link, which goes on to the page the form asked for.
            const std::string url = m[1].str();
            std::smatch link;
            ASSERT_TRUE(std::regex_match(url, link, std::regex(std::regex_replace(site.Site(), std::regex("\\."), "\\.") +
                                                               "/Server/Pass\\.aspx\\?Pass=[0-9a-f]{64}&Next=(.*)")))
                << url;
            ASSERT_FALSE(site.Targets().empty());
            EXPECT_EQ(Decoded(link[1].str()), site.Targets().back()) << "the page the site was asked for is the one opened";
            EXPECT_EQ(site.Targets().back().rfind("/Server/ReportView.aspx?UserID=DS&", 0), 0u);
        } else {
            EXPECT_NE(state.find("web报表网址配置不正确或无法访问！"), std::string::npos) << state.substr(0, 400);
        }
        b.Post("/api/signout", "");
    }
}

}  // namespace

namespace {

// The real site of the session's own server: the person clicks the web report in the work
// center and the tab it opens shows the report without asking for a password; the same link
// opened again (a copy of it in the history, say) shows nothing but the sign-in.
TEST(WebReportOpen, ThePassLinkShowsTheReportOnceWithoutAskingForThePassword) {
    veltest::TempDir dir;
    const int sitePort = FreePort();
    std::ofstream(dir.File("VantrelS.ini")) << "[WebReport]\nListen=127.0.0.1:" << sitePort << "\n";
    veltest::Gateway gateway(dir, {"VEL_SERVER_CONFIG=" + dir.File("VantrelS.ini")});
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    SetSite(dir.File("server.db"), "http://127.0.0.1:" + std::to_string(sitePort));
    Browser b{gateway.Port(), "", ""};
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    ASSERT_FALSE(b.FormState().empty());
    ASSERT_EQ(b.Post("/api/input", "op=type&name=ed01&text=2026/12").status, 200);
    std::string state = b.Post("/api/input", "op=click&name=btnWebDesign").body;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(state, m, std::regex("\"open\":\\{\"url\":\"http://127\\.0\\.0\\.1:[0-9]+(/[^\"]*)\"")))
        << state.substr(0, 600);
    const std::string link = m[1].str();

    veltest::web::Reply in = veltest::web::Http(sitePort, "GET", link);
    ASSERT_EQ(in.status, 303) << in.body;
    std::string cookie = Header(in, "Set-Cookie");
    cookie = cookie.substr(0, cookie.find(';'));
    veltest::web::Reply report = veltest::web::Http(sitePort, "GET", Header(in, "Location"), "Cookie: " + cookie + "\r\n");
    EXPECT_EQ(report.status, 200) << report.body.substr(0, 400);
    EXPECT_NE(report.body.find("成本差异分析表"), std::string::npos) << report.body.substr(0, 400);

    veltest::web::Reply again = veltest::web::Http(sitePort, "GET", link);
    EXPECT_EQ(again.status, 401);
    EXPECT_EQ(again.body.find("成本差异分析表"), std::string::npos);
    EXPECT_EQ(veltest::web::Http(sitePort, "GET", Header(in, "Location")).status, 401) << "no report without the sign-in";
    b.Post("/api/signout", "");
}

}  // namespace

namespace {

// The same, in Chromium, by keystrokes and clicks: the report tab opened from the work center,
// and the site's own sign-in page met by a browser that has no sign-in.
TEST(WebReportOpen, InTheBrowserTheReportTabNeedsNoSecondSignInAndTheSiteAsksOthers) {
    if (std::string missing = veltest::MissingBrowser(); !missing.empty()) GTEST_SKIP() << missing;
    veltest::TempDir dir;
    const int sitePort = FreePort();
    std::ofstream(dir.File("VantrelS.ini")) << "[WebReport]\nListen=127.0.0.1:" << sitePort << "\n";
    veltest::Gateway gateway(dir, {"VEL_SERVER_CONFIG=" + dir.File("VantrelS.ini")});
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    SetSite(dir.File("server.db"), "http://127.0.0.1:" + std::to_string(sitePort));
    int code = -1;
    std::string out = veltest::RunBrowserScript(dir, "report_site_check.mjs",
                                                gateway.Url() + " " + dir.File("failed.png"), &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(veltest::HasLine(out, "report tab /Server/ReportView.aspx")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "refused 用户或密码不正确。")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "spent link: 此链接已用过或已过期，请登录后查看报表。")) << out;
}

}  // namespace
