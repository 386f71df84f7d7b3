/*
 * Publishes the speed and bit buttons' properties and implements speed-button grouping. SetDown,
 * SetGroupIndex and SetAllowAllUp each finish in UpdateExclusive, which walks the same parent's
 * controls to bring the group's other buttons up and copy the AllowAllUp flag to them. Click
 * routes a group button's press through SetDown.
 */
#include "platform/ui/buttons.h"

namespace vel {

VEL_DEFINE_COMPONENT(TSpeedButton,
    b.Str("Caption", [](TSpeedButton& c) { return c.Caption(); }, [](TSpeedButton& c, const std::string& v) { c.SetCaption(v); });
    b.Obj("Glyph", [](TSpeedButton& c) -> TPersistent* { return &c.Glyph(); });
    b.Int("NumGlyphs", [](TSpeedButton& c) { return c.NumGlyphs(); }, [](TSpeedButton& c, int v) { c.SetNumGlyphs(v); });
    b.Bool("Flat", [](TSpeedButton& c) { return c.Flat(); }, [](TSpeedButton& c, bool v) { c.SetFlat(v); });
    b.Bool("AllowAllUp", [](TSpeedButton& c) { return c.AllowAllUp(); }, [](TSpeedButton& c, bool v) { c.SetAllowAllUp(v); });
    b.Int("GroupIndex", [](TSpeedButton& c) { return c.GroupIndex(); }, [](TSpeedButton& c, int v) { c.SetGroupIndex(v); });
    b.Bool("Down", [](TSpeedButton& c) { return c.Down(); }, [](TSpeedButton& c, bool v) { c.SetDown(v); }))

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {
    width_ = 23;
    height_ = 22;
}

void TSpeedButton::SetDown(bool value) {
    // Outside a group a button can never be down, so any request becomes a request to come up.
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    // Past the equality check this is a down button asked to come up: without AllowAllUp it stays
    // down and nothing is repainted.
    if (down_ && !allowAllUp_) return;
    down_ = value;
    Repaint();
    if (down_) UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
    if (value == allowAllUp_) return;
    allowAllUp_ = value;
    UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
    if (groupIndex_ == 0 || !parent_) return;
    for (TControl* c : parent_->ControlList()) {
        auto* other = dynamic_cast<TSpeedButton*>(c);
        if (!other || other == this || other->groupIndex_ != groupIndex_) continue;
        // Only a button that is down releases its siblings; their down_ is written directly rather
        // than through SetDown, so no further UpdateExclusive runs.
        if (down_ && other->down_) {
            other->down_ = false;
            other->Repaint();
        }
        other->allowAllUp_ = allowAllUp_;
    }
}

void TSpeedButton::Click() {
    // A down button of a group that must keep one down stays down (SetDown refuses).
    if (groupIndex_ != 0) SetDown(!down_);
    TControl::Click();
}

VEL_DEFINE_COMPONENT(TBitBtn,
    b.Obj("Glyph", [](TBitBtn& c) -> TPersistent* { return &c.Glyph(); });
    b.Int("NumGlyphs", [](TBitBtn& c) { return c.NumGlyphs(); }, [](TBitBtn& c, int v) { c.SetNumGlyphs(v); }))

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

}  // namespace vel
