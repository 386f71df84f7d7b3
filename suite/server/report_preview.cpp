// The report of a run that is not queued: a program's viewer on the client hands over the
// condition values of its form and gets the same outputs a job with those values would have.
//
//   PreviewReport([job reference, program, company, user, company db, report kind, output flags],
//                 condition values) -> [[format, text], ...]
//
// The values are the form's option values as packed (counted from 1): the program's own
// conditions first, the report form's sign-off, footer, date type and print date last. The
// job reference only labels the outputs; nothing is stored.
#include "platform/net/wire.h"
#include "suite/server/cost_difference_report.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"
#include "suite/server/job_runner.h"
#include "suite/server/report_counter.h"

namespace velserver {

using vel::Variant;

namespace {

// As much as a Request parameter set may hold.
constexpr size_t kMaxValuesBytes = 1u << 20;
constexpr size_t kMaxLabelBytes = 200;

enum RunField { kRunReference, kRunProgram, kRunCompany, kRunUser, kRunDb, kRunKind, kRunFlags, kRunFieldCount };

// The option texts the form would have sent with these values: component names by position,
// with the captions the form is authored with.
Variant OptionTexts(const Variant& values) {
    static const char* const own[][2] = {
        {"选择年月", "ed01"}, {"选择品号", "sp02"}, {"选择仓库", "sp03"}, {"仅打印有差异者", "chk04"}};
    static const char* const framework[][2] = {
        {"签核", "grpSignIn"}, {"页脚", "grpNote"}, {"日期类型", "cboDateType"}, {"制表日期", "edPrintDate"}};
    const int64_t low = values.LowBound(), high = values.HighBound();
    Variant texts = Variant::Array(static_cast<int>(low), static_cast<int>(high));
    auto name = [&](int64_t index, const char* const pair[2]) {
        texts[index] = Variant::Of({Variant(vel::Utf8ToWide(pair[0])), Variant(pair[1])});
    };
    for (int64_t k = 0; k < 4 && low + k <= high; ++k) name(low + k, own[k]);
    // A report form adds its four after any settings of its own kind (a font report's three).
    if (high - low + 1 >= 8)
        for (int64_t k = 0; k < 4; ++k) name(high - 3 + k, framework[k]);
    for (int64_t i = low; i <= high; ++i)
        if (texts[i].IsEmpty()) texts[i] = Variant::Of({Variant(""), Variant("")});
    return texts;
}

std::string Label(const Variant& v, const char* what) {
    std::string text = v.IsEmpty() || v.IsNull() ? "" : DataText(v);
    if (text.size() > kMaxLabelBytes)
        throw vel::Exception(std::string("PreviewReport: the ") + what + " is longer than " +
                             std::to_string(kMaxLabelBytes) + " bytes");
    return text;
}

}  // namespace

void ReportCounter::AddReportPreviewMethods() {
    AddMethod("PreviewReport", [this](std::vector<Variant>& args) {
        if (args.size() < 2) throw vel::Exception("PreviewReport expects 2 arguments");
        const Variant& run = args[0];
        if (!run.IsArray() || run.DimCount() != 1 || run.ArrayData().items.size() != kRunFieldCount)
            throw vel::Exception("PreviewReport expects [job reference, program, company, user, company db, "
                                 "report kind, output flags] and the condition values");
        auto field = [&](int f) -> const Variant& { return run[run.LowBound() + f]; };
        const Variant& values = args[1];
        if (!values.IsArray() || values.DimCount() != 1 || values.HighBound() < values.LowBound())
            throw vel::Exception("PreviewReport expects the condition values as an array");
        std::string user = Label(field(kRunUser), "user");
        RequireOwn(user);
        size_t size = vel::net::EncodeVariant(values).size();
        if (size > kMaxValuesBytes)
            throw vel::Exception("The condition values are too large: " + std::to_string(size) + " bytes, at most " +
                                 std::to_string(kMaxValuesBytes));
        int flags = 0;
        try {
            flags = field(kRunFlags).IsEmpty() ? kOutputReport : field(kRunFlags).ToInt();
        } catch (const std::exception&) {
            throw vel::Exception("PreviewReport: the output flags are not a number");
        }
        std::string kind = Label(field(kRunKind), "report kind");
        for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        // The parameter set of a job with these values, run at once and not stored.
        Variant env = Variant::Array(1, 14);
        env[1] = Variant(Label(field(kRunProgram), "program"));
        env[4] = Variant(Label(field(kRunCompany), "company"));
        env[5] = Variant(user);
        env[6] = Variant(Label(field(kRunDb), "company database"));
        env[9] = Variant(kind);
        env[10] = Variant(static_cast<int>(kRealTime));
        env[13] = Variant(flags & (kOutputReport | kOutputHtml));
        Variant params = Variant::Of({env, OptionTexts(values), values});
        JobEnvironment e = ReadEnvironment(params);
        if (e.program != kCostDifferenceProgram)
            throw vel::Exception("This server has no report program " + DataToUtf8(e.program));
        static const std::atomic<bool> neverStop{false};
        JobLimit limit(runStop_ ? *runStop_ : neverStop, runSeconds_);
        std::string reference = DataToUtf8(Label(field(kRunReference), "job reference"));
        auto outputs = RunCostDifferenceReport(*store_, params, e, reference, NowDateValue(), limit).outputs;
        Variant answer = Variant::Array(0, static_cast<int>(outputs.size()) - 1);
        for (size_t i = 0; i < outputs.size(); ++i)
            answer[static_cast<int>(i)] =
                Variant::Of({Variant(outputs[i].first), Variant(vel::Utf8ToWide(outputs[i].second))});
        return answer;
    });
}

}  // namespace velserver
