// Filled fields mended in a real headless Chromium (browser/edit_caret_check.mjs): the form's
// caret and selection follow the keys and clicks made in the page, a masked year-month keeps its
// mask, and the question over the scheme-save window is the top layer and keeps the keyboard.
// Skipped where scripts/setup has not installed the browser and the driver.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/suite/host/browser_driver.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/support/temp_dir.h"

TEST(WebBrowser, FilledFieldsAreMendedAtTheCaretAndTheQuestionStandsOnTop) {
    if (std::string missing = veltest::MissingBrowser(); !missing.empty()) GTEST_SKIP() << missing;

    veltest::TempDir dir;
    veltest::Gateway gateway(dir);
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    int code = -1;
    std::string out = veltest::RunBrowserScript(dir, "edit_caret_check.mjs", gateway.Url(), &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("click placed the caret at [1-9]\\d*\n"))) << out;
    EXPECT_TRUE(veltest::HasLine(out, "footer mended")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "ed01 mended 2025/12")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "question on top true true true true")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "focus stays in the question true")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "replaced by the keyboard")) << out;
    EXPECT_EQ(out.find("script error"), std::string::npos) << out;
}
