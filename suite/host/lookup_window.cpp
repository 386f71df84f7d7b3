/*
 * Answers a lookup request from the module. It asks the server's LookupData for candidate rows,
 * shows them to HostAnswers::TakePick as a JSON window, and turns the pick into the chosen rows.
 * The request is read by position: table kind 0, variant 1, an argument passed straight to the
 * server 2, the multiple flag 3, typed text 4. When answers->out is set, each step is written
 * there. A pick made only of integers selects candidate rows; any other pick is returned as it
 * stands.
 */
#include "suite/host/lookup_window.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/json.h"

namespace velhost {
namespace {

// Position i of a one-dimensional array, else an empty Variant, so a short or missing request
// reads as empty fields.
vel::Variant Element(const vel::Variant& a, int i) {
    return a.IsArray() && a.DimCount() == 1 && i >= a.LowBound() && i <= a.HighBound() ? a[i] : vel::Variant();
}

// True only for a non-empty one-dimensional array whose every element is Integer, SmallInt or
// Byte; anything else counts as a finished answer.
bool AllIndexes(const vel::Variant& pick) {
    if (!pick.IsArray() || pick.DimCount() != 1 || pick.HighBound() < pick.LowBound()) return false;
    for (int64_t i = pick.LowBound(); i <= pick.HighBound(); ++i) {
        vel::VarType t = pick[i].Type();
        if (t != vel::VarType::Integer && t != vel::VarType::SmallInt && t != vel::VarType::Byte) return false;
    }
    return true;
}

// The window's column headings for the master tables the suite's lookups read; other tables
// show numbered columns.
struct Headings {
    const char* kind;
    std::vector<const char*> columns;
};
const Headings kHeadings[] = {
    {"INVMB", {"品号", "品名", "规格", "库存单位", "类别"}},
    {"CMSMC", {"仓库编号", "仓库名称", "仓库性质"}},
    {"CMSMS", {"编号", "名称", "内容一", "内容二", "内容三"}},
};

// The rows are the server's texts, which are GB whatever the machine or the screen.
std::string RowsJson(const vel::Variant& candidates) {
    return candidates.IsArray() ? vel::ToJson(candidates, vel::kCodePageGB) : std::string("[]");
}

// The window a person sees: the request's table, its columns and the candidate rows.
std::string WindowJson(const std::string& kind, const std::string& variant, bool multiple, const std::string& typedUtf8,
                       const vel::Variant& candidates) {
    // The widest candidate row: rows of 3 and 5 elements give 5, so every shown column gets a
    // heading.
    size_t width = 0;
    if (candidates.IsArray() && candidates.DimCount() == 1)
        for (int64_t i = candidates.LowBound(); i <= candidates.HighBound(); ++i)
            if (candidates[i].IsArray()) width = std::max<size_t>(width, candidates[i].HighBound() - candidates[i].LowBound() + 1);
    std::vector<std::string> columns;
    for (const Headings& h : kHeadings)
        if (kind == h.kind)
            for (const char* c : h.columns) columns.push_back(c);
    while (columns.size() < width) columns.push_back(std::to_string(columns.size() + 1));
    std::string json = "{\"type\":\"lookup\",\"kind\":" + vel::QuoteJson(vel::AnsiToUtf8(kind)) +
                       ",\"variant\":" + vel::QuoteJson(vel::AnsiToUtf8(variant)) + ",\"multiple\":" + (multiple ? "true" : "false") +
                       ",\"typed\":" + vel::QuoteJson(typedUtf8) + ",\"columns\":[";
    for (size_t i = 0; i < columns.size(); ++i) json += (i ? "," : "") + vel::QuoteJson(columns[i]);
    return json + "],\"rows\":" + RowsJson(candidates) + "}";
}

}  // namespace

vel::Variant AnswerLookup(HostAnswers* answers, ServerLink* link, const vel::Variant& request) {
    std::string kind = Element(request, 0).ToString(), variant = Element(request, 1).ToString();
    // An absent flag means a single pick.
    bool multiple = Element(request, 3).IsEmpty() ? false : Element(request, 3).ToBool();
    std::string typed = Element(request, 4).ToString();
    std::ostream* out = answers ? answers->out : nullptr;
    if (out) *out << "lookup " << kind << ' ' << variant << std::endl;

    vel::Variant candidates;
    if (link) {
        try {
            // A failed call is logged and leaves candidates empty, so the window still opens with
            // rows "[]".
            candidates = link->Call("LookupData", {vel::Variant(kind), vel::Variant(variant), vel::Variant(typed),
                                                   Element(request, 2)});
        } catch (const std::exception& e) {
            if (out) *out << "lookup error " << vel::AnsiToUtf8(e.what()) << std::endl;
        }
    }
    if (out && candidates.IsArray()) *out << "lookup rows " << RowsJson(candidates) << std::endl;

    vel::Variant pick;
    // No answers, or no pick supplied, answers empty, as a cancelled lookup.
    if (!answers || !answers->TakePick(pick, WindowJson(kind, variant, multiple, answers->screen.ToUtf8(typed), candidates))) return vel::Variant();
    if (!AllIndexes(pick)) return pick;
    if (!candidates.IsArray()) return vel::Variant();
    std::vector<vel::Variant> rows;
    for (int64_t i = pick.LowBound(); i <= pick.HighBound(); ++i) {
        // Picks are zero-based and shifted by the low bound: low bound 1 and pick [0,2] take
        // candidates[1] and candidates[3]; out-of-range indexes are dropped.
        int index = pick[i].ToInt() + candidates.LowBound();
        if (index >= candidates.LowBound() && index <= candidates.HighBound()) rows.push_back(candidates[index]);
    }
    if (rows.empty()) return vel::Variant();
    if (!multiple) rows.resize(1);
    // The answer is a zero-based array whatever the candidates' bounds.
    vel::Variant answer = vel::Variant::Array(0, static_cast<int>(rows.size()) - 1);
    for (size_t i = 0; i < rows.size(); ++i) answer[static_cast<int>(i)] = rows[i];
    return answer;
}

}  // namespace velhost
