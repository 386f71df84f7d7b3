#pragma once
// Glyph buttons: a speed button (no window of its own) and a bit button. A glyph may hold
// several images side by side (NumGlyphs): normal, disabled, ...
#include "platform/graphics/bitmap.h"
#include "platform/ui/stdctrls.h"

namespace vel {

class VEL_API TSpeedButton : public TControl {
    VEL_CLASS(TSpeedButton, TControl)
public:
    explicit TSpeedButton(TComponent* owner);
    TBitmap& Glyph() { return glyph_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value) { numGlyphs_ = value < 1 ? 1 : value > 4 ? 4 : value; }
    bool Flat() const { return flat_; }
    void SetFlat(bool value) { flat_ = value; }
    // A button stays down only in a group (GroupIndex not 0); going down releases the other
    // buttons of its group on the same parent. A down button comes up by itself only when
    // its group allows all buttons up.
    bool Down() const { return down_; }
    void SetDown(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    // Shared by the whole group: setting it on one button sets it on the others.
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    // A click in a group toggles Down by the group's rules before the click event.
    void Click() override;

private:
    // Tells the buttons of this group on the same parent that this one changed.
    void UpdateExclusive();

    TBitmap glyph_;
    int numGlyphs_ = 1;
    bool flat_ = false;
    bool down_ = false;
    bool allowAllUp_ = false;
    int groupIndex_ = 0;
};

class VEL_API TBitBtn : public TButton {
    VEL_CLASS(TBitBtn, TButton)
public:
    explicit TBitBtn(TComponent* owner);
    TBitmap& Glyph() { return glyph_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value) { numGlyphs_ = value < 1 ? 1 : value > 4 ? 4 : value; }

private:
    TBitmap glyph_;
    int numGlyphs_ = 1;
};

}  // namespace vel
