#include "output/escaped_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "output/table.hpp"

namespace kexbench::report {
namespace {

TEST(EscapedText, EscapesEveryControlCharacterAndKeepsTheRest) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"AMD EPYC 7B13", "AMD EPYC 7B13"},
        {"caf\xC3\xA9 \xC2\xB5s \xE2\x80\xA6 \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xC2\xB5s \xE2\x80\xA6 \xF0\x9F\x98\x80"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {"bell\x07", "bell\\x07"},
        {"nul\0byte"s, "nul\\x00byte"},
        {"tab\tcr\r", "tab\\x09cr\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"csi\xC2\x9B"
         "2J nel\xC2\x85",
         "csi\\u009b2J nel\\u0085"},                          // C1 controls in UTF-8
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},                     // U+00A0 is no control
        {"lone\xFF cut\xE2\x82", "lone\\xff cut\\xe2\\x82"},  // not UTF-8
        {"overlong\xC0\x80", "overlong\\xc0\\x80"},
        {"nonchar\xEF\xBF\xBF", "nonchar\xEF\xBF\xBF"},  // harmless on a terminal
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(escaped(text), shown) << text;
        EXPECT_EQ(escaped_lines(text), shown) << text;
    }
    EXPECT_EQ(escaped("two\nlines"), "two\\x0alines");
    EXPECT_EQ(escaped_lines("two\nlines\n"), "two\nlines\n");
}

// Each side of every bound the decoder draws: lengths, overlong forms, surrogates, U+10FFFF.
TEST(Utf8SequenceAt, DecodesWellFormedSequencesAndRefusesTheRest) {
    const struct {
        std::string_view text;
        std::size_t length;  // 0: refused
        char32_t code_point;
    } cases[] = {
        {"A", 1, U'A'},
        {"\x7F", 1, 0x7F},
        {"\xC2\x80", 2, 0x80},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xF4\x90\x80\x80", 0, 0},      // U+110000
        {"\xC1\xBF", 0, 0},              // overlong U+007F
        {"\xE0\x9F\xBF", 0, 0},          // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong U+FFFF
        {"\xED\xA0\x80", 0, 0},          // U+D800
        {"\xED\xBF\xBF", 0, 0},          // U+DFFF
        {"\x80", 0, 0},                  // a continuation byte with no lead
        {"\xF8\x88\x80\x80\x80", 0, 0},  // a five-byte form
        {"\xE2\x82", 0, 0},              // cut at the end of the text
        {"\xE2\x41\x41", 0, 0},          // a lead byte followed by ASCII
    };
    for (const auto& c : cases) {
        const std::optional<Utf8Sequence> sequence = utf8_sequence_at(c.text, 0);
        if (c.length == 0) {
            EXPECT_FALSE(sequence) << escaped(c.text);
            continue;
        }
        ASSERT_TRUE(sequence) << escaped(c.text);
        EXPECT_EQ(sequence->length, c.length) << escaped(c.text);
        EXPECT_EQ(sequence->code_point, c.code_point) << escaped(c.text);
    }
    // A sequence inside a longer text is read from its own position and no further.
    EXPECT_EQ(utf8_sequence_at("a\xC3\xA9z", 1)->length, 2u);
    EXPECT_EQ(utf8_sequence_at("a\xC3\xA9z", 1)->code_point, 0xE9u);
}

TEST(EscapedText, JsonKeepsTheValueAndEscapesWhatTheWriterLeftRaw) {
    const std::string value = "del\x7f csi\xC2\x9B \xC2\xB5s esc\x1b";
    const std::string dumped = nlohmann::json{{"cpu", value}}.dump();
    const std::string shown = escaped_json(dumped);
    EXPECT_EQ(shown, "{\"cpu\":\"del\\u007f csi\\u009b \xC2\xB5s esc\\u001b\"}");
    EXPECT_EQ(nlohmann::json::parse(shown)["cpu"], value);
    // Both ends of the C1 range are escaped; the first character after it is kept.
    EXPECT_EQ(escaped_json(nlohmann::json("\xC2\x80|\xC2\x9F|\xC2\xA0").dump()),
              "\"\\u0080|\\u009f|\xC2\xA0\"");
}

// A markdown cell is one line: a carriage return, as a line feed, becomes a space.
TEST(EscapedText, MarkdownCellsTurnLineBreaksIntoSpaces) {
    EXPECT_EQ(escape_markdown("a\rb\nc\r\nd"), "a b c  d");
}

}  // namespace
}  // namespace kexbench::report
