#include "runtime/libschedule.h"

#include "runtime/libstrs.h"

namespace vel {

namespace {

// About 10,000 years in days: steps beyond it cannot land in the calendar.
constexpr long long kMaxDaySteps = 3653000;

std::string ShiftDays(const std::string& date, long long days) {
    if (days > kMaxDaySteps) return "";
    return ShiftYmd(Variant(date), "D", static_cast<int>(days));
}

}  // namespace

std::string ScheduleRunDate(const std::string& start, const Variant& rule, int index) {
    if (index < 0) return "";
    std::string first = FirstScheduleDate(start, rule);
    if (first.empty() || index == 0) return first;
    try {
        int kind = rule[0].ToInt();
        // N below 1 would repeat one date for ever.
        long long n = kind == 0 ? rule[1].ToInt() : kind == 1 ? rule[1][0].ToInt() : rule[1][1].ToInt();
        if (n < 1) return "";
        if (kind == 0) return ShiftDays(first, n * index);
        if (kind == 1) return ShiftDays(first, n * 7 * index);
        // Monthly: the month index × N months after the first run's month, and in it the
        // day the rule picks when it starts on that month's first day with N = 1.
        long long months = n * index;
        if (months > 12 * 10000) return "";
        std::string month = ShiftYmd(Variant(first.substr(0, 6) + "01"), "M", static_cast<int>(months));
        if (month.empty()) return "";
        Variant once = rule;
        once[1][1] = Variant(1);
        return FirstScheduleDate(month.substr(0, 6) + "01", once);
    } catch (...) {
        return "";
    }
}

}  // namespace vel
