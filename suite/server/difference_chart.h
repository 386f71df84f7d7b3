#pragma once
// The chart above a cost difference table: the largest differences by item and warehouse as
// horizontal bars, drawn as inline SVG (no outside assets), since a cost controller looks for
// the outliers first. The same rows always give the same drawing, byte for byte.
#include <cstddef>
#include <string>
#include <vector>

namespace velserver {

struct DifferenceBar {
    std::string item;       // UTF-8
    std::string warehouse;  // UTF-8
    double difference = 0;
};

inline constexpr std::size_t kDifferenceChartBars = 10;

// The `top` rows with the largest absolute difference (ties by item, then warehouse), rows
// without a difference left out; negative bars grow left of the zero line. Every text is
// escaped. Answers the empty text when no row has a difference.
std::string DifferenceChartSvg(std::vector<DifferenceBar> rows, const std::string& title,
                               std::size_t top = kDifferenceChartBars);

}  // namespace velserver
