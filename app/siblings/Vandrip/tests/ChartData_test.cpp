/*
 * Checks ParseChartCsv from both sides: which texts become columns of numbers with optional
 * titles, and which are refused outright.
 */
#include "ChartData.h"

#include <gtest/gtest.h>

namespace {

using vandrip::ParseChartCsv;

TEST(ChartData, TablesOfNumbersBecomeOneSeriesPerColumn) {
    // Covers CRLF line ends, a blank line between rows that adds no row, and an exponent: -4e1 is
    // read as -40.
    const auto chart = ParseChartCsv("month;sales\r\n1;10.5\r\n2;12\r\n\r\n3;-4e1\r\n");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->titles, (std::vector<std::string>{"month", "sales"}));
    ASSERT_EQ(chart->series.size(), 2u);
    EXPECT_EQ(chart->series[0], (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(chart->series[1], (std::vector<double>{10.5, 12, -40}));

    const auto untitled = ParseChartCsv("1, 2\n3, 4");
    ASSERT_TRUE(untitled);
    EXPECT_TRUE(untitled->titles.empty());
    EXPECT_EQ(untitled->series[1], (std::vector<double>{2, 4}));
}

TEST(ChartData, WhatIsNotATableOfNumbersIsRefused) {
    // A title line alone is no table, and only the first line may be titles.
    for (const char* text : {"", "\n\n", "a,b\n", "1,2\n3\n", "1,2\nx,4\n", "1,nan\n", "1,inf\n",
                             "title\nother title\n1\n"})
        EXPECT_FALSE(ParseChartCsv(text)) << text;
}

}  // namespace
