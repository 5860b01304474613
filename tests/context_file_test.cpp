// context.txt: its lines byte for byte, its replacement and append, and its failures, from the
// module and from the real binary, which must stop before any run.
#include "context_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "core_clock_probe.hpp"
#include "format_samples.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

using namespace kexbench::bench;

namespace {

constexpr std::time_t START_2026_12_20_09_43_28 = 1797759808;

namespace fmt = kexbench::formats;

// Every key of the format with a value, as kexbench has them when it writes the header.
GatheredContext known_context() {
    GatheredContext context;
    context.recorded = format_samples::sample_context();
    context.recorded.finished.reset();
    return context;
}

// The lines of every key but "finished", in the format's order, as the record holds them.
std::string lines_of(const fmt::RunContext& context) {
    std::string lines;
    for (const fmt::ContextKey& key : fmt::kContextKeys)
        if (const auto value = fmt::context_value(context, key); value && key.name != "finished")
            lines += std::string(key.name) + ": " + fmt::context_value_text(*value) + "\n";
    return lines;
}

TEST(ContextFile, HeaderHoldsTheKeysInTheirOrder) {
    const GatheredContext context = known_context();
    const std::string lines = lines_of(context.recorded);
    EXPECT_EQ(format_context_header(context), lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'),
              static_cast<std::ptrdiff_t>(fmt::kContextKeys.size() - 1));
}

TEST(ContextFile, EachValueHasItsDocumentedFormEvenWhenUnknown) {
    struct {
        const char* name;
        void (*change)(GatheredContext&);
        const char* expected_line;
    } cases[] = {
        {"counter invariant", [](GatheredContext& c) { c.recorded.tsc_invariant = true; },
         "tsc_invariant: yes\n"},
        {"counter not invariant", [](GatheredContext& c) { c.recorded.tsc_invariant = false; },
         "tsc_invariant: no\n"},
        {"frequency rounds to the nearest Hz",
         [](GatheredContext& c) { record_counter_hz(c, 1999999999.5); }, "tsc_hz: 2000000000\n"},
        {"frequency below a half Hz rounds down",
         [](GatheredContext& c) { record_counter_hz(c, 2596123456.4); }, "tsc_hz: 2596123456\n"},
        {"frequency not estimated", [](GatheredContext& c) { record_counter_hz(c, 0.0); },
         "tsc_hz: 0\n"},
        {"frequency not a number", [](GatheredContext& c) { record_counter_hz(c, std::nan("")); },
         "tsc_hz: 0\n"},
        {"no governor exposed", [](GatheredContext& c) { record_governors(c, {}); },
         "governor: unavailable\n"},
        {"several governors",
         [](GatheredContext& c) {
             record_governors(c, {"performance", "powersave"});
         },
         "governor: performance,powersave\n"},
        {"newline inside a value", [](GatheredContext& c) { c.recorded.cpu = " AMD\nEPYC\r "; },
         "cpu: AMD EPYC\n"},
        {"empty value", [](GatheredContext& c) { c.recorded.kernel = ""; }, "kernel: unknown\n"},
        {"epoch", [](GatheredContext& c) { c.recorded.started = fmt::UtcSeconds{}; },
         "started: 1970-01-01T00:00:00Z\n"},
        {"did not take turns", [](GatheredContext& c) { c.recorded.take_turns = false; },
         "take_turns: no\n"},
        {"took turns", [](GatheredContext& c) { c.recorded.take_turns = true; },
         "take_turns: yes\n"},
        {"no canary",
         [](GatheredContext& c) {
             c.recorded.canary = "unavailable (the CPU has no AVX)";
             c.recorded.canary_ops = 0;
         },
         "canary: unavailable (the CPU has no AVX)\ncanary_ops: 0\n"},
        {"the full sweep", [](GatheredContext& c) { record_plan(c, full_sweep()); },
         "counts: 3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\nruns_per_count: 1000\n"},
        {"a shorter sweep",
         [](GatheredContext& c) {
             record_plan(c, {{3, 10, 20}, 100});
         },
         "counts: 3,10,20\nruns_per_count: 100\n"},
    };
    for (const auto& c : cases) {
        GatheredContext context = known_context();
        c.change(context);
        const std::string header = format_context_header(context);
        EXPECT_NE(header.find(c.expected_line), std::string::npos) << c.name << ":\n" << header;
        EXPECT_EQ(std::count(header.begin(), header.end(), '\n'),
                  static_cast<std::ptrdiff_t>(fmt::kContextKeys.size() - 1))
            << c.name;
    }
}

// Without the canary none is read, so its length is 0 whatever kCanaryOps says.
TEST(ContextFile, TheReadingsSetupGivesTheCanaryALengthOnlyWhenItRuns) {
    const struct {
        CanarySupport canary;
        const char* lines;
    } cases[] = {
        {{true, "vpmuludq xmm"}, "canary: vpmuludq xmm\ncanary_ops: 24576\n"},
        {{false, "unavailable (no AVX)"}, "canary: unavailable (no AVX)\ncanary_ops: 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        GatheredContext context = known_context();
        record_readings_setup(context, c.canary);
        EXPECT_EQ(context.recorded.clock_chain_adds, kClockChainAdds);
        EXPECT_EQ(context.recorded.reference_exchanges, 1u);
        EXPECT_EQ(context.recorded.run_cpu_time, true);
        const std::string header = format_context_header(context);
        EXPECT_NE(header.find(c.lines), std::string::npos) << header;
    }
}

// The instruction count takes no readings: its header holds none of their keys, so that a reader
// sees a folder without readings files, not a core-clock reading of 0 adds. Every other key but
// "finished" is measured before the first count.
TEST(ContextFile, AHeaderWithoutReadingsHoldsEveryKeyButTheirs) {
    const std::set<std::string_view> readings_keys{"clock_chain_adds", "canary", "canary_ops",
                                                   "reference_exchanges", "run_cpu_time"};
    std::vector<std::string> expected;
    for (const fmt::ContextKey& key : fmt::kContextKeys)
        if (!readings_keys.contains(key.name) && key.name != "finished")
            expected.emplace_back(key.name);
    const std::string header = format_context_header(gather_context());
    std::vector<std::string> keys;
    for (std::size_t start = 0; start < header.size(); start = header.find('\n', start) + 1)
        keys.push_back(header.substr(start, header.find(": ", start) - start));
    EXPECT_EQ(keys, expected) << header;
}

TEST(ContextFile, FinishedLineIsUtcInWholeSeconds) {
    EXPECT_EQ(format_finished_line(START_2026_12_20_09_43_28 + 97),
              "finished: 2026-12-20T09:45:05Z\n");
}

TEST(ContextFile, CpuListUsesRangesForRunsOfTwoOrMore) {
    const struct {
        std::vector<int> cpus;
        const char* expected;
    } cases[] = {
        {{3}, "3"},
        {{0, 1}, "0-1"},
        {{0, 1, 2, 3, 7}, "0-3,7"},
        {{1, 3, 5}, "1,3,5"},
        {{0, 2, 3, 4, 10, 11}, "0,2-4,10-11"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format_cpu_list(c.cpus), c.expected);
}

TEST(ContextFile, HeaderReplacesAnOldFileAndTheFinishedLineFollowsIt) {
    TempDir dir;
    std::ofstream(dir.path / "context.txt") << std::string(5000, 'x') << "\nfinished: old\n";
    in_directory(dir.path, [] {
        EXPECT_TRUE(write_context_header(known_context()).ok);
        EXPECT_TRUE(append_finished_line(START_2026_12_20_09_43_28 + 97).ok);
    });
    EXPECT_EQ(read_file(dir.path / "context.txt"),
              format_context_header(known_context()) + "finished: 2026-12-20T09:45:05Z\n");
    EXPECT_EQ(file_names(dir.path), std::set<std::string>{"context.txt"}) << "temporary file left";
}

struct FailureCase {
    const char* name;
    void (*prepare)(const std::filesystem::path& file);
    bool header;  // false: the finished line
    const char* failed_step;
    int os_error;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ContextFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ContextFileFailure, NamesTheFileTheStepAndTheReasonAndLeavesNoTemporaryFile) {
    const FailureCase& c = GetParam();
    TempDir dir;
    if (c.prepare != nullptr) c.prepare(dir.path / "context.txt");
    const auto before = file_names(dir.path);
    ContextFileResult result;
    in_directory(dir.path, [&] {
        result = c.header ? write_context_header(known_context())
                          : append_finished_line(START_2026_12_20_09_43_28);
    });
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.failed_step, c.failed_step);
    EXPECT_EQ(result.os_error, c.os_error) << std::strerror(result.os_error);
    EXPECT_EQ(context_file_failure_message(result), c.message);
    EXPECT_EQ(file_names(dir.path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContextFileFailure,
    ::testing::Values(
        FailureCase{
            "header_over_a_directory",
            [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
            true, "create", EISDIR, "kexbench: cannot create context.txt: Is a directory"},
        FailureCase{"finished_line_on_a_full_disk",
                    [](const std::filesystem::path& file) {
                        std::filesystem::create_symlink("/dev/full", file);
                    },
                    false, "write", ENOSPC,
                    "kexbench: cannot write context.txt: No space left on device"},
        FailureCase{"finished_line_after_the_header_was_removed", nullptr, false, "write", ENOENT,
                    "kexbench: cannot write context.txt: No such file or directory"}),
    [](const auto& info) { return info.param.name; });

TEST(ContextFileInTheBinary, UncreatableContextFileStopsBeforeAnyRun) {
    TempDir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directories(dir / "context.txt");
    const ProcessOutcome outcome = run_process({KEXBENCH_BINARY, {}, dir, {}, {}});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_NE(outcome.standard_error.find("kexbench: cannot create context.txt: Is a directory\n"),
              std::string::npos)
        << outcome.standard_error;
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(file_names(dir), std::set<std::string>{"context.txt"}) << "a result file was written";
}

}  // namespace
