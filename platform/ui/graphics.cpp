/*
 * Implements font copying and comparison, the fixed text metric and the recording canvas. Each
 * TCanvas drawing call appends one DrawOp built from the canvas's current brush, pen or font, so
 * later changes to the canvas leave recorded operations as they were. Text operations size their
 * rectangle with the same metric that TextWidth and TextHeight use.
 */
#include "platform/ui/graphics.h"

namespace vel {

VEL_DEFINE_PERSISTENT(TFont,
    b.Str("Name", [](TFont& f) { return f.name; }, [](TFont& f, const std::string& v) { f.name = v; });
    b.Int("Height", [](TFont& f) { return f.height; }, [](TFont& f, int v) { f.height = v; });
    b.Int("Size", [](TFont& f) { return f.Size(); }, [](TFont& f, int v) { f.SetSize(v); });
    b.Int("Charset", [](TFont& f) { return f.charset; }, [](TFont& f, int v) { f.charset = v; });
    b.Int("Color", [](TFont& f) { return f.color; }, [](TFont& f, int v) { f.color = v; });
    b.Set("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, [](TFont& f) { return f.style; },
          [](TFont& f, int v) { f.style = v; }))

void TFont::Assign(const TFont& other) {
    name = other.name;
    height = other.height;
    charset = other.charset;
    color = other.color;
    style = other.style;
}

bool TFont::operator==(const TFont& other) const {
    return name == other.name && height == other.height && charset == other.charset && color == other.color &&
           style == other.style;
}

namespace {
// A height read from a stored scheme may be anything; no screen shows more than this.
constexpr long long kTallestFontPixels = 32767;
// Widths stay far enough inside an int that a control's position can still be added.
constexpr long long kWidestText = 1 << 28;

int FontPixels(const TFont& font) {
    // A negative height is the pixel height with its sign flipped, so the default -11 gives 11
    // pixels. Negating in long long lets INT_MIN pass without overflow before the cap applies.
    long long px = font.height < 0 ? -static_cast<long long>(font.height) : font.height;
    return static_cast<int>(px < kTallestFontPixels ? px : kTallestFontPixels);
}
}  // namespace

int MeasureTextWidth(const std::string& text, const TFont& font) {
    int px = FontPixels(font);
    int narrow = (px + 1) / 2;
    long long width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte of 0x81 or above with another byte after it leads a double-byte character, and
        // the pair counts as one full-height cell. In an 11-pixel font "ab" measures 6 + 6 = 12
        // and one such pair measures 11. A lead byte at the very end counts as narrow.
        if (c >= 0x81 && i + 1 < text.size()) {
            width += px;
            ++i;
        } else {
            width += narrow;
        }
        // Checked after every character, so the result never exceeds 2^28.
        if (width > kWidestText) return static_cast<int>(kWidestText);
    }
    return static_cast<int>(width);
}

int MeasureTextHeight(const TFont& font) { return FontPixels(font) + 2; }

void TCanvas::FillRect(const TRect& r) { ops_.push_back(DrawOp{DrawOp::FillRect, r, brushColor, {}, {}, {}}); }
void TCanvas::FrameRect(const TRect& r) { ops_.push_back(DrawOp{DrawOp::FrameRect, r, penColor, {}, {}, {}}); }
void TCanvas::Rectangle(const TRect& r) { ops_.push_back(DrawOp{DrawOp::Rectangle, r, brushColor, {}, {}, {}}); }
void TCanvas::Line(int x1, int y1, int x2, int y2) {
    ops_.push_back(DrawOp{DrawOp::Line, TRect{x1, y1, x2, y2}, penColor, {}, {}, {}});
}
void TCanvas::TextOut(int x, int y, const std::string& text) {
    // The rectangle ends at the measured text: "ab" at (10, 5) in an 11-pixel font records (10, 5,
    // 22, 18).
    DrawOp op{DrawOp::Text, TRect{x, y, x + TextWidth(text), y + TextHeight(text)}, font.color, text, {}, {}};
    op.font.Assign(font);
    ops_.push_back(std::move(op));
}
void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    DrawOp op{DrawOp::Bitmap, TRect{x, y, x + bitmap.Width(), y + bitmap.Height()}, clNone, {}, {}, {}};
    op.bitmap.Assign(bitmap);
    ops_.push_back(std::move(op));
}
void TCanvas::DrawFocusRect(const TRect& r) { ops_.push_back(DrawOp{DrawOp::FocusRect, r, clBlack, {}, {}, {}}); }

}  // namespace vel
