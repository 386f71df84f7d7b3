// A periodic job's package as the server reads it: what it refuses, its run times (hourly
// ones too), its rule in words, and the parameter set one run executes.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/codepage.h"
#include "runtime/libstrs.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"
#include "suite/server/periodic_schedule.h"

using vel::Variant;
using namespace velserver;

namespace {

// Wraps a UTF-8 literal as a wide-string Variant, the form the package's texts and values take.
Variant W(const char* utf8) { return Variant(vel::Utf8ToWide(utf8)); }

// [E, T, V, package, dynamic fields] around the given package; condition 1 a year-month,
// condition 2 a date range.
Variant Params(Variant package, Variant list = Variant::Of({0})) {
    // E runs from 1 to 13 and only settings 1, 9 and 10 are filled; setting 9 is the kind letter
    // in lower case, which a run is expected to hand on as "R".
    Variant e = Variant::Array(1, 13);
    e[1] = W("QMLK07");
    e[9] = W("r");
    e[10] = Variant(2);
    // T and V start with an empty element so that conditions count from 1; condition 2's value is
    // a marker element followed by the from and to dates.
    Variant t = Variant::Of({Variant(), Variant::Of({W("年月"), W("ed01")}), Variant::Of({W("日期"), W("sp02")})});
    Variant v = Variant::Of({Variant(), W("202401"), Variant::Of({W("\x04"), W("20240101"), W("20240131")})});
    return Variant::Of({e, t, v, package, list});
}

// The package order is flag, time of day, rule, range; a flag other than "Y" is refused.
Variant Package(Variant rule, Variant range, const char* time = "08:30") {
    return Variant::Of({W("Y"), W(time), rule, range});
}

// Rule kind 0 with interval "1": a run every day.
const Variant kDaily = Variant::Of({0, W("1")});

TEST(PeriodPlan, RefusesAPackageItCannotRun) {
    const Variant noEnd = Variant::Of({W("20240508"), 0});
    struct {
        const char* why;
        Variant params;
    } cases[] = {
        {"no package", Variant::Of({Variant::Array(1, 13), Variant(), Variant()})},
        {"flag not Y", Params(Variant::Of({W("N"), W("08:30"), kDaily, noEnd}))},
        {"time 24:00", Params(Package(kDaily, noEnd, "24:00"))},
        {"unknown kind", Params(Package(Variant::Of({4, 1}), noEnd))},
        {"every 0 days", Params(Package(Variant::Of({0, W("0")}), noEnd))},
        {"weekday 7", Params(Package(Variant::Of({1, Variant::Of({1, 7})}), noEnd))},
        {"day 0 of the month", Params(Package(Variant::Of({2, Variant::Of({0, 1, 0})}), noEnd))},
        {"every 30 seconds", Params(Package(Variant::Of({3, 1.0 / 120}), noEnd))},
        {"start not a date", Params(Package(kDaily, Variant::Of({W("20240230"), 0})))},
        {"0 runs", Params(Package(kDaily, Variant::Of({W("20240508"), 1, W("0")})))},
        {"end not a date", Params(Package(kDaily, Variant::Of({W("20240508"), 2, W("")})))},
        {"records fewer than counted", Params(Package(kDaily, noEnd), Variant::Of({2, W("x")}))},
    };
    // Every case must throw; `why` names the case that did not.
    for (const auto& c : cases) EXPECT_THROW(ReadPeriodPlan(c.params), vel::Exception) << c.why;
}

TEST(PeriodPlan, RunTimesRangeAndWords) {
    PeriodPlan weekly = ReadPeriodPlan(
        Params(Package(Variant::Of({1, Variant::Of({W("2"), 5})}), Variant::Of({W("20240508"), 2, W("20240614")}))));
    // With N = 2 the first run lies in the week after the start's (the forms' rule).
    EXPECT_EQ(DateTimeText(RunTimeOf(weekly, 0)), "2024-05-17 08:30:00");
    // Every 2 weeks from the first run on 2024-05-17 gives 05-31 and then 06-14, the end date
    // itself, so run 2 is still in range and run 3 (06-28) is not.
    EXPECT_EQ(DateTimeText(RunTimeOf(weekly, 2)), "2024-06-14 08:30:00");
    EXPECT_TRUE(WithinRange(weekly, RunTimeOf(weekly, 2), 2)) << "the end date is the last day a run may fall on";
    EXPECT_FALSE(WithinRange(weekly, RunTimeOf(weekly, 3), 3));
    EXPECT_EQ(DescribePlan(weekly), "every 2 weeks on Friday at 08:30, from 2024-05-08 until 2024-06-14");

    // Range kind 1 counts runs, and WithinRange's last argument is how many have been made: one of
    // two made still allows a run, two of two do not, whatever the time.
    PeriodPlan hourly = ReadPeriodPlan(Params(Package(Variant::Of({3, 1.5}), Variant::Of({W("20240508"), 1, W("2")}))));
    EXPECT_EQ(DateTimeText(RunTimeOf(hourly, 0)), "2024-05-08 08:30:00");
    // Run 11 is 08:30 plus 11 × 1.5 = 16.5 hours, which is 01:00 the next day.
    EXPECT_EQ(DateTimeText(RunTimeOf(hourly, 11)), "2024-05-09 01:00:00");
    EXPECT_TRUE(WithinRange(hourly, RunTimeOf(hourly, 5), 1));
    EXPECT_FALSE(WithinRange(hourly, RunTimeOf(hourly, 6), 2)) << "two runs made of two";
    EXPECT_EQ(DescribePlan(hourly), "every 1.5 hours, from 2024-05-08 08:30, 2 runs");

    // The form sends an hourly job with the time it was sent as setting 11: the runs count
    // from then, unless the start date is still to come.
    Variant sent = Params(Package(Variant::Of({3, 1.5}), Variant::Of({W("20240508"), 0})));
    // Setting 11 is written on E, and E is put back into the parameters before they are read
    // again.
    Variant e = sent[0];
    e[11] = Variant::FromDate(vel::YmdToDate("20240509") + 10.25 / 24);
    sent[0] = e;
    PeriodPlan late = ReadPeriodPlan(sent);
    // Sent at 10.25/24 of a day past 2024-05-09, that is 10:15, after the start date, so the runs
    // count from 10:15 and the next falls 1.5 hours later at 11:45.
    EXPECT_EQ(DateTimeText(RunTimeOf(late, 0)), "2024-05-09 10:15:00");
    EXPECT_EQ(DateTimeText(RunTimeOf(late, 1)), "2024-05-09 11:45:00");
    EXPECT_EQ(DescribePlan(late), "every 1.5 hours, from 2024-05-09 10:15, no end");
    // Sent before the start date, the first run falls on the start date at the package's 08:30.
    e[11] = Variant::FromDate(vel::YmdToDate("20240501") + 10.25 / 24);
    sent[0] = e;
    EXPECT_EQ(DateTimeText(RunTimeOf(ReadPeriodPlan(sent), 0)), "2024-05-08 08:30:00");

    PeriodPlan monthly =
        ReadPeriodPlan(Params(Package(Variant::Of({2, Variant::Of({1, 1, 4, 0})}), Variant::Of({W("20240508"), 0}))));
    EXPECT_EQ(DescribePlan(monthly), "every month on the last Sunday at 08:30, from 2024-05-08, no end");
}

TEST(PeriodPlan, ARunMovesTheDynamicFieldsToItsDate) {
    // ed01: the run's month; sp02: from the first of the run's month to the day before the run.
    Variant list = Variant::Of({2, W("1\x03" "ed01\x03Y\x03" "0\x03" "1\x03" "0\x03" "0\x03M\x03" "1"),
                                W("0\x03sp02\x03Y\x03" "0\x03" "1\x03" "1\x03" "0\x03"
                                  "Y\x03" "0\x03" "0\x03" "0\x03-1\x03" "D\x03" "2")});
    // The record count 2 leads the list, and each record's last field names the condition it
    // moves.
    Variant params = Params(Package(kDaily, Variant::Of({W("20240508"), 0})), list);
    // Noon on 2024-06-12: ed01 becomes 202406 and sp02 runs from 20240601 to 20240611, the day
    // before the run.
    double runAt = vel::YmdToDate("20240612") + 0.5;
    Variant run = RunParameters(params, runAt);
    // A high bound of 2 leaves only E, T and V, with no package or dynamic fields.
    ASSERT_EQ(run.HighBound(), 2) << "a run is an ordinary job";
    EXPECT_EQ(DataText(run[0][9]), "R");
    EXPECT_EQ(run[0][10].ToInt(), 2);
    EXPECT_EQ(run[0][11].ToDate(), runAt);
    EXPECT_EQ(DataText(run[2][1]), "202406");
    EXPECT_EQ(DataText(run[2][2][1]), "20240601");
    EXPECT_EQ(DataText(run[2][2][2]), "20240611");
    EXPECT_EQ(DataText(params[2][1]), "202401") << "the job's own values stay";

    // The record's last field names condition 9, but Params has only conditions 1 and 2.
    Variant stray = Variant::Of({1, W("1\x03" "ed01\x03Y\x03" "0\x03" "1\x03" "0\x03" "0\x03M\x03" "9")});
    EXPECT_THROW(RunParameters(Params(Package(kDaily, Variant::Of({W("20240508"), 0})), stray), runAt), vel::Exception)
        << "a record naming no condition";
}

}  // namespace
