/*
 * Reads the job parameter set and converts between calendar dates and the day-number values the
 * clients use. Element is the bounds-checked way into the one-dimensional arrays. The Setting
 * helpers build on it to turn a missing or wrongly typed environment setting into an exception
 * naming its index. ReadEnvironment uses them to fill a JobEnvironment strictly, while ScheduleOf
 * reads the same encoded set leniently and never throws. JobLimit lets a running job stop itself
 * on request or after a time limit whenever it calls Check.
 */
#include "suite/server/job_params.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/net/wire.h"
#include "suite/server/data_text.h"
#include "suite/server/test_clock.h"

namespace velserver {

namespace {

// Days from 30 Dec 1899 to 1 Jan 1970.
constexpr double kUnixEpochDays = 25569.0;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool HasLower(const std::string& s) {
    for (char c : s)
        if (std::islower(static_cast<unsigned char>(c))) return true;
    return false;
}

const vel::Variant& Setting(const vel::Variant& env, int index, const char* what) {
    const vel::Variant* v = Element(env, index);
    // A missing element, an index out of range, Empty and Null all count as absent and raise the
    // same error.
    if (!v || v->IsEmpty() || v->IsNull())
        throw vel::Exception("Environment setting " + std::to_string(index) + " (" + what + ") is missing");
    return *v;
}

std::string SettingText(const vel::Variant& env, int index, const char* what) {
    const vel::Variant& v = Setting(env, index, what);
    try {
        return DataText(v);
    } catch (const std::exception&) {
        throw vel::Exception("Environment setting " + std::to_string(index) + " (" + what + ") is not a text");
    }
}

int SettingInt(const vel::Variant& env, int index, const char* what) {
    const vel::Variant& v = Setting(env, index, what);
    try {
        // Arrays are refused outright rather than left to ToInt, so every failure gives the one
        // "is not a number" message.
        if (v.IsArray()) throw vel::Exception("array");
        return v.ToInt();
    } catch (const std::exception&) {
        throw vel::Exception("Environment setting " + std::to_string(index) + " (" + what + ") is not a number");
    }
}

}  // namespace

double NowDateValue() {
    // A positive test clock value replaces the real time, so tests can fix the current moment.
    if (double test = TestClockNow(); test > 0) return test;
    using namespace std::chrono;
    std::time_t t = system_clock::to_time_t(system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    return DateValueOf(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday), local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

double DateValueOf(int year, unsigned month, unsigned day, int secondsOfDay) {
    using namespace std::chrono;
    sys_days days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    // The result is a day number plus the fraction of the day: the Unix epoch at noon gives 0 +
    // 25569 + 0.5 = 25569.5.
    return static_cast<double>(days.time_since_epoch().count()) + kUnixEpochDays + secondsOfDay / 86400.0;
}

bool SplitDateValue(double value, int& year, unsigned& month, unsigned& day, int& secondsOfDay) {
    // The calendar the clients use ends with 9999; anything else is no date.
    if (!std::isfinite(value) || value <= 0 || value > 2958466) return false;
    double whole = std::floor(value);
    // Rounding to whole seconds can reach 86400 for a value just below the next day, such as
    // 25569.999999999. The carry below turns that into day 25570 at 00:00:00.
    long long seconds = std::llround((value - whole) * 86400.0);
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    using namespace std::chrono;
    year_month_day ymd{sys_days{days{static_cast<long long>(whole - kUnixEpochDays)}}};
    year = static_cast<int>(ymd.year());
    month = static_cast<unsigned>(ymd.month());
    day = static_cast<unsigned>(ymd.day());
    secondsOfDay = static_cast<int>(seconds);
    return true;
}

std::string DateTimeText(double value) {
    int y, s;
    unsigned m, d;
    if (!SplitDateValue(value, y, m, d, s)) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, s / 3600, s / 60 % 60, s % 60);
    return buf;
}

double YmdToDateValue(const std::string& ymd) {
    // Answers 0, which SplitDateValue reads as no date, for anything but eight digits, for an
    // impossible calendar date such as month 13, and for a year before 1753.
    if (ymd.size() != 8 || ymd.find_first_not_of("0123456789") != std::string::npos) return 0;
    int y = std::stoi(ymd.substr(0, 4));
    unsigned m = static_cast<unsigned>(std::stoi(ymd.substr(4, 2)));
    unsigned d = static_cast<unsigned>(std::stoi(ymd.substr(6, 2)));
    std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!date.ok() || y < 1753) return 0;
    return DateValueOf(y, m, d);
}

JobLimit::JobLimit(const std::atomic<bool>& stop, double seconds) : stop_(&stop), seconds_(seconds) {
    // Only a positive limit sets a deadline here; otherwise deadline_ keeps its declared value.
    if (seconds > 0)
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

void JobLimit::Check() const {
    // The stop request is tested before the deadline, so a stopped job reports kInterruptedError
    // even after its time is up.
    if (stop_ && *stop_) throw vel::Exception(kInterruptedError);
    if (std::chrono::steady_clock::now() >= deadline_) {
        char text[160];
        std::snprintf(text, sizeof text, "The job ran longer than its limit of %g seconds and was stopped", seconds_);
        throw vel::Exception(text);
    }
}

const vel::Variant* Element(const vel::Variant& array, int64_t index) {
    if (!array.IsArray() || array.DimCount() != 1) return nullptr;
    // Bounds are inclusive at both ends and checked against the array's own LowBound, which need
    // not be 0.
    if (index < array.LowBound() || index > array.HighBound()) return nullptr;
    return &array[index];
}

JobEnvironment ReadEnvironment(const vel::Variant& params) {
    const vel::Variant* env = Element(params, 0);
    if (!env || !env->IsArray() || env->DimCount() != 1)
        throw vel::Exception("The parameter set has no environment settings (element 0)");
    JobEnvironment e;
    e.program = Upper(SettingText(*env, 1, "program"));
    e.company = SettingText(*env, 4, "company");
    e.user = SettingText(*env, 5, "user");
    // Settings 6 and 9 are optional: absent or Empty keeps the default, while a present value that
    // is not a text still throws.
    if (const vel::Variant* db = Element(*env, 6); db && !db->IsEmpty()) e.companyDb = SettingText(*env, 6, "company database");
    if (const vel::Variant* kind = Element(*env, 9); kind && !kind->IsEmpty()) e.reportKind = SettingText(*env, 9, "report kind");
    // The job is periodic when the report kind has a lowercase letter or the parameter set reaches
    // index 4.
    e.periodic = HasLower(e.reportKind) || params.HighBound() >= 4;
    e.mode = SettingInt(*env, 10, "generation mode");
    if (e.mode < kQueue || e.mode > kAtTime)
        throw vel::Exception("Environment setting 10 (generation mode) is " + std::to_string(e.mode) +
                             ", not 0 (queue), 1 (real time) or 2 (at a given time)");
    if (e.mode == kAtTime) {
        const vel::Variant& start = Setting(*env, 11, "start time");
        double when = 0;
        // A conversion failure leaves when at 0, which SplitDateValue rejects, so every unusable
        // start time ends in the one error below.
        try {
            if (!start.IsArray()) when = start.ToDate();
        } catch (const std::exception&) {
        }
        int y, s;
        unsigned m, d;
        if (!SplitDateValue(when, y, m, d, s))
            throw vel::Exception("Environment setting 11 (start time) is not a date and time");
        e.runAt = when;
    }
    if (const vel::Variant* flags = Element(*env, 13); flags && !flags->IsEmpty())
        e.outputFlags = SettingInt(*env, 13, "output flags");
    return e;
}

JobSchedule ScheduleOf(const std::string& encodedParams, double submitted) {
    JobSchedule s;
    // Starts from the submission time so that every early return still yields a usable schedule.
    s.runAt = submitted;
    vel::Variant params;
    try {
        params = vel::net::DecodeVariant(encodedParams);
    } catch (const std::exception&) {
        return s;
    }
    const vel::Variant* env = Element(params, 0);
    if (!env) return s;
    auto text = [&](int index) {
        try {
            const vel::Variant* v = Element(*env, index);
            return v ? DataText(*v) : std::string();
        } catch (const std::exception&) {
            return std::string();
        }
    };
    s.user = text(5);
    s.program = Upper(text(1));
    // Worked out from the raw texts, so user, program and periodic are filled even when
    // ReadEnvironment throws below. In that case mode and runAt stay as they were set.
    s.periodic = params.HighBound() >= 4 || HasLower(text(9));
    try {
        JobEnvironment e = ReadEnvironment(params);
        s.mode = e.mode;
        // A periodic job is refused by its run; let that happen at once rather than at its first date.
        if (e.mode == kAtTime && !e.periodic) s.runAt = e.runAt;
    } catch (const std::exception&) {
    }
    return s;
}

}  // namespace velserver
