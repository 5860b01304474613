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

}  // namespace
