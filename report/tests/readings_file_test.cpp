/*
 * Tests two steps: parsing the text of one readings file, and joining the parsed lines to a
 * sweep's runs. The parser tests hand strings to parse_readings and compare either the rows or the
 * text of the InputError. The sweep tests write files into a TempDir and call record_sweep with a
 * context parsed from a string; that context decides whether the files count at all and which
 * columns they must have. Messages are compared in their wording, so rewording an error means
 * changing the tables here.
 */
#include "input/readings_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/recorded_sweep.hpp"
#include "input/result_file.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::TempDir;

// Turns a parse into a string that can be compared. "accepted" holds none of the expected messages
// and lacks the file prefix, so a text that wrongly parses fails both checks of the caller. Only
// InputError is caught; another exception type would fail the test by itself.
std::string error_of(std::string_view text) {
    try {
        parse_readings(text, "7.readings.txt");
    } catch (const InputError& error) {
        return error.what();
    }
    return "accepted";
}

// Five columns as kexbench writes them, or the older four (no reference CPU time), three (no CPU
// time) and two (no reference: its ticks read 0).
TEST(ReadingsFile, ReadsOneLinePerRunInOrderInEveryForm) {
    // The columns are the chain's ticks, the canary's ticks, the reference's ticks, the run's CPU
    // time and the reference's CPU time. 18446744073709551615 is 2^64 - 1, the largest value a
    // column takes. The canary's ticks and both CPU times may be 0; the chain's and a written
    // reference's may not.
    EXPECT_EQ(parse_readings("61178 6942 14022 0 31\n1 0 1 18446744073709551615 0\n", "f"),
              (std::vector<RunReading>{{61178, 6942, 14022, 0, 31},
                                       {1, 0, 1, 18446744073709551615u, 0}}));
    // The expected rows leave out the fields of the absent columns, so the parser must leave those
    // equal to what a RunReading holds when they are not given.
    EXPECT_EQ(parse_readings("61178 6942 14022 0\n1 0 1 18446744073709551615\n", "f"),
              (std::vector<RunReading>{{61178, 6942, 14022, 0}, {1, 0, 1, 18446744073709551615u}}));
    EXPECT_EQ(
        parse_readings("61178 6942 14022\n18446744073709551615 0 1\n1 7 18446744073709551615\n",
                       "f"),
        (std::vector<RunReading>{
            {61178, 6942, 14022}, {18446744073709551615u, 0, 1}, {1, 7, 18446744073709551615u}}));
    // With two columns the reference's ticks come out as 0. A 0 written in the third column would
    // look the same, and the table below has it refused.
    EXPECT_EQ(
        parse_readings("61178 6942\n18446744073709551615 0\n1 7\n", "f"),
        (std::vector<RunReading>{{61178, 6942, 0}, {18446744073709551615u, 0, 0}, {1, 7, 0}}));
    EXPECT_EQ(readings_file_name(7), "7.readings.txt");
}

TEST(ReadingsFile, RefusesAnythingButTheWrittenFormNamingTheLineAndTheFault) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "7.readings.txt: empty (expected one line per run)"},
        {"5 6\n5 6", "line 2: expected the end of the line, found the end of the file"},
        {"5 6\n5", "line 2: expected one space after the chain's ticks, found the end of the file"},
        {"5  6\n", "line 1: expected the canary's ticks (a decimal integer), found a space"},
        {"5\t6\n", "line 1: expected one space after the chain's ticks, found a tab"},
        {"5 6 7 8 9 10\n", "line 1: expected the end of the line, found a space"},
        {"5 6 7 8 9\n5 6 7 8\n",
         "line 2: expected one space and the reference's CPU time, as on line 1, found the end "
         "of the line"},
        {"5 6 7 8\n5 6 7 8 9\n",
         "line 2: a fifth column (the reference's CPU time), where line 1 has four"},
        {"5 6 7 8 \n",
         "line 1: expected the reference's CPU time (a decimal integer), found the end of the "
         "line"},
        {"5 6 7 8 09\n", "line 1: the reference's CPU time has leading zeros"},
        {"5 6 7 8 18446744073709551616\n",
         "line 1: the reference's CPU time is larger than 2^64 - 1"},
        {"5 6 7 8\n5 6 7\n",
         "line 2: expected one space and the run's CPU time, as on line 1, found the end of "
         "the line"},
        {"5 6 7\n5 6 7 8\n",
         "line 2: a fourth column (the run's CPU time), where line 1 has three"},
        {"5 6 7\n5 6 7\n5 6\n",
         "line 3: expected one space and the reference's ticks, as on line 1, found the end of "
         "the line"},
        {"5 6\n5 6 7\n", "line 2: a third column (the reference's ticks), where line 1 has two"},
        {"5 6 7\n5 6 0\n", "line 2: the reference's ticks are 0"},
        {"5 6 07\n", "line 1: the reference's ticks has leading zeros"},
        {"5 6 7 \n",
         "line 1: expected the run's CPU time (a decimal integer), found the end of the line"},
        {"5 6 7 08\n", "line 1: the run's CPU time has leading zeros"},
        {"5 6 \n",
         "line 1: expected the reference's ticks (a decimal integer), found the end "
         "of the line"},
        {"5 6 7", "line 1: expected the end of the line, found the end of the file"},
        {"5 6\r\n", "line 1: expected the end of the line, found a carriage return"},
        {"5 6\n\n",
         "line 2: expected the chain's ticks (a decimal integer), found the end of the line"},
        {" 5 6\n", "line 1: expected the chain's ticks (a decimal integer), found a space"},
        {"-5 6\n", "line 1: expected the chain's ticks (a decimal integer), found '-'"},
        {"5 +6\n", "line 1: expected the canary's ticks (a decimal integer), found '+'"},
        {"05 6\n", "line 1: the chain's ticks has leading zeros"},
        {"5 00\n", "line 1: the canary's ticks has leading zeros"},
        {"18446744073709551616 6\n", "line 1: the chain's ticks is larger than 2^64 - 1"},
        {"1 2\n0 6\n", "line 2: the chain's ticks are 0 (a chain takes time)"},
        {"5,6\n", "line 1: expected one space after the chain's ticks, found ','"},
    };
    for (const auto& [text, message] : cases) {
        const std::string error = error_of(text);
        EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the file's name.
        EXPECT_EQ(error.rfind("7.readings.txt: ", 0), 0u) << error;
    }
}

// At 1 GHz a run of T ticks lasts T / 1000 us: preempted when that exceeds its CPU time by more
// than 5 % of it plus 20 us.
TEST(ReadingsFile, ARunIsPreemptedWhenItsTicksOutlastItsCpuTimeBeyondTheMargin) {
    struct Case {
        std::uint64_t ticks, cpu_us;
        bool preempted;
    };
    // The 5 % is taken of the elapsed time, not of the CPU time. 100'000 ticks are 100 us, which
    // allows 5 + 20 = 25 us: 75 us of CPU time leaves exactly 25 and still passes, 74 us leaves 26
    // and counts as preempted.
    const Case cases[] = {
        {1'000'000, 1000, false},  // 1000 us of 1000
        {1'000'000, 931, false},   // 69 us over: 5 % (50) + 20 = 70 allowed
        {1'000'000, 929, true},    // 71 us over
        {100'000, 75, false},      // short run: the 20 us slack dominates
        {100'000, 74, true},
        {1'000'000, 2000, false},   // more CPU time than ticks: never preempted
        {30'000'000, 15000, true},  // half of a 30 ms run taken by another process
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats::run_preempted(c.ticks, c.cpu_us, 1e9), c.preempted)
            << c.ticks << " ticks, " << c.cpu_us << " us";
    // Without a frequency the ticks cannot be turned into time, so the answer must be false even
    // for a CPU time of 0.
    EXPECT_FALSE(formats::run_preempted(1'000'000, 0, 0)) << "an unknown counter frequency";
}

TEST(ReadingsFile, AnAbsentFileIsNothingAndAnUnreadableOneIsAnError) {
    const TempDir dir;
    EXPECT_FALSE(read_readings_file(dir.path() / "3.readings.txt"));
    // A folder under the file's name exists but cannot be read as a file. That must throw, where a
    // name that does not exist gives an empty result.
    dir.folder("4.readings.txt");
    EXPECT_THROW(read_readings_file(dir.path() / "4.readings.txt"), InputError);
}

// The clock_chain_adds line is what makes record_sweep expect readings. With neither
// reference_exchanges nor run_cpu_time, this context fits files of two columns; tests append those
// lines to ask for more.
constexpr const char* kReadingsContext = "tsc_hz: 2000000000\nclock_chain_adds: 1000\n";

// A count's readings, nothing for a run without one.
std::vector<std::optional<RunReading>> readings_of(const RecordedCount& count) {
    // Keeps run order and an empty entry for a run without a reading, so one comparison checks
    // both the values and which run each belongs to.
    std::vector<std::optional<RunReading>> readings;
    for (const RecordedRun& run : count.runs) readings.push_back(run.reading);
    return readings;
}

TEST(RecordedSweep, JoinsEachRunToItsLineAndNamesTheMissingFiles) {
    const TempDir dir;
    // Only the count of 3 gets a file. The count of 4 has runs but no readings, which must be
    // reported and not thrown.
    dir.write("3.readings.txt", "500 40\n510 41\n");
    const Sweep sweep{dir.path(), {{3, {100, 200}}, {4, {300, 400}}}};
    const RecordedSweep readings = record_sweep(sweep, parse_run_context(kReadingsContext, "c"));
    EXPECT_EQ(readings.folder, dir.path());
    EXPECT_EQ(readings.chain_adds, 1000u);
    ASSERT_EQ(readings.counts.size(), 2u);
    const RecordedCount &three = readings.counts[0], &four = readings.counts[1];
    EXPECT_EQ(three.parties, 3u);
    EXPECT_EQ(three.runs[0].ticks, 100u);
    EXPECT_EQ(three.runs[1].ticks, 200u);
    // Lines are joined by position: the first line goes to the run of 100 ticks, the second to the
    // run of 200.
    EXPECT_EQ(readings_of(three),
              (std::vector<std::optional<RunReading>>{RunReading{500, 40}, RunReading{510, 41}}));
    EXPECT_TRUE(three.has_readings());
    EXPECT_EQ(four.parties, 4u);
    EXPECT_EQ(four.runs[1].ticks, 400u);
    // The count without a file keeps its runs and their ticks; only the readings are absent, and
    // the path that was looked for is listed in missing.
    EXPECT_FALSE(four.has_readings());
    EXPECT_EQ(readings.missing, (std::vector{dir.path() / "4.readings.txt"}));
    EXPECT_FALSE(readings.complete());
}

TEST(RecordedSweep, AFolderWhoseContextTookNoReadingsHasNoneEvenBesideItsFiles) {
    const TempDir dir;
    dir.write("3.readings.txt", "500 40\n");
    const Sweep sweep{dir.path(), {{3, {100}}}};
    // Two ways to have taken no readings: no context at all, and a context without
    // clock_chain_adds. The file on disk must then be ignored, although it would parse and has one
    // line for the one run.
    for (const std::optional<RunContext>& context :
         {std::optional<RunContext>{}, std::optional(parse_run_context("tsc_hz: 5\n", "c"))}) {
        const RecordedSweep readings = record_sweep(sweep, context);
        EXPECT_FALSE(readings.chain_adds);
        ASSERT_EQ(readings.counts.size(), 1u);
        EXPECT_EQ(readings.counts[0].runs[0].ticks, 100u);
        EXPECT_FALSE(readings.counts[0].has_readings());
        // Nothing was expected, so nothing is missing; complete() is false all the same, so an
        // empty missing list does not by itself mean that readings are there.
        EXPECT_TRUE(readings.missing.empty());
        EXPECT_FALSE(readings.complete());
    }
}

// The reference's column is there exactly when context.txt says it was read, the CPU times'
// (the run's, and the reference's beside it) when it says run_cpu_time.
TEST(RecordedSweep, AFileWhoseFormDisagreesWithTheContextIsAnError) {
    const TempDir dir;
    const Sweep sweep{dir.path(), {{3, {100}}}};
    const std::string path = (dir.path() / "3.readings.txt").string();
    // The message names context.txt in the sweep's folder, even though the context here is parsed
    // from a string under the name "c" and no such file is written.
    const std::string context = (dir.path() / "context.txt").string();
    // Each file is well formed by itself; only its number of columns conflicts with the context
    // beside it. The cases cover a column too few and a column too many, for the reference and for
    // the CPU times.
    const struct {
        const char* file;
        std::string context_text, error;
    } cases[] = {
        {"500 40\n", std::string(kReadingsContext) + "reference_exchanges: 1\n",
         path + ": two columns, but " + context +
             " says the reference was read (reference_exchanges)"},
        {"500 40 90\n", kReadingsContext,
         path + ": three columns, but " + context +
             " has no reference_exchanges (the third column's length)"},
        {"500 40 90 7 3\n", std::string(kReadingsContext) + "reference_exchanges: 1\n",
         path + ": five columns, but " + context + " does not say run_cpu_time: yes"},
        {"500 40 90\n",
         std::string(kReadingsContext) + "reference_exchanges: 1\nrun_cpu_time: yes\n",
         path + ": no CPU-time column, but " + context +
             " says run_cpu_time: yes (a fourth column)"},
    };
    for (const auto& c : cases) {
        dir.write("3.readings.txt", c.file);
        try {
            record_sweep(sweep, parse_run_context(c.context_text, "c"));
            // Reached only if record_sweep did not throw. It records a failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << c.file << " accepted";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
    // The counterpart that agrees: three columns with reference_exchanges and no run_cpu_time are
    // accepted, so the refusals above come from the disagreement and not from the form itself.
    dir.write("3.readings.txt", "500 40 90\n");
    EXPECT_EQ(readings_of(record_sweep(sweep, parse_run_context(std::string(kReadingsContext) +
                                                                    "reference_exchanges: 1\n",
                                                                "c"))
                              .counts.at(0)),
              (std::vector<std::optional<RunReading>>{RunReading{500, 40, 90}}));
}

// A result file cut short in a copy beside its full readings: that count's readings are left
// out, naming both files, and the other counts' are kept.
TEST(RecordedSweep, AReadingsFileWithAnotherRunCountIsLeftOutNamingBothFiles) {
    const TempDir dir;
    dir.write("3.readings.txt", "500 40\n");
    dir.write("4.readings.txt", "500 40\n");
    // The count of 3 has two runs but one line of readings, while the count of 4 has one of each.
    const Sweep sweep{dir.path(), {{3, {100, 200}}, {4, {300}}}};
    const RecordedSweep readings = record_sweep(sweep, parse_run_context(kReadingsContext, "c"));
    EXPECT_FALSE(readings.complete());
    // The single line is not given to the first run: with the numbers differing, nothing shows
    // which run it belongs to. Both runs stay, without readings.
    EXPECT_FALSE(readings.counts.at(0).has_readings());
    EXPECT_EQ(readings.counts.at(0).runs.size(), 2u);
    EXPECT_TRUE(readings.counts.at(1).has_readings());
    // A file that is there but does not fit is listed in unmatched, with both paths and a ready
    // message.
    ASSERT_EQ(readings.unmatched.size(), 1u);
    EXPECT_EQ(readings.unmatched[0].readings, dir.path() / "3.readings.txt");
    EXPECT_EQ(readings.unmatched[0].result, dir.path() / "3.txt");
    EXPECT_EQ(readings.unmatched[0].message,
              (dir.path() / "3.readings.txt").string() + ": 1 line, but " +
                  (dir.path() / "3.txt").string() + " has 2 runs (one line per run, in run order)");
}

}  // namespace
}  // namespace kexbench::report
