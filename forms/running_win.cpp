/*
 * Describes the "please wait" notice form a report run shows: a borderless aqua window with a red
 * label and a small "find file" animation, built from the resource text below. The registration
 * block links the resource's names to the fields, the show handler and the border style. When the
 * form is shown, FormShow first lets the base form translate it. It then centres the window over
 * its owner and starts the animation.
 */
#include "forms/running_win.h"

#include "platform/ui/resource.h"

namespace vel {

// BorderStyle is streamed by position in this name list, so the names must stay in the same order
// as TFormBorderStyle; "bsNone" becomes 0.
VEL_DEFINE_FORM(TfrmRunningWinC,
    b.Field("Label1", &TfrmRunningWinC::Label1);
    b.Field("Animate1", &TfrmRunningWinC::Animate1);
    b.Method<TNotifyEvent>("FormShow", &TfrmRunningWinC::FormShow);
    // No frame and no title bar: the window is only a notice.
    b.Enum("BorderStyle", std::vector<std::string>{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                                    "bsSizeToolWin"},
           [](TfrmRunningWinC& f) { return static_cast<int>(f.borderStyle_); },
           [](TfrmRunningWinC& f, int v) { f.borderStyle_ = static_cast<TFormBorderStyle>(v); }))

static FormResource kRunningWinResource("TfrmRunningWinC", R"(
inherited frmRunningWinC: TfrmRunningWinC
  BorderStyle = bsNone
  Caption = '报表开启中，请稍候...'
  ClientWidth = 158
  ClientHeight = 51
  Color = clAqua
  Position = poOwnerFormCenter
  OnShow = FormShow
  object Label1: TLabel
    Left = 10
    Top = 28
    Caption = '报表开启中，请稍候...'
    Font.Charset = 134
    Font.Color = clRed
    Font.Height = -13
    Font.Name = '宋体'
    ParentFont = False
  end
  object Animate1: TAnimate
    Left = 71
    Top = 6
    Width = 16
    Height = 16
    CommonAVI = aviFindFile
    StopFrame = 8
  end
end
)");

TfrmRunningWinC::TfrmRunningWinC(TComponent* owner) : TVelForm(owner) {}

// The window is centred only when the owner is a TControl; otherwise it keeps the place it already
// has. For example, an owner at Left 100 and Width 400 puts this 158-wide window at Left 100 +
// (400 - 158) / 2 = 221.
void TfrmRunningWinC::FormShow(TComponent* sender) {
    TVelForm::FormShow(sender);
    // Over the middle of the form whose report is opening.
    if (auto* owner = dynamic_cast<TControl*>(Owner()))
        SetBounds(owner->Left() + (owner->Width() - Width()) / 2, owner->Top() + (owner->Height() - Height()) / 2,
                  Width(), Height());
    // The check matters because Animate1 stays null unless the resource streaming has filled it.
    if (Animate1) Animate1->SetActive(true);
}

}  // namespace vel
