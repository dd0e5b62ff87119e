// The table reader of the graph sibling, on any bytes: a table it accepts has at least one row,
// every series the same length, and no more values than its bound.
#include <string_view>

#include "ChartData.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto chart =
        vandrip::ParseChartCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!chart) return 0;
    FUZZ_CHECK(!chart->series.empty() && !chart->series.front().empty(), "an empty table accepted");
    size_t values = 0;
    for (const auto& series : chart->series) {
        FUZZ_CHECK(series.size() == chart->series.front().size(), "series of different lengths");
        values += series.size();
    }
    FUZZ_CHECK(values <= vandrip::kMaxChartValues, "more values than the bound");
    FUZZ_CHECK(chart->titles.empty() || chart->titles.size() == chart->series.size(),
               "titles that do not match the series");
    return 0;
}
