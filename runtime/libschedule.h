#pragma once
// The run dates of a schedule rule after its first. A periodic job's later runs follow the
// same rule as the first run the form shows, so they are derived from FirstScheduleDate:
// every N days or N weeks from the first run, and for the monthly kinds the rule applied
// again to the month N, 2N, ... months after the first run's month.
#include <string>

#include "platform/variant/variant.h"

namespace vel {

// The date ("yyyymmdd") of run `index` (0 = the first run) of the rule from the start date.
// Empty for the hourly kind, for rules FirstScheduleDate refuses and past the calendar's end.
std::string ScheduleRunDate(const std::string& start, const Variant& rule, int index);

}  // namespace vel
