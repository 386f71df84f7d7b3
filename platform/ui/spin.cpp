/*
 * Integer spin edit built on the edit control. The number lives only in the caption: Value parses
 * it on each read and SetValue writes it back. CheckValue clamps to MinValue..MaxValue unless the
 * two limits are equal. Arrow keys step by Increment, KeyPress filters typed characters, and
 * leaving the control pulls an out-of-range typed number back to the nearest limit.
 */
#include "platform/ui/spin.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vel {

// Each setter runs as the resource reader meets it. A Value line read before MinValue and MaxValue
// is therefore clamped against the limits in force at that moment.
VEL_DEFINE_COMPONENT(TSpinEdit,
    b.Int("MinValue", [](TSpinEdit& c) { return c.MinValue(); }, [](TSpinEdit& c, int v) { c.SetMinValue(v); });
    b.Int("MaxValue", [](TSpinEdit& c) { return c.MaxValue(); }, [](TSpinEdit& c, int v) { c.SetMaxValue(v); });
    b.Int("Increment", [](TSpinEdit& c) { return c.Increment(); }, [](TSpinEdit& c, int v) { c.SetIncrement(v); });
    b.Int("Value", [](TSpinEdit& c) { return c.Value(); }, [](TSpinEdit& c, int v) { c.SetValue(v); });
    b.Bool("EditorEnabled", [](TSpinEdit& c) { return c.EditorEnabled(); }, [](TSpinEdit& c, bool v) { c.SetEditorEnabled(v); }))

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner) {
    width_ = 121;
    height_ = 22;
}

// Equal limits, including the default 0 and 0, mean no clamping. With limits 1 and 10, 15 becomes
// 10 and -3 becomes 1.
int TSpinEdit::CheckValue(int value) const {
    if (maxValue_ == minValue_) return value;
    if (value < minValue_) return minValue_;
    if (value > maxValue_) return maxValue_;
    return value;
}

int TSpinEdit::Value() const {
    std::string text = Caption();
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos) return minValue_;
    text = text.substr(b, e - b + 1);
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Trailing characters such as "12a", values beyond int range, and blank text all give
    // MinValue.
    if (!end || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return minValue_;
    return CheckValue(static_cast<int>(v));
}

void TSpinEdit::SetValue(int value) { SetCaption(std::to_string(CheckValue(value))); }

void TSpinEdit::KeepWithinLimits() {
    if (maxValue_ == minValue_) return;
    std::string text = Caption();
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return;
    text = text.substr(b, text.find_last_not_of(' ') - b + 1);
    // A number too long for any integer still lies beyond one limit (strtoll answers it).
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // A bare sign such as "-" leaves end at the start, so the text is left as it is.
    if (!end || *end || end == text.c_str()) return;
    if (v < minValue_) SetValue(minValue_);
    else if (v > maxValue_) SetValue(maxValue_);
}

void TSpinEdit::DoExit() {
    TCustomEdit::DoExit();
    KeepWithinLimits();
}

void TSpinEdit::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    if (readOnly_ || (key != VK_UP && key != VK_DOWN)) return;
    // The sum is formed in long long, so stepping up from INT_MAX clamps to INT_MAX instead of
    // overflowing. Clearing key afterwards stops any further handling of the arrow.
    long long next = static_cast<long long>(Value()) + (key == VK_UP ? increment_ : -increment_);
    SetValue(static_cast<int>(std::clamp<long long>(next, INT_MIN, INT_MAX)));
    key = 0;
}

void TSpinEdit::KeyPress(char& key) {
    // Control characters such as backspace pass, but Enter does not. With EditorEnabled off, only
    // control characters get through.
    bool valid = (key >= '0' && key <= '9') || key == '+' || key == '-' ||
                 (static_cast<unsigned char>(key) < 0x20 && key != '\r');
    if (!valid || (!editorEnabled_ && static_cast<unsigned char>(key) >= 0x20)) key = 0;
    if (key) TCustomEdit::KeyPress(key);
}

}  // namespace vel
