// The work center in a real headless Chromium (tests/suite/host/browser/work_center.mjs):
// programs, my jobs, the report shown and downloaded, schemes per user, two users at once and
// one user's form process killed. The rows the page shows and the CSV it downloads are those
// `velhost report` prints for the same job. Skipped where scripts/setup has not installed the
// browser and the driver. VEL_WRITE_SCREENSHOT=1 writes the README's picture of the form to
// docs/web-qmlk07.png.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/suite/host/browser_driver.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// The lines of `out` that start with `prefix`, without it.
std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

}  // namespace

TEST(WorkCenterBrowser, AJobFromTheFormIsFollowedToItsReportAndEachUserSeesOnlyTheirOwn) {
    if (std::string missing = veltest::MissingBrowser(); !missing.empty()) GTEST_SKIP() << missing;

    veltest::TempDir dir;
    veltest::Gateway gateway(dir, {"VEL_WEB_SHOW_PIDS=1"});
    ASSERT_GT(gateway.Port(), 0) << "velhost web did not start";
    const char* write = std::getenv("VEL_WRITE_SCREENSHOT");
    const std::string shot = write && std::string(write) == "1" ? std::string(VEL_SOURCE_DIR) + "/docs/web-qmlk07.png"
                                                                 : dir.File("web-qmlk07.png");
    int code = -1;
    std::string out = veltest::RunBrowserScript(dir, "work_center.mjs", gateway.Url() + " " + veltest::ShellQuote(shot), &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(access(shot.c_str(), R_OK), 0) << "no screenshot at " << shot;
    EXPECT_TRUE(veltest::HasLine(out, "refused Wrong user or password")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "program QMLK07 成本差异分析表")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("warehouses W01[^\n]*\\| W02"))) << out;
    EXPECT_TRUE(veltest::HasLine(out, "differences only ticked")) << out;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("dialog 作业已送出，作业编号：(J\\d{8}-\\d+)\n"))) << out;
    const std::string ref = m[1].str();
    EXPECT_TRUE(veltest::HasLine(out, "job " + ref + " done")) << out;

    // What velhost report prints for a job, on the gateway's database.
    auto report = [&](const std::string& job) {
        std::string csv = veltest::ShellOutput("VEL_SERVER_DB=" + veltest::ShellQuote(dir.File("server.db")) + " " +
                                               veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " report " + job +
                                               " --local 2>&1");
        std::vector<std::string> printed;
        std::istringstream lines(csv);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) printed.push_back(line);
        }
        return printed;
    };
    const std::vector<std::string> printed = report(ref);
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(Lines(out, "report row "), std::vector<std::string>(printed.begin() + 1, printed.end())) << out;
    EXPECT_EQ(Lines(out, "csv "), printed) << out;
    EXPECT_TRUE(veltest::HasLine(out, "download " + ref + ".csv")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "report sandbox=")) << out;

    EXPECT_TRUE(veltest::HasLine(out, "scheme saved")) << out;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("second job (J\\d{8}-\\d+)\n"))) << out;
    const std::vector<std::string> plain = report(m[1].str());
    EXPECT_GE(plain.size(), 2u);
    EXPECT_EQ(Lines(out, "table row "), plain) << out;
    EXPECT_TRUE(veltest::HasLine(out, "scheme reopened ed01=2026/11")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "admin schemes exclude WebScheme1")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "admin jobs exclude " + ref)) << out;
    EXPECT_TRUE(veltest::HasLine(out, "killed session shows The program of this session has ended.")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "other form works ed01=2026/10")) << out;
    EXPECT_TRUE(veltest::HasLine(out, "signed out programs gone")) << out;
    EXPECT_EQ(out.find("script error"), std::string::npos) << out;
}
