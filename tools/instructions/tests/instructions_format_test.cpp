// The instruction-count files' grammar: what the writers produce reads back the same, and the
// readers refuse every other text.
#include "formats/instructions_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

namespace formats = kexbench::formats;

TEST(InstructionsFormat, CountsAndContextRoundTrip) {
    const std::vector<std::uint64_t> counts{3170744, 1, 18446744073709551615ull};
    const std::string text = formats::format_instructions(counts);
    EXPECT_EQ(text, "3170744\n1\n18446744073709551615\n");
    EXPECT_EQ(formats::parse_instructions(text), counts);

    const formats::CountingContext context{"callgrind", "3.19.0", 10, "Ir"};
    const std::string context_text = formats::format_counting_context(context);
    EXPECT_EQ(context_text, "tool: callgrind\nvalgrind: 3.19.0\nruns: 10\nevent: Ir\n");
    EXPECT_EQ(formats::parse_counting_context(context_text), context);

    EXPECT_EQ(formats::instructions_file_name(7), "7.instructions.txt");
    EXPECT_EQ(formats::window_dump_label(20, 999), "kexbench window N=20 run=999");
    EXPECT_EQ(formats::parse_window_dump_label("kexbench window N=20 run=999"),
              (formats::WindowLabel{20, 999}));
}

TEST(InstructionsFormat, RefusesAnyOtherText) {
    for (const char* text : {"", "12", "12\n\n", "012\n", "-5\n", "+5\n", "0\n", "5 \n", "5\r\n",
                             "1\n2", "18446744073709551616\n", "1.5\n"}) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        EXPECT_THROW(formats::parse_instructions(text), formats::InstructionsParseError);
    }
    std::string too_many;
    for (unsigned i = 0; i <= formats::kMaxCountedRuns; ++i) too_many += "5\n";
    EXPECT_THROW(formats::parse_instructions(too_many), formats::InstructionsParseError);

    for (const char* text :
         {"", "tool: callgrind\nvalgrind: 3.19.0\nruns: 10\n",
          "valgrind: 3.19.0\ntool: callgrind\nruns: 10\nevent: Ir\n",
          "tool: callgrind\nvalgrind: 3.19.0\nruns: 0\nevent: Ir\n",
          "tool: callgrind\nvalgrind: 3.19.0\nruns: 1001\nevent: Ir\n",
          "tool: callgrind\nvalgrind: 3.19.0\nruns: 10\nevent: Ir\nextra: 1\n"}) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        EXPECT_THROW(formats::parse_counting_context(text), formats::InstructionsParseError);
    }
    for (const char* label :
         {"kexbench window N=3", "kexbench window N=03 run=1", "kexbench window N=3 run=-1",
          "window N=3 run=1", "kexbench window N=3 run=1 "})
        EXPECT_FALSE(formats::parse_window_dump_label(label)) << label;
}

// The refusals say what is wrong, so that a file cut short, edited or from another tool is told
// apart from one that merely misses a key.
TEST(InstructionsFormat, RefusalsNameTheFault) {
    struct refusal {
        const char* text;
        const char* message;
    };
    for (const refusal& r : {refusal{"1\n2", "the last line is not ended"},
                             refusal{"12", "the last line is not ended"},
                             refusal{"1\n\n", "line 2: expected a decimal count"},
                             refusal{"1\n0\n", "line 2: a count of 0"}}) {
        SCOPED_TRACE(r.text);
        try {
            formats::parse_instructions(r.text);
            ADD_FAILURE() << "accepted";
        } catch (const formats::InstructionsParseError& error) {
            EXPECT_NE(std::string(error.what()).find(r.message), std::string::npos) << error.what();
        }
    }
    constexpr const char* kHead = "tool: callgrind\nvalgrind: 3.19.0\nruns: 10\n";
    for (const refusal& r : {
             refusal{"tool: cachegrind\nvalgrind: 3.19.0\nruns: 10\nevent: Ir\n",
                     "line 1: tool must be callgrind, not 'cachegrind'"},
             refusal{"event: Dr\n", "line 4: event must be Ir (instructions executed), not 'Dr'"},
             refusal{"event: Ir\nextra: 1\n", "line 5: unknown key 'extra'"},
             refusal{"event: Ir\nruns: 10\n", "line 5: unexpected text after 'event'"},
             refusal{"cost: 5\nevent: Ir\n", "line 4: unknown key 'cost'"},
             refusal{"runs: 10\n", "line 4: expected 'event: ...', found 'runs'"},
             refusal{"event Ir\n", "line 4: expected 'event: ...'"},
         }) {
        // Cases that start with "tool" are whole files; the others follow three good lines.
        const std::string text =
            std::string_view(r.text).starts_with("tool") ? r.text : kHead + std::string(r.text);
        SCOPED_TRACE(text);
        try {
            formats::parse_counting_context(text);
            ADD_FAILURE() << "accepted";
        } catch (const formats::InstructionsParseError& error) {
            EXPECT_NE(std::string(error.what()).find(r.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
