#include "suite/host/web_tree.h"

#include <cstdio>

#include "platform/text/codepage.h"
#include "platform/text/json.h"
#include "platform/ui/combo.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/listview.h"

namespace velhost {

std::string JsonString(const std::string& utf8) { return vel::QuoteJson(utf8); }

namespace {

std::string Text(const std::string& ansi) { return JsonString(vel::AnsiToUtf8(ansi)); }
const char* Bool(bool b) { return b ? "true" : "false"; }

void Write(vel::TControl& c, const vel::TControl* focus, std::string& out) {
    out += "{\"class\":" + JsonString(c.ClassName()) + ",\"name\":" + JsonString(c.Name());
    out += ",\"left\":" + std::to_string(c.Left()) + ",\"top\":" + std::to_string(c.Top());
    out += ",\"width\":" + std::to_string(c.Width()) + ",\"height\":" + std::to_string(c.Height());
    out += ",\"caption\":" + Text(c.Caption());
    out += ",\"enabled\":" + std::string(Bool(c.Enabled())) + ",\"visible\":" + Bool(c.Visible());
    out += ",\"color\":" + std::to_string(static_cast<long long>(c.Color()));
    const vel::TFont& f = c.Font();
    out += ",\"font\":{\"name\":" + Text(f.name) + ",\"size\":" + std::to_string(f.Size()) +
           ",\"color\":" + std::to_string(static_cast<long long>(f.color)) + ",\"style\":" + std::to_string(f.style) + "}";
    if (c.ShowHint() && !c.Hint().empty()) out += ",\"hint\":" + Text(c.Hint());
    if (&c == focus) out += ",\"focus\":true";
    if (vel::IsPublishedProp(c, "Checked")) out += ",\"checked\":" + std::string(Bool(vel::GetPropValue(c, "Checked").ToBool()));
    if (auto* combo = dynamic_cast<vel::TCustomComboBox*>(&c)) {
        out += ",\"itemIndex\":" + std::to_string(combo->ItemIndex()) + ",\"items\":[";
        for (int i = 0; i < combo->Items().Count(); ++i) out += (i ? "," : "") + Text(combo->Items()[i]);
        out += "]";
    }
    if (auto* pages = dynamic_cast<vel::TPageControl*>(&c)) out += ",\"activePage\":" + std::to_string(pages->ActivePageIndex());
    if (auto* sheet = dynamic_cast<vel::TTabSheet*>(&c)) out += ",\"tabVisible\":" + std::string(Bool(sheet->TabVisible()));
    if (auto* list = dynamic_cast<vel::TListView*>(&c)) {
        out += ",\"columns\":[";
        for (size_t i = 0; i < list->Columns().size(); ++i)
            out += (i ? "," : "") + std::string("{\"caption\":") + Text(list->Columns()[i].caption) +
                   ",\"width\":" + std::to_string(list->Columns()[i].width) + "}";
        out += "],\"items\":[";
        for (int i = 0; i < list->ItemCount(); ++i) {
            vel::TListItem* item = list->Item(i);
            out += (i ? "," : "") + std::string("{\"caption\":") + Text(item->caption) + ",\"selected\":" + Bool(item->Selected());
            out += ",\"subItems\":[";
            for (int s = 0; s < item->subItems.Count(); ++s) out += (s ? "," : "") + Text(item->subItems[s]);
            out += "]}";
        }
        out += "]";
    }
    out += ",\"children\":[";
    if (auto* win = dynamic_cast<vel::TWinControl*>(&c)) {
        bool first = true;
        for (vel::TControl* child : win->ControlList()) {
            if (!first) out += ',';
            first = false;
            Write(*child, focus, out);
        }
    }
    out += "]}";
}

}  // namespace

std::string FormTreeJson(vel::TCustomForm& form) {
    std::string out;
    Write(form, form.ActiveControl(), out);
    return out;
}

}  // namespace velhost
