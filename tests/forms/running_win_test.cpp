// The waiting window of report runs: how it looks, and that showing it over its form centres
// it there and starts the animation.
#include <gtest/gtest.h>

#include "forms/running_win.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"

using namespace vel;

// The owner form gets fixed bounds so that where the running window lands can be checked by
// arithmetic on those bounds once it is shown.
TEST(RunningWin, ShowingItOverItsFormCentresItAndStartsTheAnimation) {
    auto* owner = CreateForm<TForm>(nullptr);
    // The height 401 is odd, so vertical centring depends on integer division: (401 - 51) / 2 is
    // 175, and the window's top is expected at 80 + 175 = 255.
    owner->SetBounds(100, 80, 600, 401);
    auto* win = CreateForm<TfrmRunningWinC>(owner);
    // The handle is read before the window is freed, so the lookup at the end can show that no
    // control is left registered under it.
    const HWND handle = win->Handle();

    EXPECT_EQ(win->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(win->Caption(), CN("报表开启中，请稍候..."));
    EXPECT_EQ(win->Width(), 158);
    EXPECT_EQ(win->Height(), 51);
    EXPECT_EQ(win->Color(), clAqua);
    EXPECT_EQ(win->Label1->Caption(), CN("报表开启中，请稍候..."));
    const TFont& font = win->Label1->Font();
    EXPECT_EQ(font.color, clRed);
    EXPECT_EQ(font.height, -13);
    EXPECT_EQ(font.name, CN("宋体"));
    EXPECT_EQ(font.charset, 134);  // GB2312
    EXPECT_EQ(win->Animate1->CommonAVI(), TCommonAVI::aviFindFile);
    EXPECT_EQ(win->Animate1->StopFrame(), 8);
    EXPECT_EQ(win->Animate1->Width(), 16);
    EXPECT_EQ(win->Animate1->Height(), 16);
    // Both fit inside the window.
    for (TControl* c : {static_cast<TControl*>(win->Label1), static_cast<TControl*>(win->Animate1)}) {
        EXPECT_GE(c->Left(), 0) << c->Name();
        EXPECT_LE(c->Left() + c->Width(), 158) << c->Name();
        EXPECT_LE(c->Top() + c->Height(), 51) << c->Name();
    }
    EXPECT_FALSE(win->Animate1->Active());  // not before it is shown

    win->Show();
    EXPECT_TRUE(win->Animate1->Active());
    // Showing the window starts the clip from frame 1.
    EXPECT_EQ(win->Animate1->Frame(), 1);
    // The horizontal centre works out as 100 + (600 - 158) / 2 = 100 + 221 = 321.
    EXPECT_EQ(win->Left(), 100 + (600 - 158) / 2);
    EXPECT_EQ(win->Top(), 80 + (401 - 51) / 2);

    FreeComponent(win);
    // Pending messages are processed before the handle lookup, and the owner is freed only after
    // the window it owns.
    Application().ProcessMessages();
    EXPECT_EQ(FindControl(handle), nullptr);
    FreeComponent(owner);
}

TEST(RunningWin, AnAnimationRunsOnlyWithAClip) {
    TAnimate animate(nullptr);
    // With no clip chosen yet, asking for activation leaves the animation inactive.
    animate.SetActive(true);
    EXPECT_FALSE(animate.Active());
    animate.SetCommonAVI(TCommonAVI::aviFindFile);
    // A start frame set before activation is where playing begins, as the expected frame of 3
    // below shows.
    animate.SetStartFrame(3);
    animate.SetActive(true);
    EXPECT_TRUE(animate.Active());
    EXPECT_EQ(animate.Frame(), 3);
    animate.SetCommonAVI(TCommonAVI::aviCopyFile);  // another clip stops the one playing
    EXPECT_FALSE(animate.Active());
}
