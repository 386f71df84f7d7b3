/*
 * Turns a periodic job's period package, element 3 of its parameter set, into a PeriodPlan and
 * derives run times from it. ReadPeriodPlan validates the package and the dynamic-field list in
 * element 4, raising through Bad with what is wrong. RunTimeOf gives the time of the run at an
 * index: a fixed hour step for kind 3, else a date from vel::ScheduleRunDate plus the time of day.
 * FirstRunFrom and WithinRange search and bound those indices. FirstRunOfJob checks a new job has
 * a first run, RunParameters builds the set one run is submitted with, and DescribePlan puts a
 * plan into words.
 */
#include "suite/server/periodic_schedule.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "runtime/libschedule.h"
#include "runtime/libstrs.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"

namespace velserver {

using vel::Variant;

namespace {

// An hourly step below one minute would flood the queue.
constexpr double kMinHours = 1.0 / 60;
// Ten years of hours: 24 × 366 × 10 = 87840.
constexpr double kMaxHours = 24.0 * 366 * 10;

[[noreturn]] void Bad(const std::string& what) { throw vel::Exception("The period package: " + what); }

const Variant& Part(const Variant& array, int index, const std::string& what) {
    const Variant* v = Element(array, index);
    // Missing, empty and null parts are all reported as missing.
    if (!v || v->IsEmpty() || v->IsNull()) Bad(what + " is missing");
    return *v;
}

int PartInt(const Variant& array, int index, const std::string& what) {
    const Variant& v = Part(array, index, what);
    try {
        // An array, or a value whose conversion raises, falls through to the "not a number" error.
        if (!v.IsArray()) return v.ToInt();
    } catch (const std::exception&) {
    }
    Bad(what + " is not a number");
}

std::string YmdOf(double value) {
    int y, s;
    unsigned m, d;
    if (!SplitDateValue(value, y, m, d, s)) return "";
    char buf[16];
    // Zero-padded so these texts compare in date order, which WithinRange relies on.
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", y, m, d);
    return buf;
}

std::string Dashed(const std::string& ymd) {
    // Texts of any other length are returned unchanged.
    return ymd.size() == 8 ? ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2) : ymd;
}

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kOrdinals[] = {"first", "second", "third", "fourth", "last"};

std::string Every(int n, const char* unit) {
    return n == 1 ? std::string("every ") + unit : "every " + std::to_string(n) + " " + unit + "s";
}

// Environment setting 11 as a date value; 0 when it is missing or no calendar date.
double SentAt(const Variant& params) {
    const Variant* env = Element(params, 0);
    const Variant* at = env && env->IsArray() ? Element(*env, 11) : nullptr;
    double value = 0;
    try {
        if (at && !at->IsArray()) value = at->ToDate();
    } catch (const std::exception&) {
    }
    int y, s;
    unsigned m, d;
    // An infinite or NaN value, or one outside the calendar, is treated as not sent.
    return std::isfinite(value) && SplitDateValue(value, y, m, d, s) ? value : 0;
}

}  // namespace

PeriodPlan ReadPeriodPlan(const Variant& params) {
    const Variant* package = Element(params, 3);
    if (!package || !package->IsArray() || package->DimCount() != 1)
        throw vel::Exception("The parameter set has no period package (element 3)");
    PeriodPlan plan;
    if (DataText(Part(*package, 0, "the periodic flag")) != "Y") Bad("element 0 is not \"Y\"");

    std::string time = DataText(Part(*package, 1, "the run time"));
    // Exactly two digits, a colon and two digits; stoi only runs once that shape holds, and hour
    // and minute are assigned inside the test, so "07:30" gives hour 7, minute 30 while "24:00"
    // and "7:300" fail.
    if (time.size() != 5 || time[2] != ':' || time.find_first_not_of("0123456789:") != std::string::npos ||
        (plan.hour = std::stoi(time.substr(0, 2))) > 23 || (plan.minute = std::stoi(time.substr(3, 2))) > 59)
        Bad("the run time \"" + time + "\" is not hh:mm");

    plan.rule = Part(*package, 2, "the schedule rule");
    if (!plan.rule.IsArray() || plan.rule.DimCount() != 1) Bad("the schedule rule is not [kind, parameters]");
    plan.kind = PartInt(plan.rule, 0, "the schedule kind");
    // Kinds 0 to 3 are worded by DescribePlan as days, weeks, months and hours.
    if (plan.kind < 0 || plan.kind > 3) Bad("schedule kind " + std::to_string(plan.kind) + " is unknown");

    const Variant& range = Part(*package, 3, "the cycle range");
    if (!range.IsArray() || range.DimCount() != 1) Bad("the cycle range is not [start, kind, ...]");
    plan.start = DataText(Part(range, 0, "the start date"));
    if (YmdToDateValue(plan.start) == 0) Bad("the start date \"" + plan.start + "\" is not yyyymmdd");
    int rangeKind = PartInt(range, 1, "the cycle range kind");
    // Range kind 1 bounds the count of runs, 2 an end date; 0 leaves plan.range unset, which
    // WithinRange and DescribePlan treat as no end.
    if (rangeKind == 1) {
        plan.range = CycleRange::Times;
        plan.times = PartInt(range, 2, "the number of runs");
        if (plan.times < 1) Bad("the number of runs is below 1");
    } else if (rangeKind == 2) {
        plan.range = CycleRange::EndDate;
        plan.end = DataText(Part(range, 2, "the end date"));
        if (YmdToDateValue(plan.end) == 0) Bad("the end date \"" + plan.end + "\" is not yyyymmdd");
    } else if (rangeKind != 0) {
        Bad("cycle range kind " + std::to_string(rangeKind) + " is unknown");
    }

    if (plan.kind == 3) {
        const Variant& hours = Part(plan.rule, 1, "the hours");
        try {
            if (!hours.IsArray()) plan.everyHours = hours.ToDouble();
        } catch (const std::exception&) {
        }
        // A NaN step fails isfinite; 0.01 hours, 36 seconds, is under the one-minute floor.
        if (!std::isfinite(plan.everyHours) || plan.everyHours < kMinHours || plan.everyHours > kMaxHours)
            Bad("every-hours step is not a number of hours from one minute up");
        // The form starts an hourly job when it is sent and says so in environment setting
        // 11; a start date still to come holds the first run back to that day's run time.
        plan.firstHourly = YmdToDateValue(plan.start) + (plan.hour * 60 + plan.minute) / 1440.0;
        // With run time 08:15 the first run is the start day plus 495/1440 = 0.34375, unless the
        // job was sent later, when the sent moment is used.
        plan.firstHourly = std::max(plan.firstHourly, SentAt(params));
    } else if (plan.kind == 2 && PartInt(Part(plan.rule, 1, "the month parameters"), 0, "the monthly kind") == 0 &&
               (PartInt(plan.rule[1], 2, "the day of the month") < 1 || plan.rule[1][2].ToInt() > 31)) {
        Bad("the day of the month is not 1 to 31");
    } else if (vel::ScheduleRunDate(plan.start, plan.rule, 0).empty() ||
               vel::ScheduleRunDate(plan.start, plan.rule, 1).empty()) {
        Bad("the schedule rule " + plan.rule.Describe() + " gives no run dates");
    }

    const Variant* list = Element(params, 4);
    if (!list || !list->IsArray() || list->DimCount() != 1)
        throw vel::Exception("The parameter set has no dynamic-field list (element 4)");
    int count = PartInt(*list, 0, "the dynamic-field count");
    // The count sits at index 0 and its records at 1 to count, so a count above the high bound is
    // short of records.
    if (count < 0 || count > list->HighBound()) Bad("the dynamic-field list holds fewer records than it counts");
    return plan;
}

double RunTimeOf(const PeriodPlan& plan, long long index) {
    // The library takes an int index; anything beyond it, or negative, means no run (0).
    if (index < 0 || index > INT_MAX) return 0;
    double timeOfDay = (plan.hour * 60 + plan.minute) / 1440.0;
    if (plan.kind == 3)
        return plan.firstHourly + static_cast<double>(index) * plan.everyHours / 24;
    double day = YmdToDateValue(vel::ScheduleRunDate(plan.start, plan.rule, static_cast<int>(index)));
    // An empty run date converts to 0, which is passed on as no run.
    return day > 0 ? day + timeOfDay : 0;
}

bool WithinRange(const PeriodPlan& plan, double runTime, int runsBefore) {
    std::string date = YmdOf(runTime);
    if (date.empty()) return false;
    switch (plan.range) {
        // Times counts runs already made; EndDate compares yyyymmdd texts, so runs on the end day
        // are kept.
        case CycleRange::Times: return runsBefore < plan.times;
        case CycleRange::EndDate: return date <= plan.end;
        default: return true;
    }
}

long long FirstRunFrom(const PeriodPlan& plan, long long index, double notBefore, double& time) {
    if (plan.kind == 3) {
        // Straight to the step, however long ago the start was.
        double first = RunTimeOf(plan, 0);
        // Example: 1.1 days past the first run with a 6-hour step gives 4.4, so step 5; the small
        // epsilon keeps an exact multiple from rounding up a step. The cap stays below INT_MAX so
        // RunTimeOf still answers.
        double steps = std::ceil((notBefore - first) * 24 / plan.everyHours - 1e-9);
        if (steps > static_cast<double>(index)) index = steps > 2e9 ? 2000000000LL : static_cast<long long>(steps);
    }
    // Walks forward one index at a time and stops at the first run not before notBefore, or at 0
    // when the rule runs out.
    for (time = RunTimeOf(plan, index); time > 0 && time < notBefore; time = RunTimeOf(plan, ++index)) {
    }
    return index;
}

long long FirstRunOfJob(const Variant& params, double now, double& time) {
    PeriodPlan plan = ReadPeriodPlan(params);
    // A run due within the minute the job is sent is not a run gone by: the form stamps an
    // hourly job with the moment OK was pressed, a little before it arrives.
    constexpr double kJustNow = 1.0 / 1440;
    // kJustNow is one minute in days.
    long long index = FirstRunFrom(plan, 0, now - kJustNow, time);
    if (time <= 0) Bad("the schedule rule " + plan.rule.Describe() + " gives no run from " + DateTimeText(now));
    if (!WithinRange(plan, time, 0))
        Bad("the cycle range ends before the first run on " + DateTimeText(time).substr(0, 10));
    // Called only so a malformed dynamic-field list is rejected when the job is sent; the result
    // is dropped.
    RunParameters(params, time);
    return index;
}

Variant RunParameters(const Variant& params, double runTime) {
    std::string runDate = YmdOf(runTime);
    Variant env = params[0];
    // A lower-case report kind marks a periodic job, so upper-casing it makes each run an ordinary
    // job.
    if (const Variant* kind = Element(env, 9); kind && kind->IsText()) {
        std::string upper = DataText(*kind);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        env[9] = Variant(upper);
    }
    if (env.HighBound() < 11) env.Redim(11);
    // Each run becomes a timed job, mode 2, due at its own run time.
    env[10] = Variant(kAtTime);
    env[11] = Variant::FromDate(runTime);

    Variant set = Variant::Array(1, 3);
    set[1] = params[2];
    set[2] = params[3];
    set[3] = params[4];
    // Option values, package and field list go in counted from 1; the rebased result becomes the
    // run's third element.
    Variant values = vel::RebaseRelativeDates(set, runDate);
    if (!values.IsArray())
        throw vel::Exception("The dynamic fields cannot be moved to the run date " + runDate +
                             " (a record is malformed or names no condition)");
    return Variant::Of({env, params[1], values});
}

std::string DescribePlan(const PeriodPlan& plan) {
    std::string words;
    // A missing or non-numeric rule parameter raises here, and the catch below falls back to the
    // rule's own description.
    auto n = [&](int i) { return plan.rule[1][i].ToInt(); };
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", plan.hour, plan.minute);
    try {
        switch (plan.kind) {
            case 0: words = Every(plan.rule[1].ToInt(), "day"); break;
            case 1: words = Every(n(0), "week") + " on " + kWeekdays[n(1)]; break;
            case 2:
                words = Every(n(1), "month") +
                        (n(0) == 0 ? " on day " + std::to_string(n(2))
                                   : std::string(" on the ") + kOrdinals[n(2)] + " " + kWeekdays[n(3)]);
                break;
            default: {
                char hours[32];
                std::snprintf(hours, sizeof hours, "%g", plan.everyHours);
                words = std::string("every ") + hours + " hour" + (plan.everyHours == 1 ? "" : "s");
            }
        }
    } catch (const std::exception&) {
        words = "rule " + plan.rule.Describe();
    }
    // Hourly plans show their first run to the minute, the first 16 characters of the date-time
    // text.
    words += plan.kind == 3 ? ", from " + DateTimeText(plan.firstHourly).substr(0, 16)
                            : std::string(" at ") + time + ", from " + Dashed(plan.start);
    if (plan.range == CycleRange::Times)
        words += ", " + std::to_string(plan.times) + (plan.times == 1 ? " run" : " runs");
    else if (plan.range == CycleRange::EndDate)
        words += " until " + Dashed(plan.end);
    else
        words += ", no end";
    return words;
}

}  // namespace velserver
