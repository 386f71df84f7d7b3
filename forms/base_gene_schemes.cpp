// Condition schemes: the user's named snapshots of the form's conditions, kept on the server
// per user and program. The property list names "component.property;" entries; the values
// text has one line per entry. Dates are stored as yyyymmdd after the relative-date rule.
#include <ctime>
#include <sstream>

#include "controls/select_panel.h"
#include "forms/base_gene.h"
#include "module/remote_names.h"
#include "platform/system/inifile.h"
#include "platform/system/sysinfo.h"
#include "platform/text/codepage.h"
#include "platform/ui/combo.h"
#include "runtime/libstrs.h"

namespace vel {
namespace {

// Field separator shared by panel saved texts, relative-date records and the lookup rights text.
constexpr char kSep = '\x03';
// Limit in characters, as counted by CharacterCount, not in bytes.
constexpr size_t kMaxSchemeName = 20;

// Example: "a", chr(3), chr(3), "b" gives {"a", "", "b"}, and an empty text gives {""}, so the
// result always has at least one element.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(kSep, start);
        out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// Field numbers are 1-based; a number past the end reads as "", so short records behave as blank
// fields.
std::string Field(const std::vector<std::string>& f, size_t number) { return number >= 1 && number <= f.size() ? f[number - 1] : ""; }

// Splits "component.property" at its first dot; false when either side is empty.
bool SplitEntry(const std::string& entry, std::string& component, std::string& property) {
    // Only the first dot splits, so "Panel1.Font.Size" gives component "Panel1" and property path
    // "Font.Size" for FindPropertyPath.
    size_t dot = entry.find('.');
    if (dot == std::string::npos) return false;
    component = TrimText(entry.substr(0, dot));
    property = TrimText(entry.substr(dot + 1));
    return !component.empty() && !property.empty();
}

// Cuts the next ";" entry off the list.
std::string NextEntry(std::string& list) {
    // A last entry without a trailing ";" is taken whole and the list is emptied.
    size_t p = list.find(';');
    std::string entry = list.substr(0, p);
    list = p == std::string::npos ? "" : list.substr(p + 1);
    return TrimText(entry);
}

// Cuts the next CR LF line off the values (a bare LF ends a line too).
std::string NextLine(std::string& values) {
    size_t p = values.find('\n');
    std::string line = values.substr(0, p);
    values = p == std::string::npos ? "" : values.substr(p + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Comma-separated names, trimmed and compared with SameText, ignoring case.
bool InNameList(const std::string& list, const std::string& name) {
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (SameText(TrimText(item), name)) return true;
    return false;
}


// Characters, not bytes, of a text in the given code page.
size_t CharacterCount(const std::string& text, const std::string& codePage) {
    // Only "950" and "437" are recognized; every other code page is read as 936.
    int cp = codePage == "950" ? 950 : codePage == "437" ? 437 : 936;
    std::string utf8;
    try {
        utf8 = CodePageToUtf8(text, cp);
    } catch (const std::exception&) {
        // A text that will not convert is counted in bytes.
        return text.size();
    }
    size_t count = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx); two Chinese characters
    // take 6 bytes and count as 2.
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

std::string NumberText(double value) {
    std::ostringstream out;
    // Fifteen significant digits, so 0.1 is written as "0.1", not as its full binary expansion.
    out.precision(15);
    out << value;
    return out.str();
}

}  // namespace

std::string TfrmBaseGene::ToDataText(const std::string& text) const {
    return VelConverter ? VelConverter->ConvertScreenToData(Variant(text)).ToString() : text;
}

std::string TfrmBaseGene::ToScreenText(const std::string& text) const {
    return VelConverter ? VelConverter->ConvertDataToScreen(Variant(text)).ToString() : text;
}

bool TfrmBaseGene::IsDateField(const std::string& name) const { return InNameList(DateFields, name); }
bool TfrmBaseGene::IsYearMonthField(const std::string& name) const { return InNameList(YearMonthFields, name); }

std::string TfrmBaseGene::RelativeDateRecord(const std::string& name) const {
    // Returns the first record whose field 2 matches the name, ignoring case, or "" if none does.
    for (int i = 0; i < RelativeDates.Count(); ++i) {
        std::vector<std::string> f = Fields(RelativeDates[i]);
        if (SameText(Field(f, 2), name)) return RelativeDates[i];
    }
    return "";
}

std::string TfrmBaseGene::ApplyRelativeRule(const std::string& text, const std::vector<std::string>& record,
                                            size_t flagField) const {
    std::string ymd = NormalizeDate(text);
    // flagField is 3 for a begin date and 8 for an end date. Fields flagField+1 to flagField+4
    // hold offset, unit, mode and days, and the rule applies only when the flag is "Y".
    if (Field(record, flagField) != "Y" || TrimText(text).empty()) return ymd;
    std::string offset = Field(record, flagField + 1), unit = Field(record, flagField + 2);
    std::string mode = Field(record, flagField + 3), days = Field(record, flagField + 4);
    // Zero offset, mode and days mean no shift, so the normalized date is kept.
    if (offset == "0" && mode == "0" && days == "0") return ymd;
    return ResolveRelativeDate(ymd, offset, unit, mode, days);
}

std::string TfrmBaseGene::SchemeValueOf(const std::string& entry) {
    std::string name, property;
    if (!SplitEntry(entry, name, property)) return "";
    TComponent* c = FindComponent(name);
    if (!c) return "";
    if (auto* panel = dynamic_cast<TSelectPanel*>(c)) {
        std::string saved = panel->PanelSavedText();
        // Non-date panels store their saved text unchanged.
        if (!IsDateField(name)) return saved;
        // Date ranges keep the dates their relative-date rule gives.
        std::vector<std::string> parts = Fields(saved);
        std::string recordText = RelativeDateRecord(name);
        std::vector<std::string> record = Fields(recordText);
        // Panel bounds are rewritten only when a record exists whose field 1 is "0"; otherwise
        // bound yields an empty string.
        bool hasRecord = !recordText.empty() && Field(record, 1) == "0";
        auto bound = [&](TWinControl* edit, size_t flagField) {
            return hasRecord && edit ? ApplyRelativeRule(edit->Caption(), record, flagField) : std::string();
        };
        // The bounds start at index 1 after "sp_Range" and at index 2 after "sp_UserChoice"
        // followed by "True". Any other style, or too few parts, keeps the saved text as is.
        size_t first = parts.size() >= 1 && parts[0] == "sp_Range" ? 1 : parts.size() >= 2 && parts[0] == "sp_UserChoice" && parts[1] == "True" ? 2 : 0;
        if (first == 0 || parts.size() < first + 2) return saved;
        parts[first] = bound(panel->BeginEdit(), 3);
        parts[first + 1] = bound(panel->FinalEdit(), 8);
        std::string out = parts[0];
        // Rejoined with chr(3) so the panel can read the text back unchanged.
        for (size_t i = 1; i < parts.size(); ++i) out += kSep + parts[i];
        return out;
    }
    PropertyRef ref = FindPropertyPath(*c, property);
    if (!ref) {
        // A combo box with no matching property stores its item index; ApplySchemeValue restores
        // it the same way.
        if (auto* combo = dynamic_cast<TCustomComboBox*>(c)) return std::to_string(combo->ItemIndex());
        return "";
    }
    switch (ref.info->kind) {
        case PropKind::Integer: case PropKind::Set:
            return std::to_string(ref.info->get(*ref.object).ToInt());
        case PropKind::Char: {
            std::string ch = ref.info->get(*ref.object).ToString();
            // A Char is stored as the code of its first byte, so "A" becomes "65" and an empty
            // value becomes "0".
            return std::to_string(ch.empty() ? 0 : static_cast<unsigned char>(ch[0]));
        }
        // Enumerations are stored by name, not ordinal, which ApplySchemeValue writes back as
        // text.
        case PropKind::Enumeration: return GetPropText(*c, property);
        case PropKind::Float: return NumberText(ref.info->get(*ref.object).ToDouble());
        case PropKind::String: {
            std::string text = ref.info->get(*ref.object).ToString();
            if (IsDateField(name)) {
                std::string record = RelativeDateRecord(name);
                std::vector<std::string> f = Fields(record);
                // A plain date field is written empty when it has no relative-date record or its
                // record's field 1 is "0"; otherwise the rule is applied with flag field 3.
                return record.empty() || Field(f, 1) == "0" ? "" : ApplyRelativeRule(text, f, 3);
            }
            if (IsYearMonthField(name)) return NormalizeYearMonth(text);
            return text;
        }
        default: return "";
    }
}

std::string TfrmBaseGene::BuildSchemeValues(const std::string& properties) {
    std::string list = properties, values;
    while (!TrimText(list).empty()) values += SchemeValueOf(NextEntry(list)) + "\r\n";
    return values;
}

bool TfrmBaseGene::SaveScheme(const std::string& properties, const std::string& name, bool replace) {
    try {
        // Thrown and caught below, so a missing server is reported as false like any failed save.
        if (!AppServer.IsDispatch()) throw Exception("no application server");
        // Seven slots, 0 through 6, in the order kInsertConTable reads them; the property list is
        // sent without code-page conversion.
        Variant record = Variant::Array(0, 6);
        record[0] = Variant(ToDataText(name));
        record[1] = Variant(UserId);
        record[2] = Variant(TodayYmd());
        record[3] = Variant(ProgramId);
        record[4] = Variant(properties);
        record[5] = Variant(ToDataText(BuildSchemeValues(properties)));
        record[6] = Variant(replace);
        std::string reply = AppServer.Call(remote::kInsertConTable, {record}).ToString();
        // A non-empty reply is the server's error text.
        if (!reply.empty()) throw Exception(reply);
        return true;
    } catch (const std::exception&) {
        return false;  // the caller's refresh shows what is stored
    }
}

bool TfrmBaseGene::ApplySchemeValue(TComponent* c, const std::string& name, const std::string& property,
                                    const std::string& value) {
    if (auto* panel = dynamic_cast<TSelectPanel*>(c)) {
        std::vector<std::string> f = Fields(value);
        // Fields always returns at least one element, so f[0] exists even for an empty value.
        const std::string& style = f[0];
        if (style == "sp_Range") {
            // In an sp_Range text the bounds are fields 2 and 3, after the style name.
            std::string begin = Field(f, 2), end = Field(f, 3);
            if (IsDateField(name)) {
                panel->SetPanelEditMask(DateEditMask());
                // Stored yyyymmdd dates are shown in the user's date format; DisplayDate turns an
                // empty or unreadable value into "".
                begin = DisplayDate(begin);
                end = DisplayDate(end);
            }
            panel->BeginEdit()->SetCaption(begin);
            panel->FinalEdit()->SetCaption(end);
        } else if (style == "sp_Discrete" || style == "sp_UserChoice") {
            // The panel reads its own saved text; a list it cannot read is a failed opening.
            if (!panel->RestorePanelSavedText(value)) throw Exception("parse spSaveValue error");
        }
        return true;
    }
    PropertyRef ref = FindPropertyPath(*c, property);
    if (!ref) {
        // std::stoi throws on a non-numeric value, and LoadScheme's catch turns that into false.
        if (auto* combo = dynamic_cast<TCustomComboBox*>(c)) combo->SetItemIndex(std::stoi(value));
        return true;
    }
    switch (ref.info->kind) {
        case PropKind::Integer: case PropKind::Set:
            SetPropValue(*c, property, Variant(std::stoi(value)));
            return true;
        case PropKind::Char:
            SetPropValue(*c, property, Variant(std::string(1, static_cast<char>(std::stoi(value)))));
            return true;
        case PropKind::Enumeration:
            SetPropValue(*c, property, Variant(value));
            return true;
        case PropKind::Float:
            SetPropValue(*c, property, Variant(std::stod(value)));
            return true;
        case PropKind::String: {
            std::string text = value;
            if (IsDateField(name)) {
                if (IsPublishedProp(*c, "EditMask")) SetPropValue(*c, "EditMask", Variant(DateEditMask()));
                text = DisplayDate(value);
            } else if (IsYearMonthField(name)) {
                if (IsPublishedProp(*c, "EditMask")) SetPropValue(*c, "EditMask", Variant(YearMonthEditMask()));
                // Year-month values are stored as yyyymm, so "01" is appended to parse them, as in
                // "199903" to "19990301".
                double date = value.empty() ? 0 : YmdToDate(value + "01");
                text = date == 0 ? "" : FormatDisplayYearMonth(CachedDateType, CachedDateSeparator, date);
            }
            SetPropValue(*c, property, Variant(text));
            return true;
        }
        default:
            return false;  // a kind schemes do not carry: stop here
    }
}

std::string TfrmBaseGene::DisplayDate(const std::string& ymd) const {
    double date = ymd.empty() ? 0 : YmdToDate(ymd);
    return date == 0 ? "" : FormatDisplayDate(CachedDateType, CachedDateSeparator, date);
}

// Entry n is paired with line n; skipped entries still consume their line, so later entries stay
// aligned.
bool TfrmBaseGene::LoadScheme(const std::string& properties, const std::string& values) {
    std::string list = properties, lines = values;
    try {
        while (!TrimText(list).empty()) {
            std::string entry = NextEntry(list);
            std::string value = NextLine(lines);
            std::string name, property;
            if (!SplitEntry(entry, name, property)) continue;
            TComponent* c = FindComponent(name);
            if (!c) continue;
            BeforeApplyValue(c, value);
            // A property kind ApplySchemeValue does not handle ends the loading early but still
            // counts as success.
            if (!ApplySchemeValue(c, name, property, value)) return true;
            AfterApplyValue(c, value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmBaseGene::DeclareSchemeFields() {
    // Declared once; later calls find the definitions and return at once.
    if (!ClientDataSet1.FieldDefs.empty()) return;
    ClientDataSet1.ProviderName = remote::kSchemeProvider;
    // Index order matches the key FindKey is given in btnOpenClick and lstConditionEdited: name,
    // user, program.
    ClientDataSet1.IndexFieldNames = "NCONDITION;CREATOR;PROGRAMME";
    for (const char* name : {"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION", "CREATE_DATE"})
        ClientDataSet1.FieldDefs.push_back(net::TFieldDef{name, "", true, nullptr, nullptr});
    ClientDataSet1.FindFieldDef("NCONDITION")->displayLabel = CN("方案名称");
    ClientDataSet1.FindFieldDef("CREATE_DATE")->displayLabel = CN("创建时间");
}

void TfrmBaseGene::ConvertDataSetLabels() {
    DeclareSchemeFields();
    TCodeConverter* converter = VelConverter;
    if (!converter) return;
    ClientDataSet1.DisableControls();
    for (net::TFieldDef& def : ClientDataSet1.FieldDefs) {
        // A field without a label is labelled with its own name.
        def.displayLabel = converter->ConvertAuthoringToScreen(def.displayLabel.empty() ? def.name : def.displayLabel);
        if (!def.isText) continue;
        // Text fields show authored text in the screen's code page and store what is typed
        // back in the authoring one, unless the field has handlers of its own.
        if (!def.onGetText) def.onGetText = [converter](const std::string& t) { return converter->ConvertAuthoringToScreen(t); };
        if (!def.onSetText) def.onSetText = [converter](const std::string& t) { return converter->ConvertScreenToAuthoring(Variant(t)).ToString(); };
    }
    ClientDataSet1.EnableControls();
}

bool TfrmBaseGene::RefreshSchemeList() {
    if (!AppServer.IsDispatch() || !lstCondition) return false;
    // The view style is saved here and restored on both the normal and the failing path.
    TViewStyle style = lstCondition->ViewStyle();
    try {
        lstCondition->SetViewStyle(TViewStyle::vsList);
        lstCondition->ClearItems();
        // The server loads the rows for this user and program before the dataset is reopened from
        // its provider.
        AppServer.Call(remote::kLoadTable, {Variant::Of({Variant(UserId), Variant(ProgramId)})});
        DeclareSchemeFields();
        ClientDataSet1.SetAppServer(AppServer);
        ClientDataSet1.Close();
        ClientDataSet1.Open();
        for (ClientDataSet1.First(); !ClientDataSet1.Eof(); ClientDataSet1.Next()) {
            TListItem* item = lstCondition->AddItem(ToScreenText(ClientDataSet1.FieldByName("NCONDITION").AsString()));
            item->imageIndex = 0;
            item->subItems.Add(FormatShortDate(ClientDataSet1.FieldByName("CREATE_DATE").AsString()));
        }
        lstCondition->SetViewStyle(style);
        return true;
    } catch (const std::exception& e) {
        lstCondition->SetViewStyle(style);
        // Any failure is rethrown as an Exception carrying the same message.
        throw Exception(e.what());
    }
}

void TfrmBaseGene::btnInsertClick(TComponent*) {
    // Leaving the active control runs its check once: moving the focus to the scheme panel
    // runs it (calling the handler as well would show its message again); where the panel
    // cannot take the focus, the handler is called. A failed check stops the save, and so
    // does any other field that holds no valid date.
    CheckFailed = false;
    if (pnlCondition && pnlCondition->CanFocus()) pnlCondition->SetFocus();
    else FireExitHandler(ActiveControl());
    // CheckFailed is cleared first, so only a failure from this exit check counts.
    if (CheckFailed || !CheckConditionFields()) return;
    SaveSchemeFromDialog();
}

void TfrmBaseGene::btnOpenClick(TComponent*) {
    TListItem* item = lstCondition ? lstCondition->Selected() : nullptr;
    if (!item || !ClientDataSet1.Active()) return;
    // The caption is converted back to data form, since the key is stored that way.
    if (!ClientDataSet1.FindKey({Variant(ToDataText(item->caption)), Variant(UserId), Variant(ProgramId)})) return;
    std::string properties = ToScreenText(ClientDataSet1.FieldByName("SCONDITION").AsString());
    std::string values = ToScreenText(ClientDataSet1.FieldByName("VCONDITION").AsString());
    // A failed load shows a message, and AfterSchemeOpened still runs.
    if (!LoadScheme(properties, values)) Messages().ShowMessageByCode("R", "200235", {});
    AfterSchemeOpened();
}

void TfrmBaseGene::btnDeleteClick(TComponent*) {
    TListItem* item = lstCondition ? lstCondition->Selected() : nullptr;
    if (!item) return;
    std::string question = LangText("TfrmBaseGene", "sDeleteProj", CN("确实要删除此方案吗？")) + item->caption;
    if (Messages().ShowMessageDialog(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return;
    if (!AppServer.IsDispatch()) throw Exception("no application server");
    std::string reply = AppServer.Call(remote::kDeleteConTable,
                                       {Variant::Of({Variant(ToDataText(item->caption)), Variant(UserId), Variant(ProgramId)})})
                            .ToString();
    // A failed delete throws before the refresh, so the list still shows the scheme.
    if (!reply.empty()) throw Exception(reply);
    RefreshSchemeList();
}

void TfrmBaseGene::lstConditionEdited(TComponent*, TListItem* item, std::string& text) {
    // Putting the old caption back into text makes the list keep the previous name.
    auto refuse = [&](const char* key, const char* authored) {
        Messages().ShowMessageDialog(LangText("TfrmBaseGene", key, CN(authored)), TMsgDlgType::mtError, mbOK);
        text = item->caption;
    };
    if (TrimText(text).empty()) return refuse("sProjNameEmpty", "方案名不可空白!");
    // Names are counted in characters of the screen's code page, not in bytes.
    if (CharacterCount(text, UICodePage()) > kMaxSchemeName) return refuse("sProjNameError", "方案名长度不可大于20!");
    // The duplicate check compares exact, case-sensitive captions of the other items only.
    for (int i = 0; i < lstCondition->ItemCount(); ++i) {
        TListItem* other = lstCondition->Item(i);
        if (other != item && other->caption == text) return refuse("sProjNameExist", "此方案名称已经存在！");
    }
    // An unchanged name needs no server call.
    if (text == item->caption) return;
    if (!AppServer.IsDispatch()) throw Exception("no application server");
    std::string oldName = ToDataText(item->caption), newName = ToDataText(text);
    std::string reply = AppServer.Call(remote::kChangeConName,
                                       {Variant::Of({Variant(oldName), Variant(UserId), Variant(ProgramId)}),
                                        Variant::Of({Variant(newName), Variant(UserId), Variant(ProgramId)})})
                            .ToString();
    if (!reply.empty()) {
        Messages().ShowMessageDialog(LangText("TfrmBaseGene", "sFailedRename", CN("更改方案名失败!")), TMsgDlgType::mtError, mbOK);
        text = item->caption;
        throw Exception(reply);
    }
    // The local dataset row is renamed too, so btnOpenClick's FindKey finds the new name without a
    // refresh.
    if (ClientDataSet1.Active() && ClientDataSet1.FindKey({Variant(oldName), Variant(UserId), Variant(ProgramId)})) {
        ClientDataSet1.Edit();
        ClientDataSet1.FieldByName("NCONDITION").SetAsString(newName);
        ClientDataSet1.Post();
    }
}

void TfrmBaseGene::lstConditionDblClick(TComponent* sender) { btnOpenClick(sender); }

void TfrmBaseGene::SetSchemeViewStyle(int index) {
    static const TViewStyle styles[] = {TViewStyle::vsIcon, TViewStyle::vsSmallIcon, TViewStyle::vsList, TViewStyle::vsReport};
    // Any integer is wrapped into 0 to 3, so -1 selects the report view and 5 the small-icon view.
    index = ((index % 4) + 4) % 4;
    if (lstCondition) lstCondition->SetViewStyle(styles[index]);
    const char* items[] = {"N7", "N8", "N9", "N10"};
    // Only the menu item for the chosen index is checked; items not found or without Checked are
    // skipped.
    for (int i = 0; i < 4; ++i)
        if (TComponent* item = FindComponent(items[i]); item && IsPublishedProp(*item, "Checked"))
            SetPropValue(*item, "Checked", Variant(i == index ? "True" : "False"));
}

void TfrmBaseGene::ToolButton1Click(TComponent* sender) {
    auto* button = dynamic_cast<TComponent*>(sender);
    // The tag cycles 0, 1, 2, 3, 0, so a button with tag 3 moves to 0 and calls ViewIconExecute.
    // Without a button the icon view is used.
    int tag = button ? (button->Tag() + 1) % 4 : 0;
    if (button) button->SetTag(tag);
    static const char* handlers[] = {"ViewIconExecute", "ViewSmallIconExecute", "ViewListExecute", "ViewReportExecute"};
    // The handler is found by name; when no such method is registered, nothing happens.
    std::any handler = MethodAddress(*this, handlers[tag]);
    if (handler.has_value()) std::any_cast<TNotifyEvent>(handler)(sender);
}

void TfrmBaseGene::ViewIconExecute(TComponent*) { SetSchemeViewStyle(0); }
void TfrmBaseGene::ViewSmallIconExecute(TComponent*) { SetSchemeViewStyle(1); }
void TfrmBaseGene::ViewListExecute(TComponent*) { SetSchemeViewStyle(2); }
void TfrmBaseGene::ViewReportExecute(TComponent*) { SetSchemeViewStyle(3); }

}  // namespace vel
