// The dynamic fields of the periodic page: the date and year-month conditions that move
// with each run, one relative-date record each, edited through the rows of the page.
//   single: "1", name, flag, offset, unit, mode, days, kind
//   range:  "0", name, start flag, offset, unit, mode, days, end flag, offset, unit, mode, days, kind
// kind "D" for dates, "M" for year-months.
#include <sstream>

#include "controls/selection_panel_api.h"
#include "forms/base_opt.h"
#include "runtime/libstrs.h"
#include "platform/system/inifile.h"

namespace vel {

namespace {

// Fields count from 1 in the layout of the header: 1 is the "1"/"0" form, 2 the name, and 3 onward
// the rows.
std::string Field(const std::string& record, int index) { return GetDelimitedField(record, kFieldSepText, index); }

// Blank text reads as "0", so no numeric slot of a record is left empty.
std::string NumberText(const TControl* c) {
    std::string t = c ? TrimText(c->Caption()) : std::string();
    return t.empty() ? "0" : t;
}

// No selection (-1) or no combo gives index 0, so every unit and mode slot parses in
// LoadDynamicRow.
std::string IndexText(const TComboBox* c) { return std::to_string(c && c->ItemIndex() >= 0 ? c->ItemIndex() : 0); }

void Enable(TControl* c, bool on) {
    if (c) c->SetEnabled(on);
}

}  // namespace

// Row 0 start, 1 end, 2 single.
struct PeriodRow {
    // One row's controls: its tick, offset spin, unit combo, mode combo and day spin; any of them
    // may be null.
    TCheckBox* tick;
    TVelSpinEdit* offset;
    TComboBox* unit;
    TComboBox* mode;
    TVelSpinEdit* days;
};

// Any value other than 0 or 1 selects the single-date row.
static PeriodRow RowOf(const TfrmBaseOpt& f, int which) {
    if (which == 0) return {f.spChangeDate_B, f.seDay_B1, f.cboDay_B1, f.cboDay_B2, f.seDay_B2};
    if (which == 1) return {f.spChangeDate_E, f.seDay_E1, f.cboDay_E1, f.cboDay_E2, f.seDay_E2};
    return {f.edChangeDate, f.seDay1, f.cboDay1, f.cboDay2, f.seDay2};
}

// cbocondition's items and DynamicFields are added and cleared together, so the selected item's
// index is the record's index. No selection, or an index past the list, gives an empty record.
static std::string SelectedRecord(const TfrmBaseOpt& f) {
    int index = f.cbocondition ? f.cbocondition->ItemIndex() : -1;
    return index >= 0 && index < f.DynamicFields.Count() ? f.DynamicFields[index] : std::string();
}

// The kind sits last: field 13 of a range record and field 8 of a single one. With nothing
// selected, the rows act as dates.
static std::string SelectedKind(const TfrmBaseOpt& f) {
    std::string record = SelectedRecord(f);
    if (record.empty()) return "D";
    return Field(record, Field(record, 1) == "0" ? 13 : 8);
}

// Writes a record from the rows as they stand: a range uses rows 0 and 1, and a single record uses
// row 2. For example, a single record with the tick on, offset -1, unit 0, mode 0 and days 5 gives
// "1", name, "Y", "-1", "0", "0", "5" and the kind, joined by kFieldSepText.
std::string TfrmBaseOpt::DynamicRecordFromRows(bool range, const std::string& name, const std::string& kind) const {
    const std::string sep = kFieldSepText;
    auto row = [&](int which) {
        PeriodRow r = RowOf(*this, which);
        return std::string(r.tick && r.tick->Checked() ? "Y" : "N") + sep + NumberText(r.offset) + sep +
               IndexText(r.unit) + sep + IndexText(r.mode) + sep + NumberText(r.days);
    };
    if (range) return "0" + sep + name + sep + row(0) + sep + row(1) + sep + kind;
    return "1" + sep + name + sep + row(2) + sep + kind;
}

// Selection panels become range records, captioned by their own caption. Edits become single
// records only when a condition pair names them, captioned by the pair's first element. Anything
// else is ignored. The new record copies the rows' current values, which is why FillDynamicFields
// sets the unit combos before adding year-month fields.
void TfrmBaseOpt::AddDynamicField(TComponent* component, const std::string& kind, const Variant& captions) {
    if (!component || !cbocondition) return;
    if (dynamic_cast<ISelectionPanel*>(component)) {
        auto* panel = dynamic_cast<TControl*>(component);
        cbocondition->Items().Add(panel ? panel->Caption() : component->Name());
        DynamicFields.Add(DynamicRecordFromRows(true, component->Name(), kind));
        return;
    }
    if (!dynamic_cast<TCustomEdit*>(component) || !captions.IsArray()) return;
    // Only an edit the form sends as a condition can move with the runs.
    for (int i = captions.LowBound(); i <= captions.HighBound(); ++i) {
        const Variant& pair = captions[i];
        if (!pair.IsArray() || pair.HighBound() < pair.LowBound() + 1) continue;
        if (!SameText(pair[pair.LowBound() + 1].ToString(), component->Name())) continue;
        cbocondition->Items().Add(pair[pair.LowBound()].ToString());
        DynamicFields.Add(DynamicRecordFromRows(false, component->Name(), kind));
        return;
    }
}

void TfrmBaseOpt::FillDynamicFields() {
    DynamicFields.Clear();
    if (cbocondition) {
        cbocondition->SetItemIndex(-1);
        cbocondition->Items().Clear();
    }
    Variant captions;
    try {
        // Slots run from 1 to ConditionCount, with a negative count held at 0. On failure captions
        // is left empty, so edits are skipped while selection panels are still added.
        captions = Variant::Array(1, std::max(ConditionCount, 0));
        PackOptionTexts(captions, ConditionCount - BaseConditionCount);
    } catch (const std::exception&) {
        captions = Variant();
    }
    auto names = [](const std::string& list) {
        std::vector<std::string> out;
        std::istringstream in(list);
        std::string item;
        while (std::getline(in, item, ',')) out.push_back(TrimText(item));
        return out;
    };
    // The framework's own date fields (print date, generation date, period dates) end the list.
    std::vector<std::string> dates = names(DateFields);
    // i + 4 < size leaves out the last four names, so with six names only the first two become
    // conditions; blank entries are skipped.
    for (size_t i = 0; i + 4 < dates.size(); ++i)
        if (!dates[i].empty()) AddDynamicField(FindComponent(dates[i]), "D", captions);
    for (const std::string& name : names(YearMonthFields)) {
        // A year-month moves by whole months.
        if (cboDay_B1) cboDay_B1->SetItemIndex(1);
        if (cboDay1) cboDay1->SetItemIndex(1);
        if (!name.empty()) AddDynamicField(FindComponent(name), "M", captions);
    }
    // With no conditions, the whole group is disabled.
    if (!cbocondition || cbocondition->Items().Count() == 0) {
        Enable(gbDynamicFields, false);
        return;
    }
    // The first condition is selected and its rows are loaded.
    cbocondition->SetItemIndex(0);
    cboconditionChange(cbocondition);
    Enable(gbDynamicFields, true);
}

// Loads one row from the record's five fields starting at first: tick, offset, unit index, mode
// index and days. The tick is set and applied before the values, and DynamicRowTicked gets no
// sender, so it stores nothing. std::stoi throws on a non-number, and cboconditionChange catches
// that.
void TfrmBaseOpt::LoadDynamicRow(int which, const std::string& record, int first) {
    PeriodRow r = RowOf(*this, which);
    if (r.tick) r.tick->SetChecked(Field(record, first) == "Y");
    DynamicRowTicked(which, nullptr);
    if (r.offset) r.offset->SetCaption(Field(record, first + 1));
    if (r.unit) r.unit->SetItemIndex(std::stoi(Field(record, first + 2)));
    if (r.mode) r.mode->SetItemIndex(std::stoi(Field(record, first + 3)));
    if (r.days) r.days->SetCaption(Field(record, first + 4));
    // Applies the loaded mode to the day spin; nothing is stored while periodLoading_ is set.
    DynamicModeChanged(which);
}

// Shows the selected record in its rows. PeriodEditing is cleared so that change events during the
// load do not count as edits, and periodLoading_ covers the load itself. The record is then
// written back from the rows, which turns blanks into "0".
void TfrmBaseOpt::cboconditionChange(TComponent*) {
    PeriodEditing = false;
    try {
        std::string record = SelectedRecord(*this);
        if (record.empty()) return;
        bool range = Field(record, 1) == "0";
        periodLoading_ = true;
        if (pnSp) pnSp->SetVisible(range);
        if (pnEdit) pnEdit->SetVisible(!range);
        if (range) {
            LoadDynamicRow(0, record, 3);
            LoadDynamicRow(1, record, 8);
        } else {
            LoadDynamicRow(2, record, 3);
        }
        periodLoading_ = false;
        StoreDynamicField();
    } catch (const std::exception&) {
    }
    // Cleared again for the path where the load threw.
    periodLoading_ = false;
}

// Enables a row by its tick. For dates, the offset, unit and mode follow the tick, and the day
// spin also needs mode index 0. A year-month row only enables its offset.
void TfrmBaseOpt::DynamicRowTicked(int which, TComponent* sender) {
    PeriodRow r = RowOf(*this, which);
    bool on = r.tick && r.tick->Checked();
    if (SelectedKind(*this) == "D") {
        Enable(r.offset, on);
        Enable(r.unit, on);
        Enable(r.mode, on);
        Enable(r.days, on && r.mode && r.mode->ItemIndex() == 0);
    } else {
        // A year-month only moves by a number of months.
        Enable(r.offset, on);
        // The end row's unit is forced to index 1 here, since FillDynamicFields only sets the
        // start and single rows.
        if (which == 1 && cboDay_E1) cboDay_E1->SetItemIndex(1);
    }
    // Only a user click on the tick stores; loads pass no sender or run under periodLoading_.
    if (sender && sender == r.tick && !periodLoading_) StoreDynamicField();
}

void TfrmBaseOpt::spChangeDate_BClick(TComponent* sender) { DynamicRowTicked(0, sender); }
void TfrmBaseOpt::spChangeDate_EClick(TComponent* sender) { DynamicRowTicked(1, sender); }
void TfrmBaseOpt::edChangeDateClick(TComponent* sender) { DynamicRowTicked(2, sender); }

// The day spin follows both the tick and mode index 0. It stores only after a field of the rows
// was entered, and never during loading.
void TfrmBaseOpt::DynamicModeChanged(int which) {
    PeriodRow r = RowOf(*this, which);
    bool rowOn = SelectedKind(*this) == "D" && r.tick && r.tick->Checked();
    Enable(r.days, rowOn && r.mode && r.mode->ItemIndex() == 0);
    if (PeriodEditing && !periodLoading_) StoreDynamicField();
}

void TfrmBaseOpt::cboDay_B2Change(TComponent*) { DynamicModeChanged(0); }
void TfrmBaseOpt::cboDay_E2Change(TComponent*) { DynamicModeChanged(1); }
void TfrmBaseOpt::cboDay2Change(TComponent*) { DynamicModeChanged(2); }

// Entering any row field marks later changes as edits; cboconditionChange clears the mark.
void TfrmBaseOpt::seDay1Enter(TComponent*) { PeriodEditing = true; }
void TfrmBaseOpt::seDay_B1Enter(TComponent*) { PeriodEditing = true; }

// Stores on each change once editing has started, and not while a record is being loaded.
void TfrmBaseOpt::seDay1Change(TComponent*) {
    if (PeriodEditing && !periodLoading_) StoreDynamicField();
}

void TfrmBaseOpt::seDay_B1Change(TComponent*) {
    if (PeriodEditing && !periodLoading_) StoreDynamicField();
}

// Exit rule of the offset and day spins: the trimmed text must parse whole as a signed number, or
// it becomes "0". For example, "-3" stays, while "3x" and "" become "0".
void TfrmBaseOpt::seDay_B1Exit(TComponent* sender) {
    auto* c = dynamic_cast<TControl*>(sender);
    if (!c) return;
    std::string t = TrimText(c->Caption());
    char* end = nullptr;
    long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    if (t.empty() || !end || *end || v == 0) c->SetCaption("0");
}

// Rewrites the selected record from the rows, keeping its form, name and kind, and shows the panel
// that form uses. With no selection nothing happens.
void TfrmBaseOpt::StoreDynamicField() {
    std::string old = SelectedRecord(*this);
    if (old.empty()) return;
    bool range = Field(old, 1) == "0";
    DynamicFields.Put(cbocondition->ItemIndex(), DynamicRecordFromRows(range, Field(old, 2), Field(old, range ? 13 : 8)));
    if (pnSp) pnSp->SetVisible(range);
    if (pnEdit) pnEdit->SetVisible(!range);
}

}  // namespace vel
