#include <gtest/gtest.h>

#include <sstream>

#include "suite/host/script_player.h"
#include "tests/suite/host/played_form.h"

using velhost::ScriptPlayer;

TEST(ScriptPlayer, KeyNames) {
    struct Case { const char* text; uint16_t key; vel::TShiftState shift; } cases[] = {
        {"F2", vel::VK_F2, 0}, {"Enter", vel::VK_RETURN, 0}, {"Ctrl+Tab", vel::VK_TAB, vel::ssCtrl},
        {"Ctrl+Shift+Tab", vel::VK_TAB, vel::ssCtrl | vel::ssShift}, {"ctrl+pagedown", vel::VK_NEXT, vel::ssCtrl},
        {"Ctrl+Alt+V", 'V', vel::ssCtrl | vel::ssAlt},
    };
    for (const auto& c : cases) {
        uint16_t key;
        vel::TShiftState shift;
        ASSERT_TRUE(ScriptPlayer::ParseKey(c.text, key, shift)) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(shift, c.shift) << c.text;
    }
    uint16_t key;
    vel::TShiftState shift;
    EXPECT_FALSE(ScriptPlayer::ParseKey("Hyper+Tab", key, shift));
    EXPECT_FALSE(ScriptPlayer::ParseKey("NoSuchKey", key, shift));
}

TEST(ScriptPlayer, DrivesTheModuleFormAndReportsErrorsPerLine) {
    veltest::PlayedForm f("# a comment\nshow frmQMLK07.btnOk.Caption\nbogus x\nclick btnCancel\n");
    ASSERT_TRUE(f.initialized);
    f.player.Run();
    EXPECT_TRUE(f.controller->FormIsNil());  // cancel closed and freed the form
    EXPECT_EQ(f.out.str(), "frmQMLK07.btnOk.Caption=后台处理\nerror line 3: unknown command bogus\n");
}

// Only a whole line is a comment: a "#" or a trailing blank inside typed text is text, and a
// menu item is picked by its name.
TEST(ScriptPlayer, TypedTextKeepsItsHashesAndBlanks) {
    veltest::PlayedForm f("  # a comment\nset edNote1 \nset edNote1 a#b \nshow edNote1.Text\nset edNote2 #1\nshow edNote2.Text\n"
                          "click pmOKExit\nclick miOKNoExit\nshow btnOk.Caption\nclick btnCancel\n");
    ASSERT_TRUE(f.initialized);
    f.player.Run();
    std::string text = f.out.str();
    EXPECT_NE(text.find("edNote1.Text=a#b \n"), std::string::npos) << text;
    EXPECT_NE(text.find("edNote2.Text=#1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("error line 7: pmOKExit cannot be clicked\n"), std::string::npos) << text;
    // The picked item presses OK, which finds the year-month empty.
    EXPECT_NE(text.find("cannot be clicked\ndialog error"), std::string::npos) << text;
}
