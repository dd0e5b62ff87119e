// The numbers of a small CSV file as the series of a line chart: one series per column, rows
// in file order. Separators are commas or semicolons; a first line that is not all numbers is
// taken as the column titles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrip {

struct ChartData {
    std::vector<std::string> titles;           // one per series, may be empty
    std::vector<std::vector<double>> series;  // every series has the same length
};

inline constexpr size_t kMaxChartBytes = 4 << 20;
inline constexpr size_t kMaxChartValues = 1'000'000;

// nullopt when the text is not such a table (a cell that is not a number, rows of different
// lengths, no row at all, or more than kMaxChartValues numbers).
std::optional<ChartData> ParseChartCsv(std::string_view text);

}  // namespace vandrip
