// The web report in the work center: the form asks the site for the page and the browser is
// told to open that address in a new tab; an address of another kind never reaches it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <string>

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
            const std::string url = m[1].str();
            EXPECT_EQ(url.rfind(site.Site() + "/Server/ReportView.aspx?UserID=DS&", 0), 0u) << url;
            ASSERT_FALSE(site.Targets().empty());
            EXPECT_EQ(site.Site() + site.Targets().back(), url) << "the page the site was asked for is the one opened";
        } else {
            EXPECT_NE(state.find("web报表网址配置不正确或无法访问！"), std::string::npos) << state.substr(0, 400);
        }
        b.Post("/api/signout", "");
    }
}

}  // namespace
