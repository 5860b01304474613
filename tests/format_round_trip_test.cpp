// What kexbench writes, kexbench-report reads back unchanged: a context.txt with every key, a
// result file and a readings file written by kexbench's own writers (format_round_trip_writer),
// read by the report's readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format_samples.hpp"
#include "input/readings_file.hpp"
#include "input/result_file.hpp"
#include "input/run_context.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace {

using namespace kexbench::report;

std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class FormatRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        const ProcessOutcome result =
            run_process({FORMAT_ROUND_TRIP_WRITER, {dir_.path.string()}, dir_.path, {}, ""});
        ASSERT_TRUE(result.exited && result.exit_status == 0) << result.standard_error;
    }
    TempDir dir_;
};

TEST_F(FormatRoundTrip, TheContextReadsBackKeyForKeyAndLineForLine) {
    const auto context = read_run_context(dir_.path);
    ASSERT_TRUE(context);
    const RunContext expected = format_samples::sample_context();
    // Every key of the format, in its order: a key the writer dropped or moved shows here.
    const std::vector<ContextEntry> entries = context_entries(expected);
    ASSERT_EQ(entries.size(), kexbench::formats::kContextKeys.size());
    EXPECT_EQ(context_entries(*context), entries);
    EXPECT_TRUE(*context == expected);
    std::string lines;
    for (const ContextEntry& entry : entries) lines += entry.key + ": " + entry.text + "\n";
    EXPECT_EQ(text_of(dir_.path / "context.txt"), lines);
    EXPECT_TRUE(context->readings_taken());
    EXPECT_EQ(context->party_counts(), std::vector<unsigned>{format_samples::kParties});
    ASSERT_TRUE(context->started && context->finished);
    EXPECT_EQ(context->finished->time_since_epoch().count(), format_samples::kFinished);
}

TEST_F(FormatRoundTrip, ResultsAndReadingsReadBackValueForValue) {
    const auto path = dir_.path / std::to_string(format_samples::kParties);
    EXPECT_EQ(read_result_file(path.string() + ".txt"), format_samples::sample_results());
    const auto readings = read_readings_file(path.string() + ".readings.txt");
    ASSERT_TRUE(readings);
    std::vector<std::array<std::uint64_t, 5>> values;
    for (const RunReading& reading : *readings)
        values.push_back({reading.chain_ticks, reading.canary_ticks, reading.reference_ticks,
                          reading.cpu_microseconds.value_or(UINT64_MAX - 1),
                          reading.reference_cpu_microseconds.value_or(UINT64_MAX - 1)});
    EXPECT_EQ(values, format_samples::sample_readings());
}

}  // namespace
