/*
 * Turns cost-difference rows into one self-contained SVG string. Rows below half a cent are
 * dropped, and the rest are ranked by absolute difference and cut to `top`. A zero line is placed
 * so that the most negative and most positive bars together span the bar area. Each row becomes a
 * group of label, bar and value text, with every text passed through HtmlText and every coordinate
 * printed by Number.
 */
#include "suite/server/difference_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "suite/server/html_text.h"

namespace velserver {

namespace {

constexpr int kWidth = 640;
constexpr int kLabelWidth = 190;
constexpr int kValueWidth = 90;
// 340 pixels of bar room: what is left of the width after the label column, the value column and a
// margin.
constexpr int kBarArea = kWidth - kLabelWidth - kValueWidth - 20;
constexpr int kTop = 30;
constexpr int kRowHeight = 22;
constexpr std::size_t kLabelChars = 24;

// At most `chars` characters of a UTF-8 text, an ellipsis marking the cut, so a long code
// cannot run into the bars.
std::string Shorten(const std::string& s, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        // Continuation bytes (10xxxxxx) are skipped, so count counts characters, and the cut falls
        // at the lead byte of character chars+1. With 24, a 25-character label keeps 24 characters
        // plus the ellipsis, while a 24-character label is kept whole.
        if (count++ == chars) return s.substr(0, i) + "\xE2\x80\xA6";
    }
    return s;
}

std::string Number(double v, int decimals) {
    char buf[64];
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;
    // Folds a negative zero into 0, so -0.004 at two decimals prints 0.00 rather than -0.00.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r == 0 ? 0.0 : r);
    return buf;
}

}  // namespace

std::string DifferenceChartSvg(std::vector<DifferenceBar> rows, const std::string& title, std::size_t top) {
    // Written as a negated >= so that a NaN difference is dropped too. Every remaining row has at
    // least half a cent either way, which keeps span above zero.
    std::erase_if(rows, [](const DifferenceBar& r) { return !(std::fabs(r.difference) >= 0.005); });
    if (rows.empty() || top == 0) return "";
    std::stable_sort(rows.begin(), rows.end(), [](const DifferenceBar& a, const DifferenceBar& b) {
        double x = std::fabs(a.difference), y = std::fabs(b.difference);
        if (x != y) return x > y;
        if (a.item != b.item) return a.item < b.item;
        return a.warehouse < b.warehouse;
    });
    if (rows.size() > top) rows.resize(top);

    double most = 0, least = 0;  // the largest positive and the most negative difference
    for (const auto& r : rows) {
        most = std::max(most, r.difference);
        least = std::min(least, r.difference);
    }
    const double span = most - least;
    // Example: differences 30 and -10 give span 40 and zero at 190 + 340 x 10/40 = 275. The -10
    // bar then runs 85 pixels from 190, and the 30 bar runs 255 pixels from 275.
    const double zero = kLabelWidth + kBarArea * (-least / span);
    const int height = kTop + static_cast<int>(rows.size()) * kRowHeight + 10;

    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"difference-chart\" width=\"" +
                      std::to_string(kWidth) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(kWidth) + " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" +
                      HtmlText(title) + "\">\n<title>" + HtmlText(title) + "</title>\n";
    out += "<text x=\"0\" y=\"18\" font-family=\"sans-serif\" font-size=\"14\" font-weight=\"bold\">" + HtmlText(title) +
           "</text>\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DifferenceBar& r = rows[i];
        const double y = kTop + static_cast<double>(i) * kRowHeight;
        const double length = kBarArea * std::fabs(r.difference) / span;
        const double x = r.difference < 0 ? zero - length : zero;
        out += "<g class=\"bar\"><text x=\"" + std::to_string(kLabelWidth - 6) + "\" y=\"" + Number(y + 15, 1) +
               "\" text-anchor=\"end\" font-family=\"sans-serif\" font-size=\"12\">" +
               HtmlText(Shorten(r.item + " / " + r.warehouse, kLabelChars)) + "</text>";
        // At least one pixel wide, so a bar that rounds to nothing still shows.
        out += "<rect x=\"" + Number(x, 1) + "\" y=\"" + Number(y + 3, 1) + "\" width=\"" +
               Number(std::max(length, 1.0), 1) + "\" height=\"" + std::to_string(kRowHeight - 6) + "\" fill=\"" +
               (r.difference < 0 ? "#3a7bd5" : "#d9534f") + "\"/>";
        out += "<text x=\"" + std::to_string(kWidth - kValueWidth) + "\" y=\"" + Number(y + 15, 1) +
               "\" font-family=\"sans-serif\" font-size=\"12\">" + Number(r.difference, 2) + "</text></g>\n";
    }
    out += "<line x1=\"" + Number(zero, 1) + "\" y1=\"" + std::to_string(kTop) + "\" x2=\"" + Number(zero, 1) +
           "\" y2=\"" + std::to_string(height - 10) + "\" stroke=\"#000\"/>\n</svg>\n";
    return out;
}

}  // namespace velserver
