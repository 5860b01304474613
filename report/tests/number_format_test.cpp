#include "common/number_format.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kexbench::report {
namespace {

TEST(NumberFormat, CyclesGetFourSignificantDigitsAndASuffix) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0"},           {950, "950"},
        {12.5, "12.5"},     {999.96, "1.000k"},  // rounding decides the suffix
        {1234, "1.234k"},   {123456, "123.5k"},
        {999999, "1.000M"}, {12345678, "12.35M"},
        {1.5e9, "1.500G"},  {-1234, "-1.234k"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format_cycles(value), text) << value;
}

TEST(NumberFormat, TimesGetFourSignificantDigitsInTheUnitThatFits) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0 s"},
        {950e-9, "950.0 ns"},
        {999.96e-9, "1.000 \xC2\xB5s"},  // rounding decides the unit
        {1.2345e-6, "1.234 \xC2\xB5s"},
        {52.345e-3, "52.34 ms"},
        {1.5, "1.500 s"},
        {4000, "4000 s"},
        {0.25e-9, "0.2500 ns"},
        {-3e-6, "-3.000 \xC2\xB5s"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format_seconds(value), text) << value;
}

TEST(NumberFormat, PercentagesAndFrequencies) {
    EXPECT_EQ(format_percent(3.4149), "3.41%");
    EXPECT_EQ(format_percent(3.4149, true), "+3.41%");
    EXPECT_EQ(format_percent(-0.5, true), "-0.50%");
    EXPECT_EQ(format_ghz(2596121347), "2.5961 GHz");
}

TEST(NumberFormat, ExactFiguresReadBackUnchanged) {
    EXPECT_EQ(format_exact(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(format_exact(123456.0), "123456");
    EXPECT_EQ(format_exact(2999.5), "2999.5");
    for (const double value : {0.1, 1.0 / 3, 130817.12345678901, 1e-300, 6.02214076e23}) {
        const std::string text = format_exact(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
    }
}

}  // namespace
}  // namespace kexbench::report
