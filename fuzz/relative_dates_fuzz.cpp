// Relative-date records (one per line of the input, fields separated by chr(3)) where they
// are read: the scheme values of the condition form, the save dialog showing each record on
// its rows, and the server's rebase of a job's dates on the run date.
#include <cstdint>
#include <string>

#include "controls/selection_panel_api.h"
#include "forms/gene_condition.h"
#include "fuzz/form_fixture.h"
#include "runtime/libstrs.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TfrmQMLK07& form = velfuzz::ConditionForm();
    static TfrmGeneCondition* dialog = [&form] {
        auto* d = CreateForm<TfrmGeneCondition>(&form);
        d->DateFields = "sp03,ed01,f1,f2,f3,f4";
        d->FrameworkCount = 4;
        return d;
    }();
    std::vector<std::string> lines = velfuzz::SplitAt(std::string(reinterpret_cast<const char*>(data), size), '\n');
    // The first line holds the dates on screen: panel begin, panel end, run date.
    std::vector<std::string> dates = velfuzz::SplitAt(lines[0], kFieldSep);
    dates.resize(3);
    lines.erase(lines.begin());

    auto* panel = dynamic_cast<ISelectionPanel*>(form.sp03);
    panel->BeginEdit()->SetCaption(dates[0]);
    panel->FinalEdit()->SetCaption(dates[1]);
    form.RelativeDates.Clear();
    for (const std::string& line : lines) form.RelativeDates.Add(line);
    (void)form.BuildSchemeValues(velfuzz::kSchemeProperties);

    // The dialog rebuilds the records for its conditions, then shows the fuzzed ones.
    dialog->SetDateEnv();
    int shown = form.RelativeDates.Count();
    for (int i = 0; i < shown && i < static_cast<int>(lines.size()); ++i) form.RelativeDates.Put(i, lines[i]);
    for (int i = 0; i < shown; ++i) {
        dialog->cbodatecondition->SetItemIndex(i);
        dialog->cbodateconditionChange(dialog->cbodatecondition);
    }

    Variant values = Variant::Array(0, 4);
    for (int i = 0; i <= 4; ++i) values[i] = i % 2 ? Variant(dates[i % 3]) : Variant::Of({Variant(dates[0]), Variant(dates[1])});
    Variant records = Variant::Array(0, static_cast<int>(lines.size()));
    records[0] = Variant(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) records[static_cast<int>(i) + 1] = Variant(lines[i]);
    Variant set = Variant::Array(1, 3);
    set[1] = values;
    set[3] = records;
    (void)RebaseRelativeDates(set, dates[2]);
    Application().ProcessMessages();
    return 0;
}
