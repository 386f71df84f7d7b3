/*
 * Resolves the test clock's time. A time fixed in-process by SetTestClock wins; otherwise
 * VEL_SERVER_NOW, or the first line of the file it names after "@", is parsed into a date value,
 * and 0 means there is no test clock.
 */
#include "suite/server/test_clock.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "suite/server/job_params.h"

namespace velserver {

namespace {

// 0 means no fixed time. It is atomic because tests set it while server threads read it.
std::atomic<double> fixedNow{0};

// Trailing newline, CR and spaces are trimmed so a file line still parses. Any length but 8, 12 or
// 14 digits, or a field out of range, gives 0. Example: hour 14 and minute 30 add 52200/86400,
// about 0.604, to the day.
double ParseTime(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if ((text.size() != 8 && text.size() != 12 && text.size() != 14) ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    double day = YmdToDateValue(text.substr(0, 8));
    if (day == 0) return 0;
    int hour = text.size() > 8 ? std::stoi(text.substr(8, 2)) : 0;
    int minute = text.size() > 8 ? std::stoi(text.substr(10, 2)) : 0;
    int second = text.size() > 12 ? std::stoi(text.substr(12, 2)) : 0;
    if (hour > 23 || minute > 59 || second > 59) return 0;
    return day + (hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace

double TestClockNow() {
    if (double fixed = fixedNow.load(); fixed > 0) return fixed;
    const char* setting = std::getenv("VEL_SERVER_NOW");
    // Unset or empty means no test clock.
    if (!setting || !*setting) return 0;
    if (setting[0] != '@') return ParseTime(setting);
    std::ifstream file(setting + 1);
    std::string text;
    std::getline(file, text);
    return ParseTime(text);
}

void SetTestClock(double now) { fixedNow = now; }

}  // namespace velserver
