/*
 * Checks how the text of a sweep's context, lines of the form "key: value", becomes a RunContext,
 * and what is refused on the way. Most tests pass a string to parse_run_context, along with the
 * name its error messages should carry; the last one goes through read_run_context and a real
 * folder. Some turn the result back into lines with context_entries, so that a value lost or
 * changed in parsing shows as a difference in text. Absent keys leave their members empty, while
 * malformed or repeated ones throw InputError.
 */
#include "input/run_context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/result_file.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

// The unknown key stands before "finished", so a parser that stopped at it would lose the end
// time. Its value holds a second ": ", which must not make the line malformed.
constexpr const char* kFullContext =
    "kexbench: 0.1.0\n"
    "crypto: libsodium 1.0.18\n"
    "compiler: g++ 12.2.0\n"
    "flags: Release, -mavx (AVX on, AVX2 off in kexbench's own code)\n"
    "cpu: AMD EPYC 7B13\n"
    "cpus: 0-14\n"
    "tsc_invariant: yes\n"
    "tsc_hz: 2596123456\n"
    "governor: performance\n"
    "kernel: 6.1.0-18-amd64\n"
    "take_turns: yes\n"
    "clock_chain_adds: 20000\n"
    "canary: 64 independent vpmuludq, 4 chains of 16 (AVX)\n"
    "canary_ops: 4096\n"
    "reference_exchanges: 1\n"
    "started: 2026-12-20T09:43:28Z\n"
    "a_key_from_a_later_version: anything: at all\n"
    "finished: 2026-12-20T09:45:05Z\n";

TEST(RunContext, ReadsEveryKnownKeyAndIgnoresOthers) {
    const RunContext context = parse_run_context(kFullContext, "context.txt");
    EXPECT_EQ(context.kexbench, "0.1.0");
    EXPECT_EQ(context.crypto, "libsodium 1.0.18");
    EXPECT_EQ(context.compiler, "g++ 12.2.0");
    EXPECT_EQ(context.flags, "Release, -mavx (AVX on, AVX2 off in kexbench's own code)");
    EXPECT_EQ(context.cpu, "AMD EPYC 7B13");
    EXPECT_EQ(context.cpus, "0-14");
    EXPECT_EQ(context.tsc_invariant, true);
    // A double holds whole numbers exactly up to 2^53, far above this one, so the exact comparison
    // is sound.
    EXPECT_EQ(context.counter_hz(), 2596123456.0);
    EXPECT_EQ(context.governor, "performance");
    EXPECT_EQ(context.kernel, "6.1.0-18-amd64");
    EXPECT_EQ(context.take_turns, true);
    EXPECT_EQ(context.clock_chain_adds, 20000u);
    EXPECT_TRUE(context.readings_taken());
    EXPECT_EQ(context.canary, "64 independent vpmuludq, 4 chains of 16 (AVX)");
    EXPECT_EQ(context.canary_ops, 4096u);
    EXPECT_EQ(context.reference_exchanges, 1u);
    // Asserted rather than expected, because the lines below dereference both times.
    ASSERT_TRUE(context.started && context.finished);
    // From 09:43:28 to 09:45:05 is 1 minute 37 seconds, hence 97.
    EXPECT_EQ(*context.finished - *context.started, std::chrono::seconds(97));
    EXPECT_EQ(format_utc_time(*context.started), "2026-12-20T09:43:28Z");
    // Checked against a plain count of seconds since 1970 as well, since a mistake shared by
    // parsing and formatting would cancel out in the line above.
    EXPECT_EQ(context.started->time_since_epoch(), std::chrono::seconds(1797759808));
}

TEST(RunContext, EntriesGiveBackTheKnownLinesInTheFilesOrder) {
    std::string known;
    for (const ContextEntry& entry : context_entries(parse_run_context(kFullContext, "c")))
        known += entry.key + ": " + entry.text + "\n";
    std::string expected = kFullContext;
    const std::string unknown = "a_key_from_a_later_version: anything: at all\n";
    // If this line is changed in kFullContext but not here, find returns npos and erase throws
    // std::out_of_range.
    expected.erase(expected.find(unknown), unknown.size());
    EXPECT_EQ(known, expected);
}

// Every key of the format, each with a value of its type that no other key has: a key kept in
// another key's member, or read by another type than the format gives it, shows here.
TEST(RunContext, EveryKeyOfTheFormatIsReadByItsTypeIntoItsOwnField) {
    std::string text;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < formats::kContextKeys.size(); ++i) {
        const formats::ContextKey& key = formats::kContextKeys[i];
        std::string value;
        switch (key.type) {
            case formats::ContextType::text:
                value = "text of " + std::string(key.name);
                break;
            case formats::ContextType::yes_no:
                value = i % 2 ? "yes" : "no";
                break;
            case formats::ContextType::whole:
            case formats::ContextType::whole_above_0:
                // Counting from 1 keeps the first key from getting 0, which whole_above_0 refuses.
                value = std::to_string(i + 1);
                break;
            case formats::ContextType::hz:
                value = std::to_string(2'000'000'000 + i);
                break;
            case formats::ContextType::utc_time:
                // Starting at 10 keeps the seconds at two digits; they stay below 60 for an index
                // up to 49.
                value = "2026-12-20T09:43:" + std::to_string(10 + i) + "Z";
                break;
            case formats::ContextType::party_counts:
                value = "3," + std::to_string(i + 4);
                break;
        }
        text += std::string(key.name) + ": " + value + "\n";
        values.push_back(value);
    }
    // The parsed context is a temporary, gone at the end of this statement, so the entries must
    // not depend on it.
    const std::vector<ContextEntry> entries = context_entries(parse_run_context(text, "c"));
    // The loop below indexes kContextKeys and values by the entry's position, so a differing count
    // has to stop the test here.
    ASSERT_EQ(entries.size(), formats::kContextKeys.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const formats::ContextKey& key = formats::kContextKeys[i];
        SCOPED_TRACE(key.name);
        EXPECT_EQ(entries[i].key, key.name);
        EXPECT_EQ(entries[i].type, key.type);
        EXPECT_EQ(entries[i].text, values[i]);
        EXPECT_EQ(entries[i].value.index(), formats::context_value_index(key.type));
        // A value of another form is refused, in the words of the key's type.
        if (key.type == formats::ContextType::text) continue;
        try {
            // The value starts with digits on purpose: a number parser that stopped at the space
            // would take it as 12.
            parse_run_context(std::string(key.name) + ": 12 GHz\n", "c");
            ADD_FAILURE() << "accepted 12 GHz";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(formats::context_value_form(key.type)),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST(RunContext, AnOlderSweepTookNoReadings) {
    // Keys such as take_turns and clock_chain_adds are absent here, which is no error.
    const RunContext context = parse_run_context("cpu: x\ntsc_hz: 5\n", "c");
    EXPECT_FALSE(context.readings_taken());
    EXPECT_FALSE(context.take_turns);
}

TEST(RunContext, AnInterruptedSweepHasNoEndAndAnUnmeasuredFrequencyIsUnknown) {
    // The carriage return has to be dropped for "0" to read as a number, and the empty line is
    // skipped. A frequency of 0 parses, yet counter_hz() gives nothing for it.
    const RunContext context =
        parse_run_context("tsc_hz: 0\r\n\nstarted: 2026-01-01T00:00:00Z\n", "c");
    EXPECT_FALSE(context.finished);
    EXPECT_FALSE(context.counter_hz());
    EXPECT_FALSE(context.cpu);
}

TEST(RunContext, MalformedLinesNameTheFileAndLine) {
    // Each message need only occur within the error's text, so some cases give just its beginning.
    // Blank lines count towards the line numbers, a colon without a space after it is no
    // separator, and a repeated key is refused even when both values agree.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"cpu: x\nno separator\n", "ctx: line 2: expected 'key: value'"},
        {"cpu:x\n", "ctx: line 1: expected 'key: value'"},
        {": value\n", "ctx: line 1: expected 'key: value'"},
        {"tsc_hz: 2.6e9\n", "ctx: line 1: tsc_hz should be a whole number of Hz, not '2.6e9'"},
        {"tsc_hz: -5\n", "ctx: line 1: tsc_hz should be a whole number"},
        {"tsc_invariant: true\n", "ctx: line 1: tsc_invariant should be yes or no"},
        {"take_turns: 1\n", "ctx: line 1: take_turns should be yes or no, not '1'"},
        {"clock_chain_adds: 0\n", "ctx: line 1: clock_chain_adds should be a whole number above 0"},
        {"clock_chain_adds: 2e4\n", "ctx: line 1: clock_chain_adds should be a whole number"},
        {"canary_ops: \n", "ctx: line 1: canary_ops should be a whole number, not ''"},
        {"reference_exchanges: 0\n",
         "ctx: line 1: reference_exchanges should be a whole number above 0"},
        {"\nstarted: 2026-12-20 09:43:28\n", "ctx: line 2: started should be a UTC time"},
        {"finished: 2026-02-30T09:43:28Z\n", "ctx: line 1: finished should be a UTC time"},
        {"finished: 2026-12-20T24:00:00Z\n", "ctx: line 1: finished should be a UTC time"},
        // The second value would silently win: every time shown 2.6 times off.
        {"tsc_hz: 2600000000\ncpu: x\n\ntsc_hz: 1000000000\n",
         "ctx: lines 1 and 4 both give tsc_hz (a key is given once)"},
        {"cpu: x\ncpu: x\n", "ctx: lines 1 and 2 both give cpu"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parse_run_context(text, "ctx");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(RunContext, OnlyAPlausibleCounterFrequencyGivesTimes) {
    // Both bounds are inclusive: 10,000,000 and 100,000,000,000 are accepted, and one step outside
    // either is implausible. 0 is neither known nor implausible, so "not measured" stays distinct
    // from "measured wrongly".
    const struct {
        std::uint64_t hz;
        bool known, implausible;
    } cases[] = {
        {0, false, false},  // not measured
        {1, false, true},
        {9'999'999, false, true},
        {10'000'000, true, false},
        {2'596'123'456, true, false},
        {100'000'000'000, true, false},
        {100'000'000'001, false, true},
    };
    for (const auto& c : cases) {
        RunContext context;
        // Set directly, without the parser, so only the range check is under test.
        context.tsc_hz = c.hz;
        EXPECT_EQ(context.counter_hz().has_value(), c.known) << c.hz;
        EXPECT_EQ(context.counter_hz_implausible(), c.implausible) << c.hz;
    }
    // A context with no frequency at all is treated like one with 0.
    EXPECT_FALSE(RunContext{}.counter_hz_implausible());
}

TEST(RunContext, AFolderWithoutContextHasNoneAndAnUnreadableOneIsAnError) {
    const testing::TempDir dir;
    EXPECT_FALSE(read_run_context(dir.path()));
    dir.write("context.txt", "cpu: Test CPU\n");
    EXPECT_EQ(read_run_context(dir.path())->cpu, "Test CPU");
    std::filesystem::remove(dir.path() / "context.txt");
    // A directory under the file's name exists but can't be read as a file, whatever rights the
    // test runs with. The real file must be removed first, as the name would still be taken.
    std::filesystem::create_directory(dir.path() / "context.txt");
    EXPECT_THROW(read_run_context(dir.path()), InputError);
}

}  // namespace
}  // namespace kexbench::report
