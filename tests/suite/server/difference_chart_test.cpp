// The difference chart: which rows get a bar and in what order, bars left of zero for negative
// differences, escaped texts, and the same drawing for the same rows in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "suite/server/difference_chart.h"

using velserver::DifferenceBar;
using velserver::DifferenceChartSvg;

namespace {

// The labels of the bars, top to bottom.
std::vector<std::string> Labels(const std::string& svg) {
    std::vector<std::string> out;
    const std::string open = "text-anchor=\"end\" font-family=\"sans-serif\" font-size=\"12\">";
    for (size_t p = svg.find(open); p != std::string::npos; p = svg.find(open, p + 1)) {
        size_t start = p + open.size();
        out.push_back(svg.substr(start, svg.find("</text>", start) - start));
    }
    return out;
}

// x of the n-th bar's rectangle.
double BarX(const std::string& svg, int n) {
    size_t p = 0;
    for (int i = 0; i <= n; ++i) p = svg.find("<rect x=\"", p + 1);
    return std::stod(svg.substr(p + 9));
}

}  // namespace

TEST(DifferenceChart, TheLargestAbsoluteDifferencesComeFirstTopNOnly) {
    std::vector<DifferenceBar> rows = {
        {"A001", "W01", 20}, {"B001", "W01", 200}, {"C001", "W01", 0}, {"P001", "W02", -500},
        {"A002", "W01", 0.001}, {"B002", "W03", 200}, {"B001", "W02", -20},
    };
    std::string svg = DifferenceChartSvg(rows, "Largest", 4);
    EXPECT_EQ(Labels(svg), (std::vector<std::string>{"P001 / W02", "B001 / W01", "B002 / W03", "A001 / W01"}))
        << "ties by item then warehouse; no bar for a difference that rounds to 0.00";
    EXPECT_NE(svg.find("-500.00"), std::string::npos);
    // The negative bar ends at the zero line where the positive ones begin.
    EXPECT_LT(BarX(svg, 0), BarX(svg, 1));
    EXPECT_EQ(BarX(svg, 1), BarX(svg, 2));

    std::reverse(rows.begin(), rows.end());
    EXPECT_EQ(DifferenceChartSvg(rows, "Largest", 4), svg) << "the same rows in another order draw the same chart";
}

TEST(DifferenceChart, EscapesTextsAndIsEmptyWithoutDifferences) {
    std::string svg = DifferenceChartSvg({{"<script>x</script>", "W&1", 5}}, "a \"title\" <b>");
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
    EXPECT_NE(svg.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(svg.find("W&amp;1"), std::string::npos);
    EXPECT_NE(svg.find("aria-label=\"a &quot;title&quot; &lt;b&gt;\""), std::string::npos);
    EXPECT_EQ(DifferenceChartSvg({{"A001", "W01", 0}}, "t"), "");
    EXPECT_EQ(DifferenceChartSvg({}, "t"), "");
}
