/*
 * Builds the month-end cost difference report. BuildReport reads the conditions packed in a
 * parameter set, filters the store's month-end balances into rows and fills a header; the two
 * public functions render that Report. Conditions are found by name in the option texts, and their
 * values are taken from the option values at the same position. Each malformed condition raises
 * through Malformed with its caption. RunCostDifferenceReport always yields CSV and adds HTML with
 * Chinese labels when the job asks for it; CostDifferenceHtml renders HTML alone with the labels
 * and page breaking it is given.
 */
#include "suite/server/cost_difference_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/system/inifile.h"
#include "suite/server/data_text.h"
#include "suite/server/difference_chart.h"
#include "suite/server/html_text.h"

namespace velserver {

using vel::Variant;

// A null caption makes the header use the caption the client sent for that condition. The English
// labels give fixed captions and, with the final true, take the program title from its English
// name.
const ReportLabels kReportLabelsChinese = {
    "zh-CN", {"品号", "品名", "仓库", "仓库名称", "数量", "金额", "单位成本", "标准成本", "差异金额"},
    "没有符合条件的资料", "差异金额最大的品号与仓库", nullptr, nullptr, nullptr, nullptr, nullptr, false};
const ReportLabels kReportLabelsEnglish = {
    "en",
    {"Item", "Item name", "Warehouse", "Warehouse name", "Quantity", "Amount", "Unit cost", "Standard cost",
     "Difference"},
    "No rows match the conditions", "Largest differences by item and warehouse", "Year-month", "Items", "Warehouses",
    "Only items with differences", "Print date", true};

namespace {

// The first element of a selection array is one of these markers and says how the rest is read.
constexpr char kRangeMarker = '\x04';
constexpr char kListMarker = '\x05';

// The CSV heading always uses these captions, whatever labels the HTML gets.
const char* const kColumns[] = {"品号", "品名", "仓库", "仓库名称", "数量", "金额", "单位成本", "标准成本", "差异金额"};

[[noreturn]] void Malformed(const std::string& caption, const std::string& name, const std::string& why) {
    // Caption "X" and name ed01 give "Condition X (ed01) ..."; an empty caption gives the name
    // alone.
    throw vel::Exception("Condition " + (caption.empty() ? name : caption + " (" + name + ")") + " " + why);
}

// A condition as the client packed it: its caption from the option texts, its value from the
// option values at the same position.
struct Condition {
    std::string name;
    std::string caption;  // UTF-8
    const Variant* value = nullptr;
};

std::string Utf8Text(const Variant& v) {
    if (v.Type() == vel::VarType::OleStr) return vel::WideToUtf8(v.Wide());
    return DataToUtf8(DataText(v));
}

std::optional<Condition> FindCondition(const Variant& texts, const Variant& values, const char* name) {
    for (int64_t i = texts.LowBound(); i <= texts.HighBound(); ++i) {
        const Variant* pair = Element(texts, i);
        // Each text entry pairs a caption with the condition name, which sits one element after
        // the lower bound; entries without a matching name are passed over.
        const Variant* component = pair ? Element(*pair, pair->IsArray() ? pair->LowBound() + 1 : 0) : nullptr;
        if (!component || !component->IsText() || !vel::SameText(DataText(*component), name)) continue;
        Condition c{name, "", Element(values, i)};
        try {
            // A caption that cannot be read is left empty rather than losing the condition.
            c.caption = Utf8Text((*pair)[pair->LowBound()]);
        } catch (const std::exception&) {
        }
        return c;
    }
    return std::nullopt;
}

Condition RequireCondition(const Variant& texts, const Variant& values, const char* name) {
    auto c = FindCondition(texts, values, name);
    if (!c) throw vel::Exception(std::string("The parameter set has no condition ") + name);
    // A missing condition and one present without a value get different messages.
    if (!c->value || c->value->IsEmpty() || c->value->IsNull()) Malformed(c->caption, name, "has no value");
    return *c;
}

std::string ConditionText(const Condition& c) {
    try {
        return DataText(*c.value);
    } catch (const std::exception&) {
        Malformed(c.caption, c.name, "is not a text");
    }
}

// The item or warehouse condition of a selection panel.
struct Selection {
    bool list = false;
    std::string begin, end;          // data code page; blank = open
    std::vector<std::string> codes;  // list rows' codes; none = all

    bool Matches(const std::string& code) const {
        if (list) {
            if (codes.empty()) return true;
            for (const auto& c : codes)
                if (c == code) return true;
            return false;
        }
        // Codes compare byte by byte: a range from A100 to A199 takes A150 but not A2, which sorts
        // after A199.
        return (begin.empty() || code >= begin) && (end.empty() || code <= end);
    }

    std::string Describe() const {
        if (!list) return DataToUtf8(begin) + " ~ " + DataToUtf8(end);
        std::string out;
        for (const auto& c : codes) out += (out.empty() ? "" : ", ") + DataToUtf8(c);
        // A range reads "begin ~ end" even with open ends; an empty list reads "~".
        return out.empty() ? "~" : out;
    }
};

Selection ReadSelection(const Condition& c, const JobLimit& limit) {
    const Variant& v = *c.value;
    // Needs a one-dimensional array with at least one element, the marker.
    if (!v.IsArray() || v.DimCount() != 1 || v.HighBound() < v.LowBound())
        Malformed(c.caption, c.name, "is not a range or a list");
    const int64_t low = v.LowBound();
    std::string marker;
    try {
        marker = DataText(v[low]);
    } catch (const std::exception&) {
    }
    Selection s;
    // Any element that cannot be read as text refuses the whole condition; readable text is
    // trimmed.
    auto text = [&](const Variant& e) {
        try {
            return vel::TrimText(DataText(e));
        } catch (const std::exception&) {
            Malformed(c.caption, c.name, "holds a value that is not a text");
        }
    };
    if (marker == std::string(1, kRangeMarker)) {
        // A missing range element leaves that end open.
        if (const Variant* b = Element(v, low + 1)) s.begin = text(*b);
        if (const Variant* e = Element(v, low + 2)) s.end = text(*e);
    } else if (marker == std::string(1, kListMarker)) {
        s.list = true;
        for (int64_t i = low + 1; i <= v.HighBound(); ++i) {
            limit.Check();
            const Variant& row = v[i];
            // A row is [code, columns...]; a bare text is taken as the code.
            std::string code = row.IsArray() ? (row.HighBound() >= row.LowBound() ? text(row[row.LowBound()]) : "")
                                             : text(row);
            // Blank codes are dropped, so a list of only blank rows matches everything.
            if (!code.empty()) s.codes.push_back(code);
        }
    } else {
        Malformed(c.caption, c.name, "is neither a range (chr(4)) nor a list (chr(5))");
    }
    return s;
}

struct Block {
    bool everyPage = false;
    std::vector<std::string> lines;  // UTF-8, non-blank ones
};

// Footer (kind "1") or sign-off (kind "2"): the lines as sent; lines left blank with a code
// given come from the code's row.
std::optional<Block> ReadBlock(ServerStore& store, const Variant& texts, const Variant& values, const char* name,
                               const char* kind) {
    auto c = FindCondition(texts, values, name);
    if (!c || !c->value || c->value->IsEmpty()) return std::nullopt;
    const Variant& v = *c->value;
    if (!v.IsArray() || v.DimCount() != 1 || v.HighBound() - v.LowBound() < 5)
        Malformed(c->caption, name, "is not [caption, every page, code, line 1, line 2, line 3]");
    const int64_t low = v.LowBound();
    Block b;
    try {
        b.everyPage = v[low + 1].ToBool();
    } catch (const std::exception&) {
        Malformed(c->caption, name, "has no true/false for printing on every page");
    }
    std::vector<std::string> lines;
    std::string code;
    try {
        code = vel::TrimText(DataText(v[low + 2]));
        for (int i = 3; i <= 5; ++i) lines.push_back(vel::TrimText(DataText(v[low + i])));
    } catch (const std::exception&) {
        Malformed(c->caption, name, "holds a value that is not a text");
    }
    // Only when all three lines are blank and a code is given does the store's CMSMS 01 row for
    // this kind and code supply them, from its columns 1 to 3. A shorter or missing row leaves the
    // lines blank.
    if (lines[0].empty() && lines[1].empty() && lines[2].empty() && !code.empty()) {
        if (auto row = store.QueryRow("CMSMS", "01", {kind, code}); row && row->size() >= 4)
            lines = {(*row)[1], (*row)[2], (*row)[3]};
    }
    // Blank lines are dropped, so a block may end with no lines; the renderer then prints nothing
    // for it.
    for (const auto& l : lines)
        if (!l.empty()) b.lines.push_back(DataToUtf8(l));
    return b;
}

std::string Setting(const std::vector<std::pair<std::string, std::string>>& settings, const char* name) {
    for (const auto& [n, v] : settings)
        if (vel::SameText(n, name)) return v;
    return "";
}

// Dates printed in one of the five date types: 1 y/m/d, 2 m/d/y, 3 d/m/y, 4 and 5 the
// year counted from 1911 with two or three digits.
struct DateStyle {
    int type = 1;
    std::string separator = "/";

    std::string Date(int y, unsigned m, unsigned d) const {
        const char* s = separator.c_str();
        char buf[64];
        switch (type) {
            case 2: std::snprintf(buf, sizeof buf, "%02u%s%02u%s%04d", m, s, d, s, y); break;
            case 3: std::snprintf(buf, sizeof buf, "%02u%s%02u%s%04d", d, s, m, s, y); break;
            // Types 4 and 5 print y - 1911 at least two or three digits wide: year 1999 gives 88
            // or 088.
            case 4: std::snprintf(buf, sizeof buf, "%02d%s%02u%s%02u", y - 1911, s, m, s, d); break;
            case 5: std::snprintf(buf, sizeof buf, "%03d%s%02u%s%02u", y - 1911, s, m, s, d); break;
            default: std::snprintf(buf, sizeof buf, "%04d%s%02u%s%02u", y, s, m, s, d); break;
        }
        return buf;
    }
    std::string YearMonth(int y, unsigned m) const {
        const char* s = separator.c_str();
        char buf[48];
        switch (type) {
            case 2:
            case 3: std::snprintf(buf, sizeof buf, "%02u%s%04d", m, s, y); break;
            case 4: std::snprintf(buf, sizeof buf, "%02d%s%02u", y - 1911, s, m); break;
            case 5: std::snprintf(buf, sizeof buf, "%03d%s%02u", y - 1911, s, m); break;
            default: std::snprintf(buf, sizeof buf, "%04d%s%02u", y, s, m); break;
        }
        return buf;
    }
};

// The date type asked for; none or an unknown one is the company's own (Sys001). The two
// types counted from 1911 exist only where SYS026 is not "2".
DateStyle ReadDateStyle(const Variant& texts, const Variant& values,
                        const std::vector<std::pair<std::string, std::string>>& settings) {
    DateStyle style;
    std::string sep = Setting(settings, "Sys002");
    // Only the first character of Sys002 is used; an empty setting prints dates with no separator.
    style.separator = sep.substr(0, 1);
    int type = 0;
    if (auto c = FindCondition(texts, values, "cboDateType"); c && c->value && !c->value->IsEmpty()) {
        const Variant& v = *c->value;
        try {
            // An array value gives its first element, as in [date type, text].
            type = v.IsArray() ? (v.HighBound() >= v.LowBound() ? v[v.LowBound()].ToInt() : 0) : v.ToInt();
        } catch (const std::exception&) {
            Malformed(c->caption, "cboDateType", "is not [date type, text]");
        }
    }
    if (type < 1 || type > 5) {
        try {
            type = std::stoi(Setting(settings, "Sys001"));
        } catch (const std::exception&) {
            type = 1;
        }
    }
    // The company default is checked the same way: a type out of range, or 4 or 5 where SYS026 is
    // "2", becomes type 1.
    if (type < 1 || type > 5 || (type >= 4 && Setting(settings, "SYS026") == "2")) type = 1;
    style.type = type;
    return style;
}

double RoundTo(double v, int decimals) {
    double scale = std::pow(10.0, decimals);
    // std::round rounds halves away from zero. A result of -0 compares equal to 0 and is replaced
    // by +0, so -0.004 to 2 places prints 0.00.
    double r = std::round(v * scale) / scale;
    return r == 0 ? 0.0 : r;  // never "-0.00"
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, RoundTo(v, decimals));
    return buf;
}

// Quantities without trailing zeros: 1000, 2.5.
std::string Quantity(double v) {
    std::string s = Fixed(v, 4);
    // Fixed always prints four decimals, so stripping stops at the point at the latest: 2.5000
    // becomes 2.5, and 1000.0000 becomes 1000.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string CsvField(const std::string& s) {
    // A field is quoted only when it holds a comma, quote, CR or LF, and inner quotes are doubled,
    // so a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

struct Row {
    std::string item, itemName, warehouse, warehouseName;  // UTF-8
    double quantity, amount, unitCost, standard, difference;
    bool hasStandard;
};

std::vector<std::string> Cells(const Row& r) {
    // The order matches kColumns, and a row with no standard cost leaves that cell empty. The
    // first four cells are text and the rest numbers, which HtmlReport relies on to right-align.
    return {r.item,           r.itemName,         r.warehouse,
            r.warehouseName,  Quantity(r.quantity), Fixed(r.amount, 2),
            Fixed(r.unitCost, 4), r.hasStandard ? Fixed(r.standard, 4) : "", Fixed(r.difference, 2)};
}

std::string Csv(const std::vector<Row>& rows) {
    std::string out;
    // Every line ends in CR LF, the heading included.
    for (size_t i = 0; i < std::size(kColumns); ++i) out += (i ? "," : "") + std::string(kColumns[i]);
    out += "\r\n";
    for (const Row& r : rows) {
        std::vector<std::string> cells = Cells(r);
        for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + CsvField(cells[i]);
        out += "\r\n";
    }
    return out;
}

struct Header {
    std::string title, company, reference;
    std::vector<std::pair<std::string, std::string>> lines;  // caption, value
};

std::string SignOffLine(const Block& b) {
    std::string out;
    // Each line becomes its caption, a full-width colon and a blank underlined space to sign on.
    for (const auto& l : b.lines) out += "<span>" + HtmlText(l) + "：<span class=\"sign\"></span></span>";
    return out;
}

// With page breaks the heading and the chart fill the first page and the rows follow, this
// many to a page, each page with its own heading row and foot.
constexpr size_t kRowsPerPage = 30;

std::string HtmlReport(const Header& h, const std::vector<Row>& rows, const std::optional<Block>& footer,
                       const std::optional<Block>& signOff, const ReportLabels& labels, bool pageBreaks) {
    constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"" + std::string(labels.lang) +
        "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlText(h.title) +
        "</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em}h1{font-size:1.4em;margin:0}\n"
        "table.data{border-collapse:collapse;margin:.5em 0}\n"
        "table.data th,table.data td{border:1px solid #888;padding:2px 6px}\n"
        "td.n{text-align:right}td.none{text-align:center}table.conditions th{text-align:left;padding-right:1em}\n"
        ".sign{display:inline-block;width:8em;border-bottom:1px solid #000;margin:0 2em 0 .3em}\n"
        ".page{page-break-before:always;break-before:page}\n"
        "</style>\n</head>\n<body>\n<h1>" +
        HtmlText(h.title) + "</h1>\n";
    if (!h.company.empty()) out += "<p class=\"company\">" + HtmlText(h.company) + "</p>\n";
    out += "<table class=\"conditions\">\n";
    for (const auto& [caption, value] : h.lines)
        out += "<tr><th>" + HtmlText(caption) + "</th><td>" + HtmlText(value) + "</td></tr>\n";
    out += "</table>\n<p class=\"job\">" + HtmlText(h.reference) + "</p>\n";
    std::vector<DifferenceBar> bars;
    // Every row, filtered or not by differences, goes to the chart with its item, warehouse and
    // difference.
    for (const Row& r : rows) bars.push_back({r.item, r.warehouse, r.difference});
    out += DifferenceChartSvg(std::move(bars), labels.chart);
    std::string head = "<table class=\"data\">\n<thead><tr>";
    for (const char* c : labels.columns) head += "<th>" + HtmlText(c) + "</th>";
    head += "</tr></thead>\n";

    // A table foot repeats on every printed page.
    std::string everyPage;
    if (footer && footer->everyPage)
        for (const auto& l : footer->lines)
            everyPage += "<tr><td colspan=\"" + std::to_string(kColumnCount) + "\" class=\"footer\">" + HtmlText(l) + "</td></tr>\n";
    // The sign-off puts all its lines in one foot row; a sign-off without lines adds no row.
    if (signOff && signOff->everyPage && !signOff->lines.empty())
        everyPage += "<tr><td colspan=\"" + std::to_string(kColumnCount) + "\" class=\"signoff\">" + SignOffLine(*signOff) +
                     "</td></tr>\n";
    if (!everyPage.empty()) head += "<tfoot>\n" + everyPage + "</tfoot>\n";

    // Without page breaks one table takes every row; taking the max with 1 keeps the step above
    // zero when there are no rows.
    const size_t perPage = pageBreaks ? kRowsPerPage : std::max<size_t>(rows.size(), 1);
    // The first == 0 test makes at least one table even with no rows, which then gets the "none"
    // row. With breaks, 65 rows give tables starting at rows 0, 30 and 60.
    for (size_t first = 0; first == 0 || first < rows.size(); first += perPage) {
        // Each page is a div that starts a new printed page and holds its own table with the
        // heading row.
        if (pageBreaks) out += "<div class=\"page\">\n";
        out += head + "<tbody>\n";
        for (size_t k = first; k < rows.size() && k < first + perPage; ++k) {
            std::vector<std::string> cells = Cells(rows[k]);
            out += "<tr>";
            for (size_t i = 0; i < cells.size(); ++i)
                out += (i < 4 ? "<td>" : "<td class=\"n\">") + HtmlText(cells[i]) + "</td>";
            out += "</tr>\n";
        }
        if (rows.empty())
            out += "<tr><td colspan=\"" + std::to_string(kColumnCount) + "\" class=\"none\">" + HtmlText(labels.none) +
                   "</td></tr>\n";
        out += "</tbody>\n</table>\n";
        if (pageBreaks) out += "</div>\n";
    }
    // Blocks not printed on every page follow the last table, once.
    if (footer && !footer->everyPage && !footer->lines.empty()) {
        out += "<div class=\"footer\">\n";
        for (const auto& l : footer->lines) out += "<p>" + HtmlText(l) + "</p>\n";
        out += "</div>\n";
    }
    if (signOff && !signOff->everyPage && !signOff->lines.empty())
        out += "<p class=\"signoff\">" + SignOffLine(*signOff) + "</p>\n";
    out += "</body>\n</html>\n";
    return out;
}

struct Report {
    Header header;
    std::vector<Row> rows;
    std::optional<Block> footer, signOff;
};

Report BuildReport(ServerStore& store, const Variant& params, const JobEnvironment& env, const std::string& reference,
                   double now, const JobLimit& limit, const ReportLabels& labels) {
    const Variant* texts = Element(params, 1);
    const Variant* values = Element(params, 2);
    if (!texts || !values || !texts->IsArray() || !values->IsArray() || texts->DimCount() != 1 ||
        values->DimCount() != 1)
        throw vel::Exception("The parameter set has no option texts and values (elements 1 and 2)");

    // Required conditions raise when absent or empty; the print date, date type, footer and
    // sign-off are optional.
    Condition monthCond = RequireCondition(*texts, *values, "ed01");
    std::string yearMonth = vel::TrimText(ConditionText(monthCond));
    int year = 0;
    unsigned month = 0;
    // ed01 must be six digits, yyyymm, with a year from 1753 and a month from 1 to 12: 175212
    // fails on the year, 199913 on the month, and any other length gives year 0 and fails.
    if (yearMonth.size() == 6 && yearMonth.find_first_not_of("0123456789") == std::string::npos) {
        year = std::stoi(yearMonth.substr(0, 4));
        month = static_cast<unsigned>(std::stoi(yearMonth.substr(4)));
    }
    if (year < 1753 || month < 1 || month > 12)
        Malformed(monthCond.caption, "ed01", "is " + DataToUtf8(yearMonth) + ", not a year and month yyyymm");

    Condition itemCond = RequireCondition(*texts, *values, "sp02");
    Condition warehouseCond = RequireCondition(*texts, *values, "sp03");
    Selection items = ReadSelection(itemCond, limit);
    Selection warehouses = ReadSelection(warehouseCond, limit);

    Condition onlyCond = RequireCondition(*texts, *values, "chk04");
    bool differencesOnly;
    // A Boolean value is taken as it is; any other value must read as Y or N by SameText.
    if (onlyCond.value->Type() == vel::VarType::Boolean) {
        differencesOnly = onlyCond.value->ToBool();
    } else {
        std::string flag = vel::TrimText(ConditionText(onlyCond));
        if (!vel::SameText(flag, "Y") && !vel::SameText(flag, "N"))
            Malformed(onlyCond.caption, "chk04", "is " + DataToUtf8(flag) + ", not Y or N");
        differencesOnly = vel::SameText(flag, "Y");
    }

    auto settings = store.GetSysInfo(env.company);
    DateStyle style = ReadDateStyle(*texts, *values, settings);
    // Sign-off blocks are kind 2 (grpSignIn) and footers kind 1 (grpNote), the kinds used to look
    // up their stored lines.
    std::optional<Block> signOff = ReadBlock(store, *texts, *values, "grpSignIn", "2");
    std::optional<Block> footer = ReadBlock(store, *texts, *values, "grpNote", "1");

    std::string printCaption = "制表日期";
    double printDate = now;
    if (auto c = FindCondition(*texts, *values, "edPrintDate")) {
        if (!c->caption.empty()) printCaption = c->caption;
        // A blank print date keeps now; a text that YmdToDateValue turns into 0 is refused.
        std::string ymd = c->value && !c->value->IsEmpty() ? vel::TrimText(ConditionText(*c)) : "";
        if (!ymd.empty()) {
            printDate = YmdToDateValue(ymd);
            if (printDate == 0) Malformed(c->caption, "edPrintDate", "is " + DataToUtf8(ymd) + ", not a date yyyymmdd");
        }
    }

    std::vector<Row> rows;
    for (const LedgerBalance& b : store.MonthEndBalances(yearMonth)) {
        limit.Check();
        if (!items.Matches(b.item) || !warehouses.Matches(b.warehouse)) continue;
        // Balances that did not move in the month and hold neither quantity nor amount are left
        // out.
        if (!b.movedInMonth && b.quantity == 0 && b.amount == 0) continue;
        Row r;
        r.item = DataToUtf8(b.item);
        r.itemName = DataToUtf8(b.itemName);
        r.warehouse = DataToUtf8(b.warehouse);
        r.warehouseName = DataToUtf8(b.warehouseName);
        r.quantity = b.quantity;
        r.amount = b.amount;
        // Quantity 10 and amount 125 with standard 12 give unit cost 12.5 and difference 125 - 120
        // = 5.00; without a standard, the whole amount is the difference.
        r.unitCost = b.quantity != 0 ? b.amount / b.quantity : 0;
        r.hasStandard = b.hasStandard;
        r.standard = b.standardCost;
        r.difference = RoundTo(b.amount - b.quantity * (b.hasStandard ? b.standardCost : 0), 2);
        // The test sees the rounded difference, so one smaller than 0.005 in size counts as none.
        if (differencesOnly && r.difference == 0) continue;
        rows.push_back(std::move(r));
    }

    Report report{{}, std::move(rows), footer, signOff};
    Header& h = report.header;
    auto program = store.QueryRow("ADMMB", "01", {env.program});
    // ADMMB 01: [name, system, kind, version, log flag, viewer, remark, English name]
    size_t nameColumn = labels.englishTitle && program && program->size() > 7 && !(*program)[7].empty() ? 7 : 0;
    h.title = program && program->size() > nameColumn && !(*program)[nameColumn].empty()
                  ? DataToUtf8((*program)[nameColumn])
                  : env.program;
    h.company = DataToUtf8(Setting(settings, "Vel002"));
    h.reference = env.program + " " + reference;
    auto caption = [](const char* label, const std::string& sent, const char* name) {
        // A label wins; failing that, the caption sent with the condition; failing that, the
        // condition's name.
        return label ? std::string(label) : sent.empty() ? std::string(name) : sent;
    };
    h.lines.emplace_back(caption(labels.yearMonth, monthCond.caption, "ed01"), style.YearMonth(year, month));
    h.lines.emplace_back(caption(labels.items, itemCond.caption, "sp02"), items.Describe());
    h.lines.emplace_back(caption(labels.warehouses, warehouseCond.caption, "sp03"), warehouses.Describe());
    h.lines.emplace_back(caption(labels.differencesOnly, onlyCond.caption, "chk04"), differencesOnly ? "Y" : "N");
    int y, sec;
    unsigned m, d;
    SplitDateValue(printDate, y, m, d, sec);
    // A fixed label, when given, replaces the print date caption read from edPrintDate or the
    // default.
    h.lines.emplace_back(labels.printDate ? labels.printDate : printCaption, style.Date(y, m, d));
    return report;
}

}  // namespace

ReportResult RunCostDifferenceReport(ServerStore& store, const Variant& params, const JobEnvironment& env,
                                     const std::string& reference, double now, const JobLimit& limit) {
    // Chinese labels throughout; the HTML, when asked for, is a single table without page breaks.
    Report r = BuildReport(store, params, env, reference, now, limit, kReportLabelsChinese);
    ReportResult result;
    // rows counts what is left after every filter.
    result.rows = static_cast<long long>(r.rows.size());
    result.outputs.emplace_back("csv", Csv(r.rows));
    if (env.outputFlags & kOutputHtml)
        result.outputs.emplace_back("html", HtmlReport(r.header, r.rows, r.footer, r.signOff, kReportLabelsChinese, false));
    return result;
}

// Builds the same report as RunCostDifferenceReport, but renders HTML only, with the caller's
// labels and page breaking.
std::string CostDifferenceHtml(ServerStore& store, const Variant& params, const JobEnvironment& env,
                               const std::string& reference, double now, const ReportLabels& labels, bool pageBreaks,
                               const JobLimit& limit) {
    Report r = BuildReport(store, params, env, reference, now, limit, labels);
    return HtmlReport(r.header, r.rows, r.footer, r.signOff, labels, pageBreaks);
}

}  // namespace velserver
