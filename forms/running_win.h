#pragma once
// TfrmRunningWinC: the small borderless window a report run shows over its form while the
// report opens: a red line of text and the "find file" animation, centred on the owner.
#include "forms/vel_form.h"
#include "platform/ui/animate.h"
#include "platform/ui/stdctrls.h"

namespace vel {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

class TfrmRunningWinC : public TVelForm {
    VEL_CLASS(TfrmRunningWinC, TVelForm)
public:
    explicit TfrmRunningWinC(TComponent* owner);

    TLabel* Label1 = nullptr;
    TAnimate* Animate1 = nullptr;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }

    void FormShow(TComponent* sender);

private:
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
};

}  // namespace vel
