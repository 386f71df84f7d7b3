// velhost web in a real headless Chromium (tests/suite/host/browser/web_check.mjs through
// playwright-core): the page signs in, draws ed01 where the resource puts it, takes the
// year-month by keystrokes and shows the job-reference dialog after OK. Skipped where
// scripts/setup has not installed the browser and the driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/suite/host/browser_driver.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

TEST(WebBrowser, APersonSignsInTypesTheYearMonthAndGetsTheJobReference) {
    if (std::string missing = veltest::MissingBrowser(); !missing.empty()) GTEST_SKIP() << missing;

    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    int code = -1;
    std::string out = veltest::RunBrowserScript(dir, "web_check.mjs", gateway.Url(), &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(veltest::HasLine(out, "refused Wrong user or password")) << out;
    std::vector<std::string> b = veltest::ResourceBounds("ed01");
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(veltest::HasLine(out, "ed01 " + b[0] + " " + b[1] + " " + b[2] + " " + b[3])) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("dialog 作业已送出，作业编号：J\\d{8}-\\d+\n"))) << out;
    EXPECT_TRUE(veltest::HasLine(out, "answered")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "signed out")) << out;
    EXPECT_EQ(out.find("script error"), std::string::npos) << out;
}
