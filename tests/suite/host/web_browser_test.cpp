// velhost web in a real headless Chromium (tests/suite/host/browser/web_check.mjs through
// playwright-core): the page signs in, draws ed01 where the resource puts it, takes the
// year-month by keystrokes and shows the job-reference dialog after OK, over plain HTTP on
// loopback and over HTTPS beyond it. Skipped where scripts/setup has not installed the
// browser and the driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/suite/host/browser_driver.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_tls_certificate.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// web_check.mjs against the gateway at `url`; the session cookie as the browser keeps it.
void PersonWorksTheForm(const veltest::TempDir& dir, const std::string& url, const std::string& cookie) {
    int code = -1;
    std::string out = veltest::RunBrowserScript(dir, "web_check.mjs", url, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(veltest::HasLine(out, "refused Wrong user or password")) << out;
    EXPECT_TRUE(veltest::HasLine(out, cookie)) << out;
    std::vector<std::string> b = veltest::ResourceBounds("ed01");
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(veltest::HasLine(out, "ed01 " + b[0] + " " + b[1] + " " + b[2] + " " + b[3])) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("dialog 作业已送出，作业编号：J\\d{8}-\\d+\n"))) << out;
    EXPECT_TRUE(veltest::HasLine(out, "answered")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "signed out")) << out;
    EXPECT_EQ(out.find("script error"), std::string::npos) << out;
}

}  // namespace

TEST(WebBrowser, APersonSignsInTypesTheYearMonthAndGetsTheJobReference) {
    if (std::string missing = veltest::MissingBrowser(); !missing.empty()) GTEST_SKIP() << missing;

    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    PersonWorksTheForm(dir, gateway.Url(), "cookie vel_session secure=false httpOnly=true sameSite=Strict");
}

// Beyond loopback the same work goes over HTTPS, and the browser keeps the cookie as Secure.
TEST(WebBrowser, BeyondLoopbackThePersonWorksOverHttpsWithASecureCookie) {
    if (std::string missing = veltest::MissingBrowser(); !missing.empty()) GTEST_SKIP() << missing;

    veltest::TempDir dir;
    veltest::Gateway gateway(dir, {}, veltest::TlsMode(veltest::MakeCertificate(dir), "0.0.0.0:0"));
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    PersonWorksTheForm(dir, "https://127.0.0.1:" + std::to_string(gateway.Port()),
                       "cookie vel_session secure=true httpOnly=true sameSite=Strict");
}
