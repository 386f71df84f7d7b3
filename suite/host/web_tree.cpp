#include "suite/host/web_tree.h"

#include <cstdio>
#include <map>

#include "platform/graphics/color.h"
#include "platform/text/codepage.h"
#include "platform/text/dbcs.h"
#include "platform/text/json.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/listview.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/toolbar.h"

namespace velhost {

std::string JsonString(const std::string& utf8) { return vel::QuoteJson(utf8); }

namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }
std::string Num(long long n) { return std::to_string(n); }
// Colours as plain RGB (system colours resolved), so the page needs no colour table.
std::string Rgb(vel::TColor c) {
    if (c == vel::clNone || c == vel::clDefault) return "-1";
    return Num(static_cast<long long>(vel::ColorToRGB(c)) & 0xFFFFFF);
}

// Font names are the machine's.
std::string FontJson(const vel::TFont& f) {
    return "{\"name\":" + JsonString(vel::AnsiToUtf8(f.name)) + ",\"size\":" + Num(f.Size()) + ",\"px\":" + Num(vel::MeasureTextHeight(f) - 2) +
           ",\"color\":" + Rgb(f.color) + ",\"style\":" + Num(f.style) + "}";
}

// A picture's pixels as "WxH:" and the red, green and blue bytes of each pixel, row by row,
// in base64: a third of the size of hex digits.
std::string Pixels(const vel::TBitmap& b) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    bytes.reserve(static_cast<size_t>(b.Width()) * b.Height() * 3);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            long long c = static_cast<long long>(vel::ColorToRGB(b.Pixel(x, y)));
            bytes += {static_cast<char>(c & 255), static_cast<char>((c >> 8) & 255), static_cast<char>((c >> 16) & 255)};
        }
    std::string out = Num(b.Width()) + "x" + Num(b.Height()) + ":";
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// What the tree shares between controls: each picture's pixels and each class's ancestry are
// written once, at the root, and controls refer to them.
struct Shared {
    explicit Shared(const ScreenText& s) : screen(s) {}
    const ScreenText& screen;
    std::map<std::string, int> pictureIndex;
    std::string pictures;
    std::map<std::string, std::string> classes;

    // A picture: its number among the tree's pictures ("WxH:RRGGBB..."), its transparent
    // colour and how many images it holds side by side; the page turns it into an image.
    std::string Bitmap(const vel::TBitmap& b, int images) {
        std::string text = Pixels(b);
        auto [it, added] = pictureIndex.emplace(text, static_cast<int>(pictureIndex.size()));
        if (added) pictures += (it->second ? "," : "") + JsonString(text);
        return "{\"picture\":" + Num(it->second) + ",\"transparent\":" + (b.Transparent() ? Rgb(b.TransparentColor()) : std::string("-1")) +
               ",\"key\":" + Rgb(b.TransparentColor()) + ",\"images\":" + Num(images < 1 ? 1 : images) + "}";
    }
    // The class and its ancestors, nearest first: the page draws a control as the nearest
    // class it knows, so a new control class shows as what it derives from.
    // A text of the form as its screen shows it.
    std::string Text(const std::string& bytes) const { return JsonString(screen.ToUtf8(bytes)); }
    void Class(const vel::TPersistent& c) {
        if (classes.count(c.ClassName())) return;
        std::string out = "[";
        for (const vel::ClassInfo* k = &c.Class(); k; k = k->parent) out += (out.size() > 1 ? "," : "") + JsonString(k->name);
        classes[c.ClassName()] = out + "]";
    }
    std::string Json() const {
        std::string out = ",\"pictures\":[" + pictures + "],\"classes\":{";
        bool first = true;
        for (const auto& [name, kinds] : classes) {
            out += (first ? "" : ",") + JsonString(name) + ":" + kinds;
            first = false;
        }
        return out + "}";
    }
};

// What an owner-drawn control records when it paints, in its own coordinates.
std::string PaintJson(vel::TControl& c, Shared& shared) {
    vel::TCanvas canvas;
    c.Paint(canvas);
    if (canvas.Ops().empty()) return "";
    static const char* const kinds[] = {"fill", "frame", "rectangle", "line", "text", "bitmap", "focus"};
    std::string out = "[";
    bool first = true;
    for (const vel::DrawOp& op : canvas.Ops()) {
        out += first ? "{" : ",{";
        first = false;
        out += "\"op\":\"" + std::string(kinds[op.kind]) + "\",\"rect\":[" + Num(op.rect.left) + "," + Num(op.rect.top) + "," +
               Num(op.rect.right) + "," + Num(op.rect.bottom) + "],\"color\":" + Rgb(op.color);
        if (op.kind == vel::DrawOp::Text) out += ",\"text\":" + shared.Text(op.text) + ",\"font\":" + FontJson(op.font);
        if (op.kind == vel::DrawOp::Bitmap && !op.bitmap.Empty()) out += ",\"bitmap\":" + shared.Bitmap(op.bitmap, 1);
        out += "}";
    }
    return out + "]";
}

std::string MenuItemsJson(vel::TMenuItem& item, const Shared& shared) {
    std::string out = "[";
    for (int i = 0; i < item.Count(); ++i) {
        vel::TMenuItem* m = item.Items(i);
        out += (i ? "," : "") + std::string("{\"name\":") + JsonString(m->Name()) + ",\"caption\":" + shared.Text(m->Caption()) +
               ",\"checked\":" + Bool(m->Checked()) + ",\"radio\":" + Bool(m->RadioItem()) + ",\"enabled\":" +
               Bool(m->Enabled()) + ",\"visible\":" + Bool(m->Visible()) + ",\"items\":" + MenuItemsJson(*m, shared) + "}";
    }
    return out + "]";
}

// The name of the menu a published property of `c` refers to, or "".
std::string MenuName(vel::TComponent& c, const char* property) {
    if (!vel::IsPublishedProp(c, property)) return "";
    vel::PropertyRef ref = vel::FindPropertyPath(c, property);
    if (!ref || ref.info->kind != vel::PropKind::Object || !ref.info->getObject) return "";
    auto* menu = dynamic_cast<vel::TComponent*>(ref.info->getObject(*ref.object));
    return menu ? menu->Name() : "";
}

void Write(vel::TControl& c, const vel::TFont* parentFont, const vel::TControl* focus, const vel::TComponent* form, Shared& shared,
           std::string& out) {
    shared.Class(c);
    out += "{\"class\":" + JsonString(c.ClassName()) + ",\"name\":" + JsonString(c.Name());
    out += ",\"left\":" + Num(c.Left()) + ",\"top\":" + Num(c.Top());
    out += ",\"width\":" + Num(c.Width()) + ",\"height\":" + Num(c.Height());
    // A form's caption is its title bar, which the machine draws.
    bool titleBar = dynamic_cast<vel::TCustomForm*>(&c) != nullptr;
    out += ",\"caption\":" + (titleBar ? JsonString(vel::AnsiToUtf8(c.Caption())) : shared.Text(c.Caption()));
    out += ",\"enabled\":" + std::string(Bool(c.Enabled())) + ",\"visible\":" + Bool(c.Visible());
    out += ",\"color\":" + Rgb(c.Color());
    // A font like its parent's is left out: the page's elements inherit it.
    if (!parentFont || !(c.Font() == *parentFont)) out += ",\"font\":" + FontJson(c.Font());
    if (c.ShowHint() && !c.Hint().empty()) out += ",\"hint\":" + shared.Text(c.Hint());
    if (&c == focus) out += ",\"focus\":true";
    // Input names a control by its name when the form owns it, else by its parent's name and
    // its own ("sp03.chkUserChoice").
    if (c.Owner() == form) out += ",\"own\":true";
    if (vel::IsPublishedProp(c, "Checked")) out += ",\"checked\":" + std::string(Bool(vel::GetPropValue(c, "Checked").ToBool()));
    if (auto* edit = dynamic_cast<vel::TCustomEdit*>(&c)) {
        if (edit->ReadOnly()) out += ",\"readOnly\":true";
        if (edit->MaxLength() > 0) out += ",\"maxLength\":" + Num(edit->MaxLength());
        // The caret and the selection in characters of the page; the text is bytes of the
        // screen's code page, where a Chinese character takes two.
        if (!dynamic_cast<vel::TMemo*>(&c)) {
            const std::string& text = edit->Caption();
            size_t start = vel::CharCount(text, static_cast<size_t>(edit->SelStart()));
            size_t end = vel::CharCount(text, static_cast<size_t>(edit->SelStart() + edit->SelLength()));
            size_t caret = vel::CharCount(text, static_cast<size_t>(edit->CaretPos()));
            out += ",\"selStart\":" + Num(static_cast<long long>(start)) + ",\"selLength\":" + Num(static_cast<long long>(end - start));
            if (caret == start && end > start) out += ",\"selBackward\":true";
        }
    }
    if (auto* speed = dynamic_cast<vel::TSpeedButton*>(&c)) {
        if (!speed->Glyph().Empty()) out += ",\"glyph\":" + shared.Bitmap(speed->Glyph(), speed->NumGlyphs());
        if (speed->Down()) out += ",\"down\":true";
    }
    if (auto* bit = dynamic_cast<vel::TBitBtn*>(&c); bit && !bit->Glyph().Empty())
        out += ",\"glyph\":" + shared.Bitmap(bit->Glyph(), bit->NumGlyphs());
    if (auto* tool = dynamic_cast<vel::TToolButton*>(&c)) {
        if (tool->DropdownMenu) out += ",\"dropdownMenu\":" + JsonString(tool->DropdownMenu->Name());
        if (tool->Down()) out += ",\"down\":true";
    }
    if (std::string popup = MenuName(c, "PopupMenu"); !popup.empty()) out += ",\"popupMenu\":" + JsonString(popup);
    if (auto* combo = dynamic_cast<vel::TCustomComboBox*>(&c)) {
        out += ",\"itemIndex\":" + Num(combo->ItemIndex()) + ",\"items\":[";
        for (int i = 0; i < combo->Items().Count(); ++i) out += (i ? "," : "") + shared.Text(combo->Items()[i]);
        out += "]";
    }
    if (auto* list = dynamic_cast<vel::TListBox*>(&c)) {
        out += ",\"itemIndex\":" + Num(list->ItemIndex()) + ",\"items\":[";
        for (int i = 0; i < list->Items().Count(); ++i) out += (i ? "," : "") + shared.Text(list->Items()[i]);
        out += "]";
    }
    if (auto* pages = dynamic_cast<vel::TPageControl*>(&c)) out += ",\"activePage\":" + Num(pages->ActivePageIndex());
    // A sheet's place among the pages, which is the order of the tabs and what activePage
    // counts, may differ from its place among its parent's controls.
    if (auto* sheet = dynamic_cast<vel::TTabSheet*>(&c))
        out += ",\"tabVisible\":" + std::string(Bool(sheet->TabVisible())) + ",\"pageIndex\":" + Num(sheet->PageIndex());
    if (auto* list = dynamic_cast<vel::TListView*>(&c)) {
        out += ",\"columns\":[";
        for (size_t i = 0; i < list->Columns().size(); ++i)
            out += (i ? "," : "") + std::string("{\"caption\":") + shared.Text(list->Columns()[i].caption) +
                   ",\"width\":" + Num(list->Columns()[i].width) + "}";
        out += "],\"items\":[";
        for (int i = 0; i < list->ItemCount(); ++i) {
            vel::TListItem* item = list->Item(i);
            out += (i ? "," : "") + std::string("{\"caption\":") + shared.Text(item->caption) + ",\"selected\":" + Bool(item->Selected());
            out += ",\"subItems\":[";
            for (int s = 0; s < item->subItems.Count(); ++s) out += (s ? "," : "") + shared.Text(item->subItems[s]);
            out += "]}";
        }
        out += "]";
    }
    // Labels and page controls draw their text and tabs as elements; other controls that
    // paint themselves come with what they painted.
    if (!dynamic_cast<vel::TLabel*>(&c) && !dynamic_cast<vel::TPageControl*>(&c))
        if (std::string paint = PaintJson(c, shared); !paint.empty()) out += ",\"paint\":" + paint;
    out += ",\"children\":[";
    if (auto* win = dynamic_cast<vel::TWinControl*>(&c)) {
        bool first = true;
        for (vel::TControl* child : win->ControlList()) {
            if (!first) out += ',';
            first = false;
            Write(*child, &c.Font(), focus, form, shared, out);
        }
    }
    out += "]}";
}

}  // namespace

std::string FormTreeJson(vel::TCustomForm& form, const ScreenText& screen) {
    std::string out;
    Shared shared(screen);
    Write(form, nullptr, form.ActiveControl(), &form, shared, out);
    // The form's menus, for the drop-down and pop-up menus its controls name.
    std::string menus;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<vel::TPopupMenu*>(form.Components(i)))
            menus += (menus.empty() ? "" : ",") + JsonString(menu->Name()) + ":" + MenuItemsJson(menu->Items(), shared);
    out.insert(out.size() - 1, ",\"menus\":{" + menus + "}" + shared.Json());
    return out;
}

}  // namespace velhost
