// The QMLK07 form drawn and worked in a real headless Chromium (browser/web_form_check.mjs):
// every visible control at the bounds the session's tree gives, the lookup window as a table,
// the calendar, a scheme named as markup shown as text, the menu beside OK, OK and the job
// reference. Skipped where scripts/setup has not installed the browser and the driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/suite/host/browser_driver.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

TEST(WebBrowser, TheFormStandsAtItsBoundsAndItsLookupCalendarAndDialogsWork) {
    if (std::string missing = veltest::MissingBrowser(); !missing.empty()) GTEST_SKIP() << missing;

    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    int code = -1;
    std::string out = veltest::RunBrowserScript(dir, "web_form_check.mjs", gateway.Url(), &code);
    EXPECT_EQ(code, 0) << out;
    for (const char* which : {"first page", "second page", "save dialog"})
        EXPECT_TRUE(std::regex_search(out, std::regex(std::string("bounds ") + which + " checked [1-9]\\d* off 0\n"))) << out;
    EXPECT_TRUE(veltest::HasLine(out, "ed01 2026/12")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "lookup columns 仓库编号,仓库名称,仓库性质")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "lookup filtered W02")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "sp03 list W01,W02")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "chk04 checked")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("date picked (\\d{4})(\\d\\d)(\\d\\d) shows \\1/\\2/\\3\n"))) << out;
    EXPECT_TRUE(veltest::HasLine(out, "scheme shown as text yes (<img src=x onerror=a)")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "scheme opened by double click, chk04 true")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "menu miOKExit=处理后直接退出作业(C),miOKNoExit=处理后并不退出作业(B)")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("dialog 作业已送出，作业编号：J\\d{8}-\\d+\n"))) << out;
    EXPECT_TRUE(veltest::HasLine(out, "answered")) << out;
    EXPECT_EQ(out.find("browser dialog"), std::string::npos) << out;
    EXPECT_EQ(out.find("script error"), std::string::npos) << out;
}
