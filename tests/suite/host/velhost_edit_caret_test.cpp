// velhost run, editing filled fields as a person does: the caret placed by keys and clicks,
// typing and erasing where it stands, a masked year-month mended one digit at a time, and a
// long Chinese footer cut at a whole character on a GB screen and on a Big5 one.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/client_install.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

class VelhostEditCaret : public ::testing::TestWithParam<int> {
protected:
    // The installed client in local mode, its screen on code page `GetParam()`.
    std::string Play(const std::string& script) {
        veltest::WriteClientInstallation(dir_, "127.0.0.1", 211, "[CodePage]\nUICodePage=" + std::to_string(GetParam()) + "\n");
        dir_.Write("script.txt", script);
        std::string cmd = "env VEL_ACP=" + std::to_string(GetParam()) + " VEL_REGISTRY=" + veltest::ShellQuote(dir_.File("registry.ini")) +
                          " VEL_SERVER_DB=" + veltest::ShellQuote(dir_.File("local.db")) + " TMPDIR=" + veltest::ShellQuote(dir_.Path()) +
                          " " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " run " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " + veltest::ShellQuote(dir_.File("script.txt")) +
                          " 2>&1";
        return veltest::ShellOutput(cmd);
    }
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    veltest::TempDir dir_;
};

std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

}  // namespace

// The texts are written the same in GB and Big5, so both screens read them back alike.
TEST_P(VelhostEditCaret, AFilledFieldIsMendedWhereTheCaretStands) {
    std::string out = Play(
        "set edNote1 本表只供公司使用\n"
        "key edNote1 End\ntype edNote1 (草稿)\nshow edNote1.Text\n"
        "caret edNote1 2\ntype edNote1 不\nshow edNote1.Text\nshow edNote1.SelStart\n"
        "key edNote1 Home Right Shift+Right Shift+Right\ntype edNote1 外\nshow edNote1.Text\n"
        "caret edNote1 4 4\nkey edNote1 Backspace\nshow edNote1.Text\n"
        "key edNote1 Shift+End Delete\nshow edNote1.Text\n"
        "key edNote1 Ctrl+A\nshow edNote1.SelLength\n"
        // Entering by Tab still selects the whole text: the first key replaces it.
        "set edNote2 舊\nkey edNote1 Tab\ntype edNote2 新\nshow edNote2.Text\n");
    EXPECT_TRUE(Has(out, "edNote1.Text=本表只供公司使用(草稿)")) << out;
    EXPECT_TRUE(Has(out, "edNote1.Text=本表不只供公司使用(草稿)")) << out;
    EXPECT_TRUE(Has(out, "edNote1.SelStart=6")) << out;  // bytes: three double-byte characters
    EXPECT_TRUE(Has(out, "edNote1.Text=本外只供公司使用(草稿)")) << out;
    EXPECT_TRUE(Has(out, "edNote1.Text=本外只供(草稿)")) << out;
    EXPECT_TRUE(Has(out, "edNote1.Text=本外只供")) << out;
    EXPECT_TRUE(Has(out, "edNote1.SelLength=8")) << out;
    EXPECT_TRUE(Has(out, "edNote2.Text=新")) << out;
    EXPECT_EQ(out.find("error line"), std::string::npos) << out;
}

TEST_P(VelhostEditCaret, AMaskedYearMonthIsMendedOneDigitAtATime) {
    std::string out = Play(
        "type ed01 202613\nshow ed01.Text\n"
        "key ed01 End Backspace\ntype ed01 2\nshow ed01.Text\n"
        "key ed01 Home Right Right Right\ntype ed01 5\nshow ed01.Text\n"
        "caret ed01 5 2\ntype ed01 0\nshow ed01.Text\n"
        "caret ed01 0\ntype ed01 x\nshow ed01.Text\n");
    EXPECT_TRUE(Has(out, "ed01.Text=2026/13")) << out;
    EXPECT_TRUE(Has(out, "ed01.Text=2026/12")) << out;
    EXPECT_TRUE(Has(out, "ed01.Text=2025/12")) << out;
    EXPECT_TRUE(Has(out, "ed01.Text=2025/0 ")) << out;
    EXPECT_EQ(out.find("ed01.Text=x"), std::string::npos) << out;  // the mask refuses a letter
}

TEST_P(VelhostEditCaret, ALongChineseFooterIsCutAtAWholeCharacter) {
    // 143 characters, 286 bytes, into an edit of 255 bytes: 127 whole characters stay.
    const std::string typed = Repeat("中文字", 47) + "中文";
    std::string out = Play("type edNote3 " + typed + "\nshow edNote3.Text\nshow edNote3.SelStart\n"
                           "set edNote2 " + typed + "\nshow edNote2.Text\n");
    const std::string kept = Repeat("中文字", 42) + "中";
    EXPECT_TRUE(Has(out, "edNote3.Text=" + kept)) << out;
    EXPECT_TRUE(Has(out, "edNote3.SelStart=254")) << out;
    EXPECT_TRUE(Has(out, "edNote2.Text=" + kept)) << out;
    EXPECT_EQ(out.find('?'), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Screens, VelhostEditCaret, ::testing::Values(936, 950),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 936 ? "GB" : "Big5"; });
