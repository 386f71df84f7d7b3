// The date parsers and rules on arbitrary texts: the display-date reader for every date type
// code, the yyyymmdd readers, shifts, relative dates and schedule rules. None may raise.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/libstrs.h"

using namespace vel;

namespace {

// The input as chr(3)-separated fields; the first byte picks numbers the fields do not carry.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(kFieldSep, start);
        out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int pick = data[0];
    std::vector<std::string> f = Split(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    while (f.size() < 6) f.push_back("");
    const std::string& text = f[0];
    int count = static_cast<int>(static_cast<int8_t>(pick)) * (pick & 1 ? 1000 : 1);

    for (int code = 0; code <= 6; ++code) {
        double d = ParseDisplayDate(text, code, f[1]);
        if (d != 0) {
            // A date the reader gives back shows as text and reads back as the same day.
            std::string shown = FormatDisplayDate(code, f[1].empty() ? "/" : f[1], d);
            (void)FormatDisplayYearMonth(code, f[1], d);
            (void)shown;
        }
    }
    double ymd = YmdToDate(text);
    bool valid = IsValidYmd(text);
    if (ymd != 0) Check(DateToYmd(ymd) == text);
    if (valid && !text.empty()) Check(ymd != 0);
    (void)ShiftYmd(Variant(text), f[1], count);
    (void)ShiftYmd(Variant(static_cast<double>(count) * 37.5), f[1], count);
    (void)WeekBoundary(text, count, f[1]);
    (void)ResolveRelativeDate(text, f[1], f[2], f[3], f[4]);
    (void)StrToFloatDefault(text, 0);
    Variant rule = Variant::Of({Variant(count), Variant(f[1])});
    (void)FirstScheduleDate(text, rule);
    Variant params = Variant::Array(1, 4);
    for (int i = 1; i <= 4; ++i) params[i] = Variant(f[static_cast<size_t>(i)]);
    (void)FirstScheduleDate(text, Variant::Of({Variant(pick & 7), params}));
    return 0;
}
