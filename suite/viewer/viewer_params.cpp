/*
 * Turns the condition form's variant array into a ViewerRun. The element count chooses between the
 * 12-element and the 7-element layout. Small readers check each element by position, counted from
 * the array's own low bound, and raise vel::Exception naming the parameter's index and label.
 * ShowsAtOnce and WantsHtml then derive behaviour from the report kind and flags read here.
 */
#include "suite/viewer/viewer_params.h"

#include <cmath>

#include "platform/text/codepage.h"

namespace velviewer {

namespace {

// Counted in bytes of the data code page, after any wide text has been converted.
constexpr size_t kMaxTextBytes = 200;

// Builds texts such as "Viewer parameter 3 (user) is empty".
[[noreturn]] void Wrong(int index, const char* what, const std::string& why) {
    throw vel::Exception("Viewer parameter " + std::to_string(index) + " (" + what + ") " + why);
}

// Texts come as the form sends them, bytes in the data code page; a wide text is taken too.
std::string Text(const vel::Variant& a, int index, const char* what, bool required = false) {
    // The index is relative to the low bound, so an array from 1 works the same as one from 0.
    const vel::Variant& v = a[a.LowBound() + index];
    std::string text;
    if (v.Type() == vel::VarType::String) text = v.Bytes();
    else if (v.Type() == vel::VarType::OleStr) text = vel::WideToCodePage(v.Wide(), vel::kCodePageGB);
    else if (!v.IsEmpty() && !v.IsNull()) Wrong(index, what, "is a " + vel::VarTypeName(v.Type()) + ", not a text");
    if (text.size() > kMaxTextBytes) Wrong(index, what, "is longer than " + std::to_string(kMaxTextBytes) + " bytes");
    if (text.find('\0') != std::string::npos) Wrong(index, what, "holds a NUL character");
    // A required text of only spaces, such as "   ", counts as empty; empty and null variants give
    // "" and fail only here.
    if (required && text.find_first_not_of(' ') == std::string::npos) Wrong(index, what, "is empty");
    return text;
}

int Integer(const vel::Variant& a, int index, const char* what) {
    const vel::Variant& v = a[a.LowBound() + index];
    if (v.IsEmpty()) return 0;
    if (v.IsNumeric() || v.Type() == vel::VarType::Boolean) {
        double d = v.ToDouble();
        // Only whole finite values within int range pass: 3.0 gives 3, while 2.5 and 3e9 are
        // refused.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 2147483647.0) return static_cast<int>(d);
    }
    Wrong(index, what, "is not an integer");
}

vel::Variant Values(const vel::Variant& a, int index) {
    const vel::Variant& v = a[a.LowBound() + index];
    // The list must be one-dimensional and hold at least one value; it is returned as given.
    if (!v.IsArray() || v.DimCount() != 1 || v.HighBound() < v.LowBound())
        Wrong(index, "condition values", "is not a list of values");
    return v;
}

std::string Upper(std::string s) {
    // Byte-wise upper-casing, so "cr" becomes "CR" and bytes above 0x7F are left to toupper in the
    // current locale.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ViewerRun ReadViewerRun(const vel::Variant& params) {
    if (!params.IsArray() || params.DimCount() != 1)
        throw vel::Exception("The viewer's parameters are not a list (a " + vel::VarTypeName(params.Type()) + ")");
    // Counted from the bounds, so an array from 1 to 12 is also the 12-element layout.
    const int64_t count = params.HighBound() - params.LowBound() + 1;
    ViewerRun run;
    if (count == 12) {
        run.jobReference = Text(params, 0, "job reference");
        run.extension = Text(params, 1, "extension text");
        run.company = Text(params, 2, "company", true);
        run.user = Text(params, 3, "user", true);
        run.companyDb = Text(params, 4, "company database");
        run.values = Values(params, 5);
        // Read only to check its type; the value is dropped.
        Integer(params, 6, "run number");
        run.reportKind = Upper(Text(params, 7, "report kind", true));
        run.reportKey = Text(params, 8, "report key");
        run.outputFlags = Integer(params, 9, "output flags");
        run.queryFlag = Integer(params, 10, "query flag");
        run.uiCodePage = Text(params, 11, "code page");
    } else if (count == 7) {
        run.jobReference = Text(params, 0, "job reference");
        run.company = Text(params, 1, "company", true);
        run.user = Text(params, 2, "user", true);
        run.values = Values(params, 3);
        run.companyDb = Text(params, 4, "company database");
        run.reportKey = Text(params, 5, "report key");
        run.outputFlags = Integer(params, 6, "output flags");
        // The short layout has no kind or query flag: it is kind "B", and queryFlag stays 0, so
        // ShowsAtOnce is false.
        run.reportKind = "B";
    } else {
        throw vel::Exception("The viewer expects 12 parameters (7 for report kind B), not " + std::to_string(count));
    }
    return run;
}

// A "CR" run is never opened here even with query flag 1.
bool ShowsAtOnce(const ViewerRun& run) { return run.queryFlag == 1 && run.reportKind != "CR"; }

// A web run's page is html, whatever the form asked.
bool WantsHtml(const ViewerRun& run) { return (run.outputFlags & 2) != 0 || run.reportKind == "CR"; }

}  // namespace velviewer
