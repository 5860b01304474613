/*
 * Checks parse_result_values against two tables: inputs it must turn into exactly the listed
 * numbers, and inputs it must refuse with a ResultParseError. The format the rows describe is
 * decimal values each closed by a comma, with whitespace allowed only after the last comma. Each
 * row runs as its own test, named by its name field.
 */
#include "input/result_parser.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kexbench::report {
namespace {

using namespace std::string_literals;

struct ValidCase {
    const char* name;
    std::string input;
    std::vector<std::uint64_t> values;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name for a
// failing case instead of the bytes of the struct.
void PrintTo(const ValidCase& c, std::ostream* out) { *out << c.name; }

class ParsesBenchmarkOutput : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ParsesBenchmarkOutput, YieldsTheWrittenValues) {
    EXPECT_EQ(parse_result_values(GetParam().input), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    ResultParser, ParsesBenchmarkOutput,
    ::testing::Values(ValidCase{"three_values", "123456,123000,130001,", {123456, 123000, 130001}},
                      ValidCase{"zero", "0,", {0}},
                      ValidCase{"largest", "18446744073709551615,", {UINT64_MAX}},
                      ValidCase{"final_newline", "5,\n", {5}},
                      ValidCase{"trailing_whitespace", "1,2,3, \t\r\n\n", {1, 2, 3}}),
    [](const ::testing::TestParamInfo<ValidCase>& info) { return info.param.name; });

struct BadCase {
    const char* name;
    std::string input;
    // Counted from 0. A bad character is reported where it stands, a value that is too large or
    // has leading zeros where it begins: in "1,007," that is 2.
    std::size_t offset;
    std::string expectation;  // a part of the message that says what was expected or found
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class RefusesMalformedInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusesMalformedInput, SaysWhereAndWhat) {
    const BadCase& c = GetParam();
    try {
        parse_result_values(c.input);
        FAIL() << "accepted " << c.name;
    } catch (const ResultParseError& error) {
        EXPECT_EQ(error.offset(), c.offset);
        EXPECT_NE(error.expectation().find(c.expectation), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("byte offset " + std::to_string(c.offset)),
                  std::string::npos)
            << error.what();
    }
}

// The NUL rows need the s suffix, because a plain literal converted to std::string would end at
// the first NUL. The first of them is split into two pieces, since "\03" would be read as one
// octal escape rather than a NUL and the digit 3.
INSTANTIATE_TEST_SUITE_P(
    ResultParser, RefusesMalformedInput,
    ::testing::Values(
        BadCase{"empty_file", "", 0, "empty file"},
        BadCase{"only_whitespace", " \n", 0, "only whitespace"},
        BadCase{"truncated_missing_final_comma", "12,34", 5, "end of the file"},
        BadCase{"missing_comma_before_newline", "12,34\n", 5, "expected ','"},
        BadCase{"just_over_2_64", "1,18446744073709551616,", 2, "2^64 - 1"},
        BadCase{"far_over_2_64", "99999999999999999999999,", 0, "2^64 - 1"},
        BadCase{"nul_between_values",
                "12,\0"s
                "3,",
                3, "NUL"},
        BadCase{"nul_inside_value", "12\0,"s, 2, "NUL"}, BadCase{"minus_sign", "-5,", 0, "'-'"},
        BadCase{"plus_sign", "+5,", 0, "'+'"}, BadCase{"space_after_comma", "1, 2,", 2, "a space"},
        BadCase{"leading_space", " 1,", 0, "a space"},
        BadCase{"newline_between_values", "1,\n2,", 2, "byte 0x0A"},
        BadCase{"empty_value", "1,,2,", 2, "','"}, BadCase{"leading_comma", ",1,", 0, "','"},
        BadCase{"leading_zero", "1,007,", 2, "leading zeros"},
        BadCase{"decimal_point", "1.5,", 1, "'.'"},
        BadCase{"semicolon_separator", "1;2;", 1, "';'"},
        BadCase{"foreign_text", "hello", 0, "'h'"}, BadCase{"high_byte", "1,\xff", 2, "byte 0xFF"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kexbench::report
