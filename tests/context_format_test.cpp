// The value forms of context.txt as both programs share them: a value kept to one printable
// line, and the UTC time with its exact shape.
#include "formats/context_format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fmt = kexbench::formats;

TEST(ContextLine, KeepsAValueToOnePrintableLine) {
    const struct {
        std::string value;
        std::string line;
    } cases[] = {
        {"libsodium 1.0.18", "crypto: libsodium 1.0.18\n"},
        {"two\nlines\r", "crypto: two lines\n"},
        {std::string("nul\0here", 8), "crypto: nul here\n"},
        {"tab\there", "crypto: tab here\n"},
        {"del\x7fhere", "crypto: del here\n"},
        {"escape\x1b[2J", "crypto: escape [2J\n"},
        {"  padded  ", "crypto: padded\n"},
        {"", "crypto: unknown\n"},
        {"\x7f\n ", "crypto: unknown\n"},
        // Bytes above DEL are UTF-8 and stay.
        {"caf\xc3\xa9", "crypto: caf\xc3\xa9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(fmt::context_line("crypto", c.value), c.line);
    }
}

TEST(UtcTime, OnlyTheExactShapeWithItsZIsATime) {
    const auto time = fmt::parse_utc_time("2026-12-20T09:43:28Z");
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(fmt::format_utc_time(*time), "2026-12-20T09:43:28Z");
    for (const char* text :
         {"2026-12-20T09:43:28", "2026-12-20T09:43:28z", "2026-12-20T09:43:28+",
          "2026-12-20 09:43:28Z", "2026-12-20T09:43:28Z ", "2026-13-20T09:43:28Z",
          "2026-02-30T09:43:28Z", "2026-12-20T24:00:00Z", "2026-12-20T09:60:00Z",
          "2026-12-20T09:43:61Z", "2026-12-2xT09:43:28Z", "2026/12/20T09:43:28Z", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fmt::parse_utc_time(text).has_value());
    }
}

// Each type's one form: what it accepts reads back as the same text, anything else is refused.
TEST(ContextValue, EachTypeTakesItsOneFormAndGivesTheSameTextBack) {
    using fmt::ContextType;
    const struct {
        ContextType type;
        std::string text;
        bool accepted;
    } cases[] = {
        {ContextType::text, "AMD EPYC 7B13: 2 sockets", true},
        {ContextType::text, "", true},
        {ContextType::yes_no, "yes", true},
        {ContextType::yes_no, "no", true},
        {ContextType::yes_no, "Yes", false},
        {ContextType::yes_no, "1", false},
        {ContextType::whole, "0", true},
        {ContextType::whole, "18446744073709551615", true},
        {ContextType::whole, "18446744073709551616", false},  // one past 64 bits
        {ContextType::whole, "-1", false},
        {ContextType::whole, "+1", false},
        {ContextType::whole, " 1", false},
        {ContextType::whole, "1.0", false},
        {ContextType::whole, "", false},
        {ContextType::whole, "unavailable", false},
        {ContextType::whole_above_0, "1", true},
        {ContextType::whole_above_0, "0", false},
        {ContextType::hz, "0", true},  // not measured
        {ContextType::hz, "2596123456", true},
        {ContextType::hz, "2.6e9", false},
        {ContextType::hz, "2596123456 Hz", false},
        {ContextType::utc_time, "2026-12-20T09:43:28Z", true},
        {ContextType::utc_time, "2026-12-20 09:43:28", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = fmt::parse_context_value(c.type, c.text);
        ASSERT_EQ(value.has_value(), c.accepted);
        if (!value) continue;
        EXPECT_EQ(value->index(), fmt::context_value_index(c.type));
        EXPECT_EQ(fmt::context_value_text(*value), c.text);
    }
}

}  // namespace
