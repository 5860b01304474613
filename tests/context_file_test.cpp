// context.txt: its lines byte for byte, its replacement and append, and its failures, from the
// module and from the real binary, which must stop before any run.
#include "context_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "core_clock.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace {

constexpr std::time_t START_2026_12_20_09_43_28 = 1797759808;

run_context known_context() {
    run_context context;
    context.version = "0.1.0";
    context.crypto_backend = "libsodium 1.0.18";
    context.crypto_library = "/usr/lib/x86_64-linux-gnu/libsodium.so.23.3.0";
    context.crypto_library_sha256 = std::string(64, 'a');
    context.crypto_code = "sandy2x (AVX, chosen at run time)";
    context.compiler = "g++ 12.2.0";
    context.build_flags =
        "Release, -mavx (AVX on, AVX2 off in kexbench's own code; libsodium picks its code at run "
        "time)";
    context.cpu_model = "AMD EPYC 7B13";
    context.allowed_cpus = "0-14";
    context.tsc_invariant = true;
    context.tsc_hz = 2596123456.4;
    context.governors = {"performance"};
    context.kernel_release = "6.1.0-18-amd64";
    context.clock_chain_adds = 65536;
    context.canary = "vpmuludq xmm (AVX) throughput, 12 independent chains";
    context.canary_ops = 24576;
    context.reference_exchanges = 1;
    context.run_cpu_time = true;
    context.started = START_2026_12_20_09_43_28;
    return context;
}

TEST(ContextFile, HeaderHoldsTheKeysInTheirOrder) {
    EXPECT_EQ(format_context_header(known_context()),
              "kexbench: 0.1.0\n"
              "crypto: libsodium 1.0.18\n"
              "crypto_library: /usr/lib/x86_64-linux-gnu/libsodium.so.23.3.0\n"
              "crypto_library_sha256: "
              "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
              "crypto_code: sandy2x (AVX, chosen at run time)\n"
              "compiler: g++ 12.2.0\n"
              "flags: Release, -mavx (AVX on, AVX2 off in kexbench's own code; libsodium picks "
              "its code at run time)\n"
              "cpu: AMD EPYC 7B13\n"
              "cpus: 0-14\n"
              "tsc_invariant: yes\n"
              "tsc_hz: 2596123456\n"
              "governor: performance\n"
              "kernel: 6.1.0-18-amd64\n"
              "take_turns: no\n"
              "clock_chain_adds: 65536\n"
              "canary: vpmuludq xmm (AVX) throughput, 12 independent chains\n"
              "canary_ops: 24576\n"
              "reference_exchanges: 1\n"
              "run_cpu_time: yes\n"
              "counts: 3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n"
              "runs_per_count: 1000\n"
              "started: 2026-12-20T09:43:28Z\n");
}

TEST(ContextFile, EachValueHasItsDocumentedFormEvenWhenUnknown) {
    struct {
        const char* name;
        void (*change)(run_context&);
        const char* expected_line;
    } cases[] = {
        {"counter not invariant", [](run_context& c) { c.tsc_invariant = false; },
         "tsc_invariant: no\n"},
        {"frequency rounds to the nearest Hz", [](run_context& c) { c.tsc_hz = 1999999999.5; },
         "tsc_hz: 2000000000\n"},
        {"frequency not estimated", [](run_context& c) { c.tsc_hz = 0.0; }, "tsc_hz: 0\n"},
        {"frequency not a number", [](run_context& c) { c.tsc_hz = std::nan(""); }, "tsc_hz: 0\n"},
        {"no governor exposed", [](run_context& c) { c.governors.clear(); },
         "governor: unavailable\n"},
        {"several governors",
         [](run_context& c) {
             c.governors = {"performance", "powersave"};
         },
         "governor: performance,powersave\n"},
        {"newline inside a value", [](run_context& c) { c.cpu_model = " AMD\nEPYC\r "; },
         "cpu: AMD EPYC\n"},
        {"empty value", [](run_context& c) { c.kernel_release.clear(); }, "kernel: unknown\n"},
        {"epoch", [](run_context& c) { c.started = 0; }, "started: 1970-01-01T00:00:00Z\n"},
        {"took turns", [](run_context& c) { c.take_turns = true; }, "take_turns: yes\n"},
        {"no canary",
         [](run_context& c) {
             c.canary = "unavailable (the CPU has no AVX)";
             c.canary_ops = 0;
         },
         "canary: unavailable (the CPU has no AVX)\ncanary_ops: 0\n"},
        {"a shorter sweep",
         [](run_context& c) {
             c.plan = {{3, 10, 20}, 100};
         },
         "counts: 3,10,20\nruns_per_count: 100\n"},
    };
    for (const auto& c : cases) {
        run_context context = known_context();
        c.change(context);
        const std::string header = format_context_header(context);
        EXPECT_NE(header.find(c.expected_line), std::string::npos) << c.name << ":\n" << header;
        EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 22) << c.name;
    }
}

// Without the canary none is read, so its length is 0 whatever CANARY_OPS says.
TEST(ContextFile, TheReadingsSetupGivesTheCanaryALengthOnlyWhenItRuns) {
    const struct {
        canary_support canary;
        const char* lines;
    } cases[] = {
        {{true, "vpmuludq xmm"}, "canary: vpmuludq xmm\ncanary_ops: 24576\n"},
        {{false, "unavailable (no AVX)"}, "canary: unavailable (no AVX)\ncanary_ops: 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        run_context context = known_context();
        record_readings_setup(context, c.canary);
        EXPECT_EQ(context.clock_chain_adds, CLOCK_CHAIN_ADDS);
        EXPECT_EQ(context.reference_exchanges, 1u);
        const std::string header = format_context_header(context);
        EXPECT_NE(header.find(c.lines), std::string::npos) << header;
    }
}

// The instruction count takes no readings: its header holds none of their keys, so that a reader
// sees a folder without readings files, not a core-clock reading of 0 adds.
TEST(ContextFile, AHeaderWithoutReadingsHoldsNoneOfTheirKeys) {
    run_context context = known_context();
    context.clock_chain_adds = 0;
    context.canary.clear();
    context.canary_ops = 0;
    context.reference_exchanges = 0;
    context.run_cpu_time = false;
    const std::string header = format_context_header(context);
    EXPECT_NE(header.find("take_turns: no\ncounts: 3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,"
                          "20\nruns_per_count: 1000\nstarted: 2026-12-20T09:43:28Z\n"),
              std::string::npos)
        << header;
    for (const char* key : {"clock_chain_adds", "canary", "reference_exchanges", "run_cpu_time"})
        EXPECT_EQ(header.find(key), std::string::npos) << key << ":\n" << header;
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 17);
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
    temp_dir dir;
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
    temp_dir dir;
    if (c.prepare != nullptr) c.prepare(dir.path / "context.txt");
    const auto before = file_names(dir.path);
    context_file_result result;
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
    temp_dir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directories(dir / "context.txt");
    const process_outcome outcome = run_process({KEXBENCH_BINARY, {}, dir, {}, {}});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_NE(outcome.standard_error.find("kexbench: cannot create context.txt: Is a directory\n"),
              std::string::npos)
        << outcome.standard_error;
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(file_names(dir), std::set<std::string>{"context.txt"}) << "a result file was written";
}

}  // namespace
