#pragma once
// A periodic job's schedule as its parameter set carries it: [3] the period package
// ["Y", "hh:mm", rule [kind, parameters], range [start, 0] | [start, 1, N] | [start, 2, end]]
// and [4] the dynamic-field list [n, record 1, ..., record n] (relative-date records with the
// condition's position appended). Run dates come from the forms' own rule engine
// (FirstScheduleDate and ScheduleRunDate), so the server runs a job on exactly the dates
// the form and `velctl date first-run` show.
#include <string>

#include "platform/variant/variant.h"

namespace velserver {

enum class CycleRange { NoEnd = 0, Times = 1, EndDate = 2 };

struct PeriodPlan {
    int hour = 0;
    int minute = 0;
    vel::Variant rule;        // [kind, parameters]
    int kind = 0;             // 0 days, 1 weeks, 2 months, 3 hours
    double everyHours = 0;    // kind 3
    double firstHourly = 0;   // kind 3: the first run, a date value
    std::string start;        // yyyymmdd
    CycleRange range = CycleRange::NoEnd;
    int times = 0;            // CycleRange::Times
    std::string end;          // CycleRange::EndDate, yyyymmdd, the last day a run may fall on
};

// Reads elements 3 and 4 of a parameter set; raises vel::Exception saying what is wrong.
PeriodPlan ReadPeriodPlan(const vel::Variant& params);

// The date-time (a date value) of run `index` (0 = first) by the rule alone, ignoring the
// range; 0 when the rule gives no such run.
double RunTimeOf(const PeriodPlan& plan, long long index);
// Whether a run at that time, being run number `runsBefore` + 1, lies within the range.
bool WithinRange(const PeriodPlan& plan, double runTime, int runsBefore);
// The first occurrence from `index` on whose time is not before `notBefore`; its time in
// `time` (0 when the rule has no more).
long long FirstRunFrom(const PeriodPlan& plan, long long index, double notBefore, double& time);

// Where a job sent at `now` starts: its first occurrence not before now, so that a start
// date already past makes no runs for days gone by; the occurrence's index, its time in
// `time`. Raises, saying why, when the package cannot be read, when the rule gives no run
// from now on, when the range ends before that run, or when the dynamic fields cannot be
// moved to its date: a job that would never run properly is refused when it is sent.
long long FirstRunOfJob(const vel::Variant& params, double now, double& time);

// The parameter set one run executes: the environment with the report kind in upper case,
// generation "at a given time" and the run's time, the option texts, and the values with
// every dynamic field rebased to the run's date. Raises when a field cannot be rebased.
vel::Variant RunParameters(const vel::Variant& params, double runTime);

// "every 2 weeks on Monday at 08:00, from 2026-12-02 until 2027-01-31" and the like.
std::string DescribePlan(const PeriodPlan& plan);

}  // namespace velserver
