// The run dates of a schedule rule after the first: each kind repeated from the first run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/libschedule.h"
#include "runtime/libstrs.h"

using vel::Variant;

namespace {

// In each case the rule is a variant list whose first item selects the kind. By the case names
// here, 0 is every N days, 1 is weekly and 2 is monthly. The second item holds that kind's
// settings, and dates are yyyymmdd text.
struct Case {
    const char* name;
    const char* start;
    Variant rule;
    std::vector<std::string> dates;  // runs 0, 1, 2, ...
};

TEST(ScheduleRunDate, RepeatsEachKindFromItsFirstRun) {
    const Case cases[] = {
        {"every 3 days", "20240508", Variant::Of({0, Variant("3")}), {"20240508", "20240511", "20240514"}},
        {"every 2 weeks on Monday, from a Wednesday", "20240508", Variant::Of({1, Variant::Of({2, 1})}),
         {"20240520", "20240603", "20240617"}},
        // Day 31 falls back to the month's last day, and returns to 31 where the month has one.
        {"monthly on day 31", "20240110", Variant::Of({2, Variant::Of({0, 1, 31})}),
         {"20240131", "20240229", "20240331", "20240430"}},
        {"every 2 months on day 15, past this month's", "20240520", Variant::Of({2, Variant::Of({0, 2, 15})}),
         {"20240715", "20240915", "20241115"}},
        {"monthly on the last Friday", "20240501", Variant::Of({2, Variant::Of({1, 1, 4, 5})}),
         {"20240531", "20240628", "20240726"}},
        {"monthly on the first Friday, past this month's", "20240508", Variant::Of({2, Variant::Of({1, 1, 0, 5})}),
         {"20240607", "20240705", "20240802"}},
    };
    for (const Case& c : cases) {
        // Run 0 must equal FirstScheduleDate, and later runs step from that first run, not from
        // the start date. For example, every 2 weeks on Monday from 20240508 first gives 20240520,
        // and adding 14 days gives 20240603.
        EXPECT_EQ(vel::ScheduleRunDate(c.start, c.rule, 0), vel::FirstScheduleDate(c.start, c.rule)) << c.name;
        for (size_t i = 0; i < c.dates.size(); ++i)
            EXPECT_EQ(vel::ScheduleRunDate(c.start, c.rule, static_cast<int>(i)), c.dates[i]) << c.name << " run " << i;
    }
}

// An empty string is the answer for every rule that yields no date: an hourly rule (kind 3), an
// interval of zero days, weekday code 7, a negative run number, and a run that would fall past
// 99991231.
TEST(ScheduleRunDate, GivesNoDateForRulesWithoutDates) {
    EXPECT_EQ(vel::ScheduleRunDate("20240508", Variant::Of({3, 1.5}), 0), "") << "hourly";
    EXPECT_EQ(vel::ScheduleRunDate("20240508", Variant::Of({0, Variant("0")}), 1), "") << "every 0 days";
    EXPECT_EQ(vel::ScheduleRunDate("20240508", Variant::Of({1, Variant::Of({1, 7})}), 1), "") << "weekday 7";
    EXPECT_EQ(vel::ScheduleRunDate("20240508", Variant::Of({0, Variant("1")}), -1), "");
    EXPECT_EQ(vel::ScheduleRunDate("99991230", Variant::Of({0, Variant("1")}), 5), "") << "past the calendar";
}

}  // namespace
