/*
 * Turns CSV text into one column of numbers per series, with optional titles. ParseChartCsv takes
 * the text line by line, Cells splits a line and Number decides whether a cell counts as numeric.
 * The first line that is not blank fixes the number of columns, and a later line that does not fit
 * rejects the whole text.
 */
#include "ChartData.h"

#include <charconv>
#include <cmath>

namespace vandrip {

namespace {

std::string_view Trimmed(std::string_view cell) {
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r'))
        cell.remove_suffix(1);
    return cell;
}

std::vector<std::string_view> Cells(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    // Runs one step past the end to close the last cell: "1;2;" gives three cells, the last empty.
    // A comma also separates, so "1,5" is two cells.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',' || line[i] == ';') {
            cells.push_back(Trimmed(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    return cells;
}

std::optional<double> Number(std::string_view cell) {
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // The whole cell must be used up, so "12a" fails, and from_chars also accepts "inf" and "nan",
    // which isfinite refuses.
    if (error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<ChartData> ParseChartCsv(std::string_view text) {
    ChartData chart;
    size_t values = 0;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (Trimmed(line).empty()) continue;
        const auto cells = Cells(line);
        std::vector<double> row;
        for (const auto cell : cells) {
            const auto number = Number(cell);
            if (!number) break;
            row.push_back(*number);
        }
        // A shorter row means some cell was no number: "Year;2020" as first line becomes two
        // titles, but further down it is an error.
        if (row.size() != cells.size()) {
            if (!first) return std::nullopt;
            for (const auto cell : cells) chart.titles.emplace_back(cell);
            chart.series.resize(cells.size());
            first = false;
            continue;
        }
        if (first) chart.series.resize(row.size());
        first = false;
        if (row.size() != chart.series.size()) return std::nullopt;
        values += row.size();
        if (values > kMaxChartValues) return std::nullopt;
        for (size_t i = 0; i < row.size(); ++i) chart.series[i].push_back(row[i]);
    }
    // Titles without a row of numbers give no chart; checking the first series is enough because
    // all grow together.
    if (chart.series.empty() || chart.series.front().empty()) return std::nullopt;
    return chart;
}

}  // namespace vandrip
