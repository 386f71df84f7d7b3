// Condition input helpers of the generic form: date and year-month fields checked when
// left, required fields coloured and checked before a run button acts, and the small
// calls to the host services wrapped with the form's code-page conversion.
#include <algorithm>
#include <sstream>

#include "controls/selection_panel_api.h"
#include "forms/base_gene.h"
#include "module/remote_names.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "runtime/libstrs.h"

namespace vel {
namespace {

// Splits on every separator without trimming: "" gives no items, "a,,b" gives "a", "" and "b", and
// a trailing separator adds no empty last item, so callers trim each item and skip names that are
// not found.
std::vector<std::string> SplitList(const std::string& list, char separator) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(list);
    while (std::getline(in, item, separator)) items.push_back(item);
    return items;
}

// An empty name never counts as listed. Otherwise this is a plain text search in the whole comma
// list, not a comparison of trimmed items.
bool InList(const std::string& list, const std::string& name) {
    return !name.empty() && list.find(name) != std::string::npos;
}

// A control that takes input: it and every parent enabled.
bool EnabledWithParents(TControl* control) {
    // Walks up the parent chain, so a field inside a disabled page or panel counts as disabled. A
    // null control gives false because the loop never runs.
    for (TControl* c = control; c; c = c->Parent())
        if (!c->Enabled()) return false;
    return control != nullptr;
}

// Required-list item "name;flag;part".
struct RequiredItem {
    std::string name;
    bool checked = true;
    int part = 0;
};

// Parses one required-list item. For example, "edCode;N;2" gives name edCode, unchecked, part 2
// (the final edit only). A flag of "N" or of digits and minus signs turns the check off but keeps
// the colouring. A part outside the single digits 0..3 falls back to 0, which means every part.
RequiredItem ParseRequiredItem(const std::string& text) {
    std::vector<std::string> fields = SplitList(text, ';');
    RequiredItem item;
    item.name = fields.empty() ? "" : TrimText(fields[0]);
    if (fields.size() > 1) {
        std::string flag = TrimText(fields[1]);
        bool number = !flag.empty() && flag.find_first_not_of("-0123456789") == std::string::npos;
        if (SameText(flag, "N") || number) item.checked = false;
    }
    if (fields.size() > 2) {
        std::string part = TrimText(fields[2]);
        if (part.size() == 1 && part[0] >= '0' && part[0] <= '3') item.part = part[0] - '0';
    }
    return item;
}

// What an empty control shows: the literals of a mask that keeps them, else nothing.
std::string EmptyShownText(TComponent& c) {
    // A mask that saves its literals reports them as its text even when nothing is typed. That
    // empty text is what IsBlank compares against.
    if (auto* mask = dynamic_cast<TMaskEdit*>(&c); mask && mask->IsMasked() && mask->Mask().saveLiterals)
        return mask->Mask().EmptyText();
    return "";
}

// A null component, or one with no published Text, counts as not blank. Required items of that
// kind are therefore never reported by the text test.
bool IsBlank(TComponent* c) {
    if (!c || !IsPublishedProp(*c, "Text")) return false;
    return TrimText(GetPropValue(*c, "Text").ToString()) == TrimText(EmptyShownText(*c));
}

ISelectionPanel* AsPanel(TComponent* c) { return dynamic_cast<ISelectionPanel*>(c); }

// The panel a control belongs to, or the control itself.
TComponent* PanelOrSelf(TControl* control) {
    // Maps an inner edit or list of a selection panel to the panel itself. Panels are what the
    // field lists name and what carries the OnExit handler.
    if (control && control->Parent() && AsPanel(control->Parent())) return control->Parent();
    return control;
}

}  // namespace

// The handlers installed are the form's own OnDateFieldEnter/OnDateFieldExit event properties.
// emplace keeps an entry that already exists, so hooking a field a second time never overwrites
// its original handler with the hook. Panels also receive the current date style.
void TfrmBaseGene::HookFieldList(const std::string& list) {
    std::any enter = GetEventProp(*this, "OnDateFieldEnter");
    std::any exit = GetEventProp(*this, "OnDateFieldExit");
    for (const std::string& raw : SplitList(list, ',')) {
        std::string name = TrimText(raw);
        TComponent* c = FindComponent(name);
        if (!c) continue;
        if (IsPublishedProp(*c, "OnEnter")) {
            SavedDateEvents.emplace(name + ".OnEnter", GetEventProp(*c, "OnEnter"));
            SetEventProp(*c, "OnEnter", enter);
        }
        if (IsPublishedProp(*c, "OnExit")) {
            SavedDateEvents.emplace(name + ".OnExit", GetEventProp(*c, "OnExit"));
            SetEventProp(*c, "OnExit", exit);
        }
        if (ISelectionPanel* panel = AsPanel(c)) panel->UseDateValues(CachedDateType, CachedDateSeparator);
    }
}

void TfrmBaseGene::UnhookFieldList(const std::string& list) {
    for (const std::string& raw : SplitList(list, ',')) {
        std::string name = TrimText(raw);
        TComponent* c = FindComponent(name);
        if (!c) continue;
        for (const char* event : {"OnEnter", "OnExit"}) {
            if (!IsPublishedProp(*c, event)) continue;
            auto saved = SavedDateEvents.find(name + "." + event);
            // A field with no saved entry gets an empty handler. Saved entries stay in the map, so
            // a later hook still finds the original.
            SetEventProp(*c, event, saved == SavedDateEvents.end() ? std::any() : saved->second);
        }
    }
}

// Unchanged text does nothing, which avoids unhooking and rehooking. Example: with old list
// "edPrintDate" and new list "edFrom", the result is "edFrom,edPrintDate". A new list that names
// edPrintDate replaces the old one instead of extending it.
void TfrmBaseGene::SetDateFields(const std::string& list) {
    std::string next = TrimText(list);
    if (next == DateFields) return;
    std::string old = DateFields;
    if (!old.empty()) UnhookFieldList(old);
    if (next.find("edPrintDate") == std::string::npos && !old.empty()) next += "," + old;
    DateFields = next;
    HookFieldList(DateFields);
}

// Unlike the date list, a new year-month list replaces the old one outright.
void TfrmBaseGene::SetYearMonthFields(const std::string& list) {
    std::string next = TrimText(list);
    if (next == YearMonthFields) return;
    if (!YearMonthFields.empty()) UnhookFieldList(YearMonthFields);
    YearMonthFields = next;
    HookFieldList(YearMonthFields);
}

// Clears the failure flag, so a field that is entered again starts a fresh check. Only window
// controls are checked; on entry that check just puts the mask or blank text in place.
void TfrmBaseGene::DateFieldEnter(TComponent* sender) {
    CheckFailed = false;
    if (dynamic_cast<TWinControl*>(sender)) FieldCheck(sender, "OnEnter");
}

void TfrmBaseGene::DateFieldExit(TComponent* sender) {
    // Leaving a field for the Cancel button skips the check, so the user can close the form while
    // holding an invalid date.
    if (btnCancel && ActiveControl() == btnCancel) return;
    CheckFailed = false;
    FieldCheck(sender, "OnExit");
}

// A field in both lists is checked as a date only. A failed check stops the chain: the field's
// original handler is called only when every check so far has passed.
void TfrmBaseGene::FieldCheck(TComponent* control, const char* event) {
    bool entering = std::string(event) == "OnEnter";
    bool ok = true;
    if (InList(DateFields, control->Name())) ok = DateCheck(control, entering, false);
    else if (InList(YearMonthFields, control->Name())) ok = DateCheck(control, entering, true);
    CheckFailed = CheckFailed || !ok;
    if (CheckFailed) return;
    auto saved = SavedDateEvents.find(control->Name() + "." + event);
    if (saved != SavedDateEvents.end() && saved->second.has_value())
        if (const auto& handler = std::any_cast<const TNotifyEvent&>(saved->second)) handler(control);
}

bool TfrmBaseGene::DateCheck(TComponent* control, bool entering, bool yearMonth) {
    // A panel on entry only gets the edit mask. On exit it falls through to the validation of both
    // of its edits.
    if (ISelectionPanel* panel = AsPanel(control)) {
        if (entering) {
            panel->SetPanelEditMask(yearMonth ? YearMonthEditMask() : DateEditMask());
            return true;
        }
    } else if (!dynamic_cast<TCustomEdit*>(control) || dynamic_cast<TMemo*>(control)) {
        std::string text = yearMonth ? FormText("sYMPramError", "判断年月的函数第一个参数错误, 只能传下列三种物件:")
                                     : FormText("sDatePramError", "判断日期的函数第一个参数错误, 只能传下列三种物件:");
        Presenter().MessageBox(text + "\r" + "TSelectPanel, TMaskedit, TEdit", Caption(), MB_OK);
        return false;
    }
    if (entering) {
        // On entry a masked edit gets the date or year-month mask. A plain edit has no mask and
        // gets the blank template text instead.
        if (auto* mask = dynamic_cast<TMaskEdit*>(control)) mask->SetEditMask(yearMonth ? YearMonthEditMask() : DateEditMask());
        else if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SetCaption(yearMonth ? BlankYearMonthText() : BlankDateText());
        return true;
    }
    if (TWinControl* bad = InvalidDateEdit(control, yearMonth)) {
        // After the error dialog the focus returns to the bad edit. Were it sent back to the
        // control focused before (when the check runs without a focus change: a page change,
        // a scheme save), leaving the edit again would check it and show the message twice.
        messages_->SetErrorFocusControl(bad);
        ReportMessage("E;000005");
        if (bad->CanFocus()) bad->SetFocus();
        return false;
    }
    return true;
}

TWinControl* TfrmBaseGene::InvalidDateEdit(TComponent* control, bool yearMonth) const {
    std::vector<TWinControl*> edits;
    // Covers both edits of a panel, or a single non-memo edit. Any other control yields no edits
    // and so always passes.
    if (ISelectionPanel* panel = AsPanel(control)) edits = {panel->BeginEdit(), panel->FinalEdit()};
    else if (auto* edit = dynamic_cast<TCustomEdit*>(control); edit && !dynamic_cast<TMemo*>(edit)) edits = {edit};
    for (TWinControl* edit : edits) {
        if (!edit) continue;
        std::string t = TrimText(edit->Caption());
        // Nothing typed (a field not yet entered has no mask) is for the required check to judge.
        bool ok = t.empty() || (yearMonth ? t == CachedDateSeparator || IsValidYmd(NormalizeYearMonth(t) + "01")
                                          : IsValidYmd(NormalizeDate(t)));
        if (!ok) return edit;
    }
    return nullptr;
}

bool TfrmBaseGene::CheckConditionFields() {
    std::vector<std::pair<TComponent*, bool>> fields;
    // Year-month fields are collected before date fields, each in list order. Names not found on
    // the form are dropped.
    for (const auto& [list, yearMonth] : {std::pair{&YearMonthFields, true}, std::pair{&DateFields, false}})
        for (const std::string& raw : SplitList(*list, ','))
            if (TComponent* c = FindComponent(TrimText(raw))) fields.emplace_back(c, yearMonth);
    // The field being edited goes first: moving the focus to another one would run its own
    // check on the way out and show its message a second time.
    TComponent* active = PanelOrSelf(ActiveControl());
    // stable_partition moves only the entries of the active field to the front. All other fields
    // keep their collection order.
    std::stable_partition(fields.begin(), fields.end(), [active](const auto& f) { return f.first == active; });
    for (const auto& [c, yearMonth] : fields) {
        auto* control = dynamic_cast<TControl*>(c);
        // Returns false at the first invalid field. Later fields stay unchecked until this one is
        // corrected.
        if (!EnabledWithParents(control)) continue;  // a disabled field's text is not used
        if (TWinControl* bad = InvalidDateEdit(c, yearMonth)) {
            FailFieldCheck(control, bad, "E;000005");
            return false;
        }
    }
    return true;
}

// Brings the field's page to the front before focusing, because a control on a hidden page cannot
// take the focus.
void TfrmBaseGene::FailFieldCheck(TControl* field, TWinControl* focus, const std::string& code) {
    if (field) ShowPageOf(field);
    if (focus && focus->Enabled() && focus->CanFocus()) {
        focus->SetFocus();
        // After the error dialog the focus comes back here, not to where it was before.
        messages_->SetErrorFocusControl(focus);
    }
    // Set after the page change and the focus move, whose own checks clear it on their way.
    CheckFailed = true;
    ReportMessage(code);
}

// Before switching lists, the colours recorded by SnapshotColours come back and the original click
// handlers return to the run buttons. That restore depends on a snapshot having been taken
// earlier.
void TfrmBaseGene::SetRequiredFields(const std::string& list) {
    std::string next = TrimText(list);
    static const char* kRunButtons[] = {"btnOk", "btnQuery", "btnDesign", "btnPeriod"};
    if (!RequiredFields.empty()) {
        RestoreColours(*this);
        for (const char* name : kRunButtons) {
            TComponent* button = FindComponent(name);
            auto saved = SavedButtonEvents.find(std::string(name) + ".OnClick");
            if (button && saved != SavedButtonEvents.end()) SetEventProp(*button, "OnClick", saved->second);
        }
    }
    RequiredFields = next;
    for (const std::string& raw : SplitList(next, ',')) {
        RequiredItem item = ParseRequiredItem(raw);
        TComponent* c = FindComponent(item.name);
        if (!c) continue;
        if (ISelectionPanel* panel = AsPanel(c)) {
            // Part 1 colours the begin edit, 2 the final edit, 3 the list, and 0 all three.
            // Unchecked items are coloured too.
            TWinControl* parts[] = {panel->BeginEdit(), panel->FinalEdit(), panel->ListControl()};
            for (int i = 0; i < 3; ++i)
                if (parts[i] && (item.part == 0 || item.part == i + 1)) parts[i]->SetColor(kRequiredColour);
        } else if (IsPublishedProp(*c, "Color")) {
            SetPropValue(*c, "Color", Variant(static_cast<int>(kRequiredColour)));
        }
    }
    // Each run button that exists gets the OnRequiredExit hook, even when the new list is empty.
    // emplace keeps the first saved handler, so repeated calls never save the hook in place of the
    // real click handler.
    std::any hook = GetEventProp(*this, "OnRequiredExit");
    for (const char* name : kRunButtons) {
        TComponent* button = FindComponent(name);
        if (!button || !IsPublishedProp(*button, "OnClick")) continue;
        SavedButtonEvents.emplace(std::string(name) + ".OnClick", GetEventProp(*button, "OnClick"));
        SetEventProp(*button, "OnClick", hook);
    }
}

void TfrmBaseGene::RequiredExit(TComponent* sender) {
    CheckFailed = false;
    TComponent* period = FindComponent("btnPeriod");
    // A period toggle that is down makes every hooked button check the required fields, not just
    // OK, Query and Design.
    bool periodDown = period && IsPublishedProp(*period, "Down") && GetPropValue(*period, "Down").ToInt() != 0;
    bool check = sender == btnOk || (period && periodDown) || sender == FindComponent("btnQuery") ||
                 sender == FindComponent("btnDesign");
    // CheckRequiredFields returns true when a field is missing, so CheckFailed here means the run
    // is refused.
    if (check) CheckFailed = CheckRequiredFields(RequiredFields);
    if (period && CheckFailed) {
        // The click that has just put the toggle down is undone, tab and all: its handler never
        // ran, so the form is not periodic. Any other button leaves periodic mode as it is;
        // released there, the toggle would let the next OK send the periodic job as a one-off
        // job at its first run date.
        if (sender == period) {
            if (IsPublishedProp(*period, "Down")) SetPropValue(*period, "Down", Variant(false));
            TTabSheet* last = pgOption && pgOption->PageCount() > 0 ? pgOption->Pages(pgOption->PageCount() - 1) : nullptr;
            if (last && pgOption->ActivePage() != last) last->SetTabVisible(false);
        }
        return;
    }
    if (CheckFailed) return;
    // Only after a passed check does the button's original click handler run, found under
    // "name.OnClick".
    auto saved = SavedButtonEvents.find(sender->Name() + ".OnClick");
    if (saved != SavedButtonEvents.end() && saved->second.has_value())
        if (const auto& handler = std::any_cast<const TNotifyEvent&>(saved->second)) handler(sender);
}

// Reports only the first missing field. Unchecked items and names not on the form are skipped.
bool TfrmBaseGene::CheckRequiredFields(const std::string& list) {
    for (const std::string& raw : SplitList(list, ',')) {
        RequiredItem item = ParseRequiredItem(raw);
        if (!item.checked) continue;
        TComponent* c = FindComponent(item.name);
        if (!c) continue;
        bool missing;
        TWinControl* focus = dynamic_cast<TWinControl*>(c);
        if (ISelectionPanel* panel = AsPanel(c)) {
            // In range mode both the begin and final edits must be filled. In list mode at least
            // one row is needed.
            if (panel->IsRangeMode()) {
                missing = IsBlank(panel->BeginEdit()) || IsBlank(panel->FinalEdit());
                focus = panel->BeginEdit();
            } else {
                missing = panel->ListRowCount() == 0;
                focus = panel->ListControl();
            }
        } else {
            missing = IsBlank(c);
        }
        if (!missing) continue;
        ReportMessage("E;000037");
        if (auto* control = dynamic_cast<TControl*>(c)) ShowPageOf(control);
        if (focus && focus->Enabled() && focus->CanFocus()) focus->SetFocus();
        return true;
    }
    return false;
}

// Records colours as "name=colour" lines, and "panel.edBegin", "panel.edFinal" and "panel.ListBox"
// for panel parts. Containers are searched recursively rather than recorded. Spin edits count as
// single controls. Entries are appended without clearing earlier ones.
void TfrmBaseGene::SnapshotColours(TWinControl& container) {
    for (TControl* child : container.ControlList()) {
        if (ISelectionPanel* panel = AsPanel(child)) {
            const char* names[] = {".edBegin", ".edFinal", ".ListBox"};
            TWinControl* parts[] = {panel->BeginEdit(), panel->FinalEdit(), panel->ListControl()};
            for (int i = 0; i < 3; ++i)
                if (parts[i]) ColourSnapshot.Add(child->Name() + names[i] + "=" + std::to_string(parts[i]->Color()));
        } else if (auto* win = dynamic_cast<TWinControl*>(child);
                   win && win->ControlCount() > 0 && !child->InheritsFrom("TVelSpinEdit")) {
            SnapshotColours(*win);
        } else if (!child->Name().empty() && IsPublishedProp(*child, "Color")) {
            ColourSnapshot.Add(child->Name() + "=" + std::to_string(child->Color()));
        }
    }
}

void TfrmBaseGene::RestoreColours(TWinControl& container) {
    // Restores only keys that hold a value. Controls that were not in the snapshot keep their
    // current colour.
    auto restore = [this](TControl* control, const std::string& key) {
        std::string value = ColourSnapshot.Values(key);
        if (control && !value.empty()) control->SetColor(static_cast<TColor>(std::stol(value)));
    };
    for (TControl* child : container.ControlList()) {
        if (ISelectionPanel* panel = AsPanel(child)) {
            restore(panel->BeginEdit(), child->Name() + ".edBegin");
            restore(panel->FinalEdit(), child->Name() + ".edFinal");
            restore(panel->ListControl(), child->Name() + ".ListBox");
        } else if (auto* win = dynamic_cast<TWinControl*>(child);
                   win && win->ControlCount() > 0 && !child->InheritsFrom("TVelSpinEdit")) {
            RestoreColours(*win);
        } else if (!child->Name().empty()) {
            restore(child, child->Name());
        }
    }
}

// Clears the failure flag first, so the handler's own check can report afresh. It then calls the
// OnExit of the panel (or of the control) directly, as if the focus had left it.
void TfrmBaseGene::FireExitHandler(TControl* control) {
    CheckFailed = false;
    TComponent* target = PanelOrSelf(control);
    if (!target || !IsPublishedProp(*target, "OnExit")) return;
    std::any handler = GetEventProp(*target, "OnExit");
    if (handler.has_value())
        if (const auto& h = std::any_cast<const TNotifyEvent&>(handler)) h(target);
}

void TfrmBaseGene::FillPhrase(TControl* control) {
    if (!control || !LookupService.IsDispatch()) return;
    try {
        // The user and the company database each go in a one-element array, followed by the form's
        // window handle.
        std::vector<Variant> args{Variant::Of({Variant(UserId)}), Variant::Of({Variant(CompanyDb)}), Variant(Handle())};
        Variant answer = LookupService.Call(remote::kGetPhrase, args);
        if (TextsConverted() && VelConverter) answer = VelConverter->ConvertDataToScreen(answer);
        std::string text = answer.ToString();
        // An empty answer, or an exception from the service, leaves the control's text as it was.
        if (!text.empty()) control->SetCaption(text);
    } catch (const std::exception&) {
        // No phrase: the control keeps its text.
    }
}

Variant TfrmBaseGene::GetCounter(const std::string& name, const Variant& value) {
    if (!CounterService.IsDispatch()) return Variant();
    std::string upper = name;
    // The counter name is uppercased, so "inv_no" and "INV_NO" reach the same counter.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<Variant> args{Variant(upper), value, Variant::Of({Variant(CompanyId), Variant(CompanyDb)})};
    // This call is not inside a try. An exception from the counter service therefore reaches the
    // caller.
    Variant answer = CounterService.Call(remote::kGetCounter, args);
    return TextsConverted() && VelConverter ? VelConverter->ConvertDataToScreen(answer) : answer;
}

bool TfrmBaseGene::QueryValidator(const std::string& table, const std::string& key, bool query, Variant& result,
                                  const Variant& keyValues) {
    if (!ValidatorService.IsDispatch()) return false;
    try {
        // Key values are converted to data text whenever a converter exists. The answer is
        // converted back only when the form's texts are converted.
        Variant values = VelConverter ? VelConverter->ConvertScreenToData(keyValues) : keyValues;
        std::vector<Variant> args{Variant(table), Variant(key), Variant(CompanyDb), values, Variant()};
        bool found = ValidatorService.Call(query ? remote::kQueryData : remote::kCheckValue, args).ToBool();
        // The fifth argument is an output slot: the row or check result is read back from it after
        // the call.
        result = TextsConverted() && VelConverter ? VelConverter->ConvertDataToScreen(args[4]) : args[4];
        return found;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmBaseGene::CheckTableValue(const std::string& table, const std::string& key, const std::string& severity,
                                   int index, Variant& value, const Variant& keyValues) {
    // With Cancel focused the check is skipped and passes, so leaving a field for Cancel never
    // blocks.
    if (btnCancel && ActiveControl() == btnCancel) return true;
    Variant answer;
    // Empty or null key values are not queried: value is cleared and the check passes.
    if (!keyValues.IsEmpty() && !keyValues.IsNull()) {
        // Index -2 asks for the whole row (QueryData); any other index only for the check.
        if (!QueryValidator(table, key, index == -2, answer, keyValues)) {
            std::string detail = GetMessageText("I", "000008");
            // Severity "E" reports error 000001 and "W" reports warning 000004, each with the
            // I;000008 text. Any other severity fails silently. On failure, value is left
            // unchanged.
            if (severity == "E") ReportMessage("E;000001;" + detail);
            else if (severity == "W") ReportMessage("W;000004;" + detail);
            return false;
        }
    }
    value = Variant();
    // For a one-dimensional answer, value is the element at index if index lies in its bounds; for
    // example bounds 0..5 with index 3 give answer[3]. An index outside the bounds, such as -2,
    // gives the whole row. Any other answer leaves value empty.
    if (answer.IsArray() && answer.DimCount() == 1)
        value = index >= answer.LowBound() && index <= answer.HighBound() ? answer[index] : answer;
    return true;
}

}  // namespace vel
