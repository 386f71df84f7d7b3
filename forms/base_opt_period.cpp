// The periodic page: going in and out of periodic mode, the cycle style and range with the
// required fields they bring, the checks of its fields, the schedule rule and the first run.
#include <cstdio>
#include <ctime>

#include "forms/base_opt.h"
#include "runtime/libstrs.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"

namespace vel {

namespace {

// Any of the page's controls may be absent, so a missing one is skipped rather than dereferenced.
void ShowControl(TControl* c, bool on) {
    if (c) c->SetVisible(on);
}

// A whole number of at most nine digits; false for anything else (signs and blanks too).
bool ReadCount(const std::string& text, long& value) {
    std::string t = TrimText(text);
    // Nine digits keep std::stol in range even for a 32-bit long. For example, " 07 " trims to
    // "07" and reads 7, while "-3", "1 2" and a ten-digit text return false and leave value
    // untouched.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stol(t);
    return true;
}

// A null control reads as an empty string, so callers can pass optional controls, such as a label
// found by name.
std::string TextOf(const TControl* c) { return c ? TrimText(c->Caption()) : std::string(); }

std::string TwoDigits(long v) {
    char buf[16];
    // A precision on an integer conversion pads with leading zeros to at least two digits: 7 gives
    // "07", 23 stays "23" and 123 stays "123".
    std::snprintf(buf, sizeof buf, "%.2ld", v);
    return buf;
}

}  // namespace

// Shows only the given panel of the four cycle panels and hides the rest; a null panel hides all
// four. The shown panel is then moved to left/top with its size kept, because the panels share one
// area of the style group.
void TfrmBaseOpt::ShowCyclePanel(TPanel* panel, int left, int top) {
    for (TPanel* p : {pnDay, pnWeek, pnMonth, pnEveryHour}) ShowControl(p, p == panel);
    if (panel) panel->SetBounds(left, top, panel->Width(), panel->Height());
}

// Runs when the period toggle changes, and PeriodDown() decides the direction. Entering shows the
// period tab, fills the page and ties the general page's run date to the start date. Leaving
// returns to the first page and enables the run-time group again. Both directions end by
// rebuilding the required fields.
void TfrmBaseOpt::btnPeriodClick(TComponent*) {
    try {
        // cboconditionChange and StoreDynamicField show pnEdit again when the selected record is a
        // single-date one.
        ShowControl(pnEdit, false);
        if (Panel1 && Panel1->CanFocus()) Panel1->SetFocus();
        bool down = PeriodDown();
        if (tsPeriodOption) tsPeriodOption->SetTabVisible(down);
        if (down) {
            // Must come before InitPeriodPage, which clears PeriodFirstOpening at its end.
            // pnEveryHour is left out because it has its own place, set by rbEveryHourClick.
            if (PeriodFirstOpening)
                for (TPanel* p : {pnDay, pnWeek, pnMonth})
                    if (p) p->SetBounds(110, 13, p->Width(), p->Height());
            // Runs on every entry, not only the first, so the start date goes back to today each
            // time the mode is switched on.
            InitPeriodPage();
            if (pgOption && tsPeriodOption) pgOption->SetActivePage(tsPeriodOption);
            if (grpGenTime) grpGenTime->SetEnabled(false);
            if (rdoExceptTime) rdoExceptTime->SetChecked(true);
            // The handler is called directly so its effects apply whether or not SetChecked raised
            // a click.
            rdoExceptTimeClick(this);
            if (edDate) {
                // edDate takes the same mask and the start date that InitPeriodPage just set, so
                // the general page shows the date the periodic run starts from.
                edDate->SetEditMask(DateEditMask());
                edDate->SetMaskedText(meStartDate ? meStartDate->EditText() : "");
            }
        } else {
            // Switches to page 0 only when the control has pages; with none, the active page
            // stays.
            if (pgOption && pgOption->PageCount() > 0) pgOption->SetActivePage(pgOption->Pages(0));
            if (grpGenTime) grpGenTime->SetEnabled(true);
            if (rdoQueue) rdoQueue->SetChecked(true);
            // The same direct call, here for the queue choice.
            rdoQueueClick(this);
        }
        // Each style and range handler also sets CycleKindFields or CycleRangeFields and then
        // calls this; here it follows the switch of mode.
        RebuildRequiredFields();
    } catch (const std::exception&) {
        // The page keeps what was set so far.
    }
}

// Fills the page each time periodic mode is entered. The first time, it sets defaults (the first
// item in each combo, "1" in each count) and builds the dynamic-field list. Every time, it resets
// the start date to today and the style field list to the daily one. On later openings it replays
// the checked style's handler so that its panel and required fields return.
void TfrmBaseOpt::InitPeriodPage() {
    try {
        if (PeriodFirstOpening) {
            for (TComboBox* c : {cboDayofWeek, cbo1Month_M2, cbo2Month_M2, cboDay_B1, cboDay_B2, cboDay_E1, cboDay_E2,
                                 cboDay1, cboDay2})
                if (c) c->SetItemIndex(0);
            for (TMaskEdit* e : {meDay, meWeek, meMonth_M1, meMonth_D, meMonth_M2})
                if (e) e->SetMaskedText("1");
            FillDynamicFields();
        }
        if (meStartDate) {
            meStartDate->SetEditMask(DateEditMask());
            meStartDate->SetMaskedText(DisplayDate(TodayYmd()));
        }
        // On the first opening this matches rdoEveryday, which the resource checks by default; on
        // later openings the replayed handler below overwrites it.
        CycleKindFields = "meDay,meStartDate";
        if (!PeriodFirstOpening) {
            // Reloads the rows of the selected condition; on the first opening, FillDynamicFields
            // has already done so.
            if (cbocondition && cbocondition->Items().Count() > 0) cboconditionChange(cbocondition);
            // The style chosen before comes back with its panel and its required fields.
            if (rdoEveryday && rdoEveryday->Checked()) rdoEverydayClick(this);
            else if (rdoEveryWeek && rdoEveryWeek->Checked()) rdoEveryWeekClick(this);
            else if (rdoEveryMonth && rdoEveryMonth->Checked()) {
                // rdoEveryMonthClick sets the day-of-month list; the sub-choice's handler then
                // replaces it with "meMonth_M2,meStartDate" when the weekday form is chosen.
                rdoEveryMonthClick(this);
                if (rdomonth_2 && rdomonth_2->Checked()) rdomonth_2Click(this);
                else rdomonth_1Click(this);
            } else if (rbEveryHour && rbEveryHour->Checked()) rbEveryHourClick(this);
        }
    } catch (const std::exception&) {
        // A failed load falls back to the first condition in the list; its rows are not reloaded
        // here.
        if (cbocondition && cbocondition->Items().Count() > 0) cbocondition->SetItemIndex(0);
    }
    // Sits outside the try, so a failed first opening still counts as done and the default block
    // does not run again.
    PeriodFirstOpening = false;
}

// ---- Cycle style and range -------------------------------------------------------------

void TfrmBaseOpt::rdoEverydayClick(TComponent*) {
    // Each style handler shows its panel, names the fields that style needs plus the start date,
    // and rebuilds the required fields.
    ShowCyclePanel(pnDay, 110, 13);
    CycleKindFields = "meDay,meStartDate";
    RebuildRequiredFields();
}

void TfrmBaseOpt::rdoEveryWeekClick(TComponent*) {
    ShowCyclePanel(pnWeek, 110, 13);
    CycleKindFields = "meWeek,meStartDate";
    RebuildRequiredFields();
}

void TfrmBaseOpt::rdoEveryMonthClick(TComponent*) {
    ShowCyclePanel(pnMonth, 110, 13);
    CycleKindFields = "meMonth_M1,meMonth_D,meStartDate";
    RebuildRequiredFields();
}

void TfrmBaseOpt::rdomonth_1Click(TComponent*) {
    CycleKindFields = "meMonth_M1,meMonth_D,meStartDate";
    RebuildRequiredFields();
}

void TfrmBaseOpt::rdomonth_2Click(TComponent*) {
    CycleKindFields = "meMonth_M2,meStartDate";
    RebuildRequiredFields();
}

void TfrmBaseOpt::rbEveryHourClick(TComponent*) {
    // The hourly panel sits at 103,70 beside rbEveryHour, unlike the other three, which share
    // 110,13.
    ShowCyclePanel(pnEveryHour, 103, 70);
    CycleKindFields = "edEveryHour,meStartDate";
    RebuildRequiredFields();
}

void TfrmBaseOpt::rbCycleRang_1Click(TComponent*) {
    // With no end, the range adds no required field.
    CycleRangeFields.clear();
    RebuildRequiredFields();
}

void TfrmBaseOpt::rbCycleRang_2Click(TComponent*) {
    // A repeat count makes meCycleRang_2 required.
    CycleRangeFields = "meCycleRang_2";
    RebuildRequiredFields();
}

void TfrmBaseOpt::rbCycleRang_3Click(TComponent*) {
    // An end date makes meEndDate required.
    CycleRangeFields = "meEndDate";
    RebuildRequiredFields();
}

// Typing a count or an end date chooses that range; the form's own rewrites (the exit check's
// "1", the blank mask on entering) do not, or passing through a field would end the cycle.
void TfrmBaseOpt::meCycleRang_2Change(TComponent*) {
    // periodLoading_ is set while the form itself writes the field, and a blank text is a cleared
    // field, so neither of them selects the range.
    if (periodLoading_ || !meCycleRang_2 || TrimText(meCycleRang_2->Caption()).empty()) return;
    // Only an unchecked button is set; a checked one is left as it is.
    if (rbCycleRang_2 && !rbCycleRang_2->Checked()) rbCycleRang_2->SetChecked(true);
}

void TfrmBaseOpt::meEndDateChange(TComponent*) {
    // The empty mask shows as BlankDateText, so that text counts as blank, just like an empty one.
    if (periodLoading_ || !meEndDate || TrimText(meEndDate->EditText()) == TrimText(BlankDateText()) ||
        TrimText(meEndDate->EditText()).empty())
        return;
    if (rbCycleRang_3 && !rbCycleRang_3->Checked()) rbCycleRang_3->SetChecked(true);
}

void TfrmBaseOpt::tsPeriodOptionShow(TComponent*) {
    // Only grows the form to fit the page, to at least 538 by 424; a larger form keeps its size.
    if (Width() < 538) SetWidth(538);
    if (Height() < 424) SetHeight(424);
}

// ---- Field checks ------------------------------------------------------------------------

void TfrmBaseOpt::meDayExit(TComponent* sender) {
    // Shared exit check of meDay, meWeek, meMonth_M1, meMonth_M2 and meCycleRang_2. Any text that
    // is not a whole number above zero becomes "1": "0", "" and "a" all turn into "1", while "12"
    // stays.
    auto* c = dynamic_cast<TMaskEdit*>(sender);
    long v = 0;
    if (!c || (ReadCount(c->Caption(), v) && v != 0)) return;
    // The flag brackets the rewrite so that meCycleRang_2Change ignores it; it is reset to false,
    // not to an earlier value.
    periodLoading_ = true;
    c->SetMaskedText("1");
    periodLoading_ = false;
}

// Keeps the day of month within 1..31: blank text, non-digits or "0" become "1", and anything from
// 32 up to the field's two digits, such as "45", becomes "31".
void TfrmBaseOpt::meMonth_DExit(TComponent* sender) {
    auto* c = dynamic_cast<TMaskEdit*>(sender);
    long v = 0;
    if (!c) return;
    if (!ReadCount(c->Caption(), v) || v == 0) c->SetMaskedText("1");
    else if (v >= 32) c->SetMaskedText("31");
}

// Exit check of both the hour and the minute spin. A text that is not a plain count, or is zero,
// becomes "0"; values above the spin's maximum are left to KeepWithinLimits in
// CorrectPeriodFields.
void TfrmBaseOpt::sePeriodHourExit(TComponent* sender) {
    auto* c = dynamic_cast<TControl*>(sender);
    long v = 0;
    if (c && (!ReadCount(c->Caption(), v) || v == 0)) c->SetCaption("0");
}

// The interval is in hours and may hold a fraction: "1.5" stays, while "0", "0.0" or text that
// does not parse (read as 0) become "1".
void TfrmBaseOpt::edEveryHourExit(TComponent*) {
    if (edEveryHour && StrToFloatDefault(TrimText(edEveryHour->Caption()), 0) == 0) edEveryHour->SetCaption("1");
}

// Digits and backspace pass. A dot passes only when the text already holds something and has no
// dot yet, so ".5" cannot be typed but "0.5" can. Any other key is set to 0, which drops it.
void TfrmBaseOpt::edEveryHourKeyPress(TComponent*, char& key) {
    if (key == '\b' || (key >= '0' && key <= '9')) return;
    std::string text = edEveryHour ? edEveryHour->Caption() : std::string();
    if (key == '.' && !text.empty() && text.find('.') == std::string::npos) return;
    key = 0;
}

bool TfrmBaseOpt::CheckConditionFields() {
    // Base checks run first, and a failure stops here. In periodic mode the period fields are then
    // corrected in place rather than refused, so this returns true after any correction.
    if (!TfrmBaseGene::CheckConditionFields()) return false;
    if (PeriodDown()) CorrectPeriodFields();
    return true;
}

// Exit handlers run only when a field loses focus, so this applies the same checks to fields the
// user may not have left.
void TfrmBaseOpt::CorrectPeriodFields() {
    // Only the fields of the cycle style and range in use: the others are not sent, and an
    // empty one there is no fault.
    auto chosen = [](const TRadioButton* r) { return r && r->Checked(); };
    // onWeekday is read even outside the monthly style, but it is only used together with monthly.
    bool monthly = chosen(rdoEveryMonth), onWeekday = chosen(rdomonth_2);
    if (meDay && chosen(rdoEveryday)) meDayExit(meDay);
    if (meWeek && chosen(rdoEveryWeek)) meDayExit(meWeek);
    if (meMonth_M1 && monthly && !onWeekday) meDayExit(meMonth_M1);
    if (meMonth_D && monthly && !onWeekday) meMonth_DExit(meMonth_D);
    if (meMonth_M2 && monthly && onWeekday) meDayExit(meMonth_M2);
    if (edEveryHour && chosen(rbEveryHour)) edEveryHourExit(edEveryHour);
    if (meCycleRang_2 && chosen(rbCycleRang_2)) meDayExit(meCycleRang_2);
    // Each spin is first clamped to its own limits; then a zero or a non-number becomes "0".
    for (TVelSpinEdit* spin : {sePeriodHour, sePeriodMin}) {
        if (!spin) continue;
        spin->KeepWithinLimits();
        sePeriodHourExit(spin);
    }
    // The six dynamic-field spins are corrected whatever condition is selected, using
    // seDay_B1Exit's signed-number rule.
    for (TVelSpinEdit* spin : {seDay_B1, seDay_B2, seDay_E1, seDay_E2, seDay1, seDay2}) {
        if (!spin) continue;
        spin->KeepWithinLimits();
        seDay_B1Exit(spin);
    }
}

// Returns true, after a message and a move of focus to the end date, only when the end-date range
// is chosen, both dates normalize to non-empty text and the end sorts before the start. An end on
// the start day passes, and an unreadable date gives no refusal.
bool TfrmBaseOpt::RefuseEndBeforeStart() {
    // Dates compare as yyyymmdd: shown texts sort wrongly in month-first and day-first styles.
    std::string end = meEndDate ? NormalizeDate(meEndDate->EditText()) : "";
    std::string start = meStartDate ? NormalizeDate(meStartDate->EditText()) : "";
    if (!rbCycleRang_3 || !rbCycleRang_3->Checked() || end.empty() || start.empty() || end >= start) return false;
    // The message code is sent with the captions of the end-date button and the start-date label.
    ReportMessage("E;100082;" + TextOf(rbCycleRang_3) + ";" + TextOf(lblPeriod11));
    if (meEndDate && meEndDate->CanFocus()) meEndDate->SetFocus();
    return true;
}

// CheckFailed follows the latest result, so a corrected end date sets it back to false.
void TfrmBaseOpt::meEndDateExit(TComponent*) {
    // Set after the focus returns: entering a date field clears the flag.
    CheckFailed = RefuseEndBeforeStart();
}

// ---- Schedule, first run and the parameters of a periodic job -------------------------------

void TfrmBaseOpt::BuildSchedule() {
    // Rebuilt from scratch each time: slot 0 gets the style code (0 daily, 1 weekly, 2 monthly, 3
    // hourly) and slot 1 its details. With no style checked, both slots stay as newly made.
    ScheduleRule = Variant::Array(0, 1);
    try {
        auto text = [](const TControl* c) { return Variant(TextOf(c)); };
        // A combo reads as its item index, and a missing one as 0.
        auto index = [](const TComboBox* c) { return Variant(c ? c->ItemIndex() : 0); };
        if (rdoEveryday && rdoEveryday->Checked()) {
            ScheduleRule[0] = Variant(0);
            // For the daily style, slot 1 is the interval text from meDay.
            ScheduleRule[1] = text(meDay);
        } else if (rdoEveryWeek && rdoEveryWeek->Checked()) {
            ScheduleRule[0] = Variant(1);
            // For the weekly style, slot 1 holds the interval text and cboDayofWeek's index.
            ScheduleRule[1] = Variant::Of({text(meWeek), index(cboDayofWeek)});
        } else if (rdoEveryMonth && rdoEveryMonth->Checked()) {
            ScheduleRule[0] = Variant(2);
            // The monthly style carries its sub-form first: {1, months, position index, weekday
            // index} for the weekday form, and {0, months, day of month} for the day form.
            if (rdomonth_2 && rdomonth_2->Checked())
                ScheduleRule[1] = Variant::Of({Variant(1), text(meMonth_M2), index(cbo1Month_M2), index(cbo2Month_M2)});
            else
                ScheduleRule[1] = Variant::Of({Variant(0), text(meMonth_M1), text(meMonth_D)});
        } else if (rbEveryHour && rbEveryHour->Checked()) {
            ScheduleRule[0] = Variant(3);
            // For the hourly style, the interval is a number; text that does not parse gives 0.
            ScheduleRule[1] = Variant(StrToFloatDefault(TextOf(edEveryHour), 0));
        }
    } catch (const std::exception&) {
        // What was built stays.
    }
}

// Reads the style code that BuildSchedule wrote, so it is only current after that runs. A rule
// that is not an array, or a slot 0 whose conversion throws, counts as not hourly.
bool TfrmBaseOpt::HourlySchedule() const {
    try {
        return ScheduleRule.IsArray() && ScheduleRule[0].ToInt() == 3;
    } catch (const std::exception&) {
        return false;
    }
}

// After the base handler, and only in periodic mode, copies the next run into the general page.
// For daily, weekly and monthly rules this is the first scheduled date plus the page's hour and
// minute; for an hourly rule it is today and the current local time.
void TfrmBaseOpt::pgOptionChange(TComponent* sender) {
    TfrmBaseGene::pgOptionChange(sender);
    if (!PeriodDown()) return;
    try {
        BuildSchedule();
        // The first run date comes from the start date as yyyymmdd and the rule just built; an
        // empty start passes an empty string.
        std::string first = FirstScheduleDate(meStartDate ? NormalizeDate(meStartDate->EditText()) : "", ScheduleRule);
        if (!edDate) return;
        edDate->SetEditMask(DateEditMask());
        if (!HourlySchedule()) {
            edDate->SetMaskedText(DisplayDate(first));
            if (edHour) edHour->SetCaption(TextOf(sePeriodHour));
            if (edMin) edMin->SetCaption(TextOf(sePeriodMin));
        } else {
            edDate->SetMaskedText(DisplayDate(TodayYmd()));
            time_t t = std::time(nullptr);
            tm local{};
            // localtime_r fills the caller's tm rather than a shared buffer. The hour and minute
            // are then zero-padded, so 9:05 shows as "09" and "05".
            localtime_r(&t, &local);
            if (edHour) edHour->SetCaption(TwoDigits(local.tm_hour));
            if (edMin) edMin->SetCaption(TwoDigits(local.tm_min));
        }
    } catch (const std::exception&) {
    }
}

// Checks and sets the start of a periodic job before it is sent. It refreshes ScheduleRule and
// FirstRunDate, which ExtendPeriodicParameters reads later, and fills the general page's run date
// and time. It returns the start as a day number plus a day fraction; an hourly job leaves start
// at 0. A failed check is reported through FailFieldCheck and returns false.
bool TfrmBaseOpt::PreparePeriodicStart(double& start) {
    start = 0;
    BuildSchedule();
    FirstRunDate = FirstScheduleDate(meStartDate ? NormalizeDate(meStartDate->EditText()) : "", ScheduleRule);
    bool hourly = HourlySchedule();
    // Builds the message from the caption of a label found by name; a missing label gives an empty
    // caption. The lambda always returns false, so callers can return its result directly.
    auto fail = [this](TWinControl* field, const char* label) {
        TComponent* caption = FindComponent(label);
        FailFieldCheck(field, field, "E;000030;" + TextOf(dynamic_cast<TControl*>(caption)));
        return false;
    };
    // A start so late in the calendar that the rule finds no date after it.
    if (!hourly && FirstRunDate.empty()) return fail(meStartDate, "lblPeriod11");
    long hour = 0, minute = 0;
    // The hour must be 0..23 and the minute 0..59, both as plain digits: "24" or "-1" fails, while
    // " 5" passes after trimming. Either failure points at the hour spin.
    if (!ReadCount(TextOf(sePeriodHour), hour) || hour > 23 || !ReadCount(TextOf(sePeriodMin), minute) || minute > 59)
        return fail(sePeriodHour, "lblPeriod1");
    // An hourly job starts now; its date fields still need a run date to move with.
    if (edDate) edDate->SetMaskedText(DisplayDate(hourly ? TodayYmd() : FirstRunDate));
    if (edHour) edHour->SetCaption(TextOf(sePeriodHour));
    if (edMin) edMin->SetCaption(TextOf(sePeriodMin));
    // Seconds are always "00" for a periodic job.
    if (edSec) edSec->SetCaption("00");
    // Minutes of the day divided by 1440 give the day fraction: 6:30 is 390 minutes, and 390 /
    // 1440 ≈ 0.2708.
    if (!hourly) start = YmdToDate(FirstRunDate) + (hour * 60 + minute) / 1440.0;
    return true;
}

// Packs the time, rule and range for sending as {"Y", "HH:MM", rule, range}. The range is {start,
// 0} with no end, {start, 1, count} for a repeat count and {start, 2, end} for an end date, with
// dates as yyyymmdd. A missing start, or a missing end under the end-date range, throws.
Variant TfrmBaseOpt::BuildPeriodPackage() {
    // Failed reads leave 0, so hour "x" with minute "5" gives "00:05".
    long hour = 0, minute = 0;
    ReadCount(TextOf(sePeriodHour), hour);
    ReadCount(TextOf(sePeriodMin), minute);
    std::string start = meStartDate ? NormalizeDate(meStartDate->EditText()) : "";
    if (start.empty()) throw Exception("no start date");
    Variant range;
    if (rbCycleRang_2 && rbCycleRang_2->Checked()) {
        range = Variant::Of({Variant(start), Variant(1), Variant(TextOf(meCycleRang_2))});
    } else if (rbCycleRang_3 && rbCycleRang_3->Checked()) {
        std::string end = meEndDate ? NormalizeDate(meEndDate->EditText()) : "";
        if (end.empty()) throw Exception("no end date");
        range = Variant::Of({Variant(start), Variant(2), Variant(end)});
    } else {
        range = Variant::Of({Variant(start), Variant(0)});
    }
    // Rebuilt here so that the rule matches the fields at the time of packing; hour 7 and minute 5
    // then pack as "07:05".
    BuildSchedule();
    return Variant::Of({Variant("Y"), Variant(TwoDigits(hour) + ":" + TwoDigits(minute)), ScheduleRule, range});
}

bool TfrmBaseOpt::BuildParameters() {
    // Base parameters come first; outside periodic mode they are sent unchanged.
    if (!TfrmBaseGene::BuildParameters()) return false;
    if (!PeriodDown()) return true;
    return ExtendPeriodicParameters();
}

bool TfrmBaseOpt::ExtendPeriodicParameters() {
    // OK can be pressed without leaving meEndDate (or after its refusal was cleared by entering
    // a date field), so the range is checked again here: such a job would never run.
    if (RefuseEndBeforeStart()) return false;
    try {
        Variant package = BuildPeriodPackage();
        // Parameters[1] holds pairs whose second element is matched against each record's field
        // name.
        const Variant& texts = Parameters[1];
        // The list that is sent carries each record's condition position; the page's own
        // records stay without, so building twice never appends a second position.
        std::vector<std::string> sent;
        // Each record is matched by field name, ignoring case, against the pairs, and the first
        // match appends its index. For example, a record whose field is named at pair 3 gets the
        // separator and "3" added. Records with no matching pair are dropped.
        for (int i = 0; i < DynamicFields.Count(); ++i) {
            const std::string& record = DynamicFields[i];
            std::string name = GetDelimitedField(record, kFieldSepText, 2);
            for (int j = texts.LowBound(); j <= texts.HighBound(); ++j) {
                const Variant& t = texts[j];
                if (t.IsArray() && t.HighBound() >= t.LowBound() + 1 && SameText(t[t.LowBound() + 1].ToString(), name)) {
                    sent.push_back(record + kFieldSepText + std::to_string(j));
                    break;
                }
            }
        }
        // Slot 0 holds the count and slots 1..n the records, so two records give an array 0..2.
        Variant list = Variant::Array(0, static_cast<int>(sent.size()));
        list[0] = Variant(static_cast<int>(sent.size()));
        for (size_t i = 0; i < sent.size(); ++i) list[static_cast<int>(i) + 1] = Variant(sent[i]);

        // An hourly job has no first run date; its date fields move with the day it is sent.
        std::string runDate = FirstRunDate.empty() && HourlySchedule() ? TodayYmd() : FirstRunDate;
        // Slots 1..3 hold the condition values, the package and the list, and they go to
        // RebaseRelativeDates with runDate. A result that is not an array is turned into the
        // exception below.
        Variant set = Variant::Array(1, 3);
        set[1] = Parameters[2];
        set[2] = package;
        set[3] = list;
        Variant values = RebaseRelativeDates(set, runDate);
        if (!values.IsArray())
            throw Exception(LangText("TfrmBaseOpt", "sPeriodDates", CN("变动字段无法按首次运行日期换算！")));

        // The result keeps Parameters[0] and [1], puts the rebased values in place of [2], and
        // appends the package and the list as [3] and [4].
        Variant extended = Variant::Array(0, 4);
        extended[0] = Parameters[0];
        extended[1] = Parameters[1];
        extended[2] = values;
        extended[3] = package;
        extended[4] = list;
        Parameters = extended;
        return true;
    } catch (const std::exception& e) {
        // Any exception, including a missing start or end date from BuildPeriodPackage, is shown
        // as raw text, and Parameters is left unextended.
        ReportRawError(e.what());
        return false;
    }
}

}  // namespace vel
