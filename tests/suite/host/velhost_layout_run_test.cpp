// What a person sees of the system page and the bottom panel through velhost run: where the
// run buttons stand, the period toggle going down and up, and the run date's lookup button.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }

bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

// Plays `script` against the module in local mode, with a private database and temporary directory.
std::string PlayLocal(veltest::TempDir& dir, const std::string& script) {
    dir.Write("script.txt", script);
    std::string cmd = "env -u VEL_REGISTRY VEL_SERVER_DB=" + Quote(dir.File("local.db")) + " TMPDIR=" + Quote(dir.Path()) +
                      " " + Quote(std::string(VEL_BIN_DIR) + "/velhost") + " run --local " +
                      Quote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " + Quote(dir.File("script.txt")) + " 2>&1";
    return veltest::ShellOutput(cmd);
}

}  // namespace

TEST(VelhostLayoutRun, SystemPageButtonsAndThePeriodToggleAsAPersonMeetsThem) {
    veltest::TempDir dir;
    std::string out = PlayLocal(dir,
                                // The system page, once shown, and the bottom panel.
                                "key edPrintDate Tab\n"
                                "show btnQuery.Left\nshow btnDesign.Left\nshow btnOk.Left\nshow btnSpd.Left\n"
                                "show chkNotify.Left\nshow btnNotify.Left\n"
                                // Without the required year-month the toggle refuses to stay down.
                                "click btnPeriod\nshow btnPeriod.Down\n"
                                "type ed01 2024/03\n"
                                "click btnPeriod\nshow btnPeriod.Down\nshow btnDesign.Enabled\n"
                                "click btnPeriod\nshow btnPeriod.Down\nshow btnDesign.Enabled\n"
                                // The run date's button asks the host's date picker.
                                "key edPrintDate Tab\nclick rdoExceptTime\ndate 20250314\nclick btnDate\n"
                                "show edDate.Text\nshow frmQMLK07.ActiveControl\n");
    for (const char* line : {"btnQuery.Left=178", "btnDesign.Left=258", "btnOk.Left=410", "btnSpd.Left=485",
                             "chkNotify.Left=241", "btnNotify.Left=350"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    size_t refused = out.find("dialog error 必填栏位不可空白！\n");
    ASSERT_NE(refused, std::string::npos) << out;
    size_t first = out.find("btnPeriod.Down=", refused);
    EXPECT_EQ(out.substr(first, 21), "btnPeriod.Down=False\n") << out;
    size_t down = out.find("btnPeriod.Down=True\nbtnDesign.Enabled=False\n", first);
    EXPECT_NE(down, std::string::npos) << out;
    EXPECT_NE(out.find("btnPeriod.Down=False\nbtnDesign.Enabled=True\n", down), std::string::npos) << out;
    EXPECT_TRUE(Has(out, "edDate.Text=2025/03/14")) << out;
    EXPECT_TRUE(Has(out, "frmQMLK07.ActiveControl=edDate")) << out;
}
