// The real kexbench binary: one complete sweep, checked line by line and file by file, and the
// failures that must stop it with a message and a non-zero status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "formats/context_format.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace {

constexpr int FIRST_COUNT = 3;
constexpr int LAST_COUNT = 20;

ProcessOutcome run_kexbench(const std::filesystem::path& dir,
                            std::vector<std::string> arguments = {},
                            std::vector<std::string> environment = {},
                            std::string stdout_path = {}) {
    return run_process({KEXBENCH_BINARY, std::move(arguments), dir, std::move(environment),
                        std::move(stdout_path)});
}

class FullSweep : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = new TempDir;
        dir = root->path / "results";
        std::filesystem::create_directory(dir);
        // A longer stale file must be replaced, not overwritten in place.
        std::ofstream(dir / "3.txt") << std::string(100000, '7') << ",";
        // context.txt's times are UTC whatever the zone: in one 9:30 west of UTC, local times
        // labelled Z would put "finished" hours before 20.txt was written.
        outcome = run_kexbench(dir, {}, {"TZ=<-0930>9:30"});
    }
    static void TearDownTestSuite() { delete root; }

    static TempDir* root;
    static std::filesystem::path dir;
    static ProcessOutcome outcome;
};

TempDir* FullSweep::root = nullptr;
std::filesystem::path FullSweep::dir;
ProcessOutcome FullSweep::outcome;

struct ParsedBlock {
    int parties;
    std::string failures;
    double total;
    double average;
    long long cycles;
    double cov;
};

TEST_F(FullSweep, ExitsZero) {
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
}

TEST_F(FullSweep, StandardOutputIsEighteenBlocksEachAfterItsWroteLine) {
    static const std::regex block_pattern(
        "Wrote to (\\d+)\\.txt\n"
        "PARTIES: (\\d+)\\.\n"
        "There was (\\d+\\.\\d{6}) percentage failures\\.\n"
        "Total: (\\d+\\.\\d{6})\\. Avg (\\d+\\.\\d{6})s on average\\.\n"
        "Cycles: (\\d+), COV: (\\d+\\.\\d{6})\n\n");
    const std::string& text = outcome.standard_output;
    std::vector<ParsedBlock> blocks;
    auto position = text.cbegin();
    std::smatch match;
    while (position != text.cend()) {
        ASSERT_TRUE(std::regex_search(position, text.cend(), match, block_pattern,
                                      std::regex_constants::match_continuous))
            << "unexpected output at offset " << (position - text.cbegin()) << ": "
            << std::string(position, std::min(position + 80, text.cend()));
        EXPECT_EQ(match[1], match[2]) << "file line and block disagree";
        blocks.push_back({std::stoi(match[2]), match[3], std::stod(match[4]), std::stod(match[5]),
                          std::stoll(match[6]), std::stod(match[7])});
        position = match[0].second;
    }

    ASSERT_EQ(blocks.size(), 18u);
    long long previous_cycles = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const ParsedBlock& block = blocks[i];
        EXPECT_EQ(block.parties, FIRST_COUNT + static_cast<int>(i));
        EXPECT_EQ(block.failures, "0.000000");
        // Cycles adds up the driver's own windows, each of which encloses the run's stored window
        // and also its allocation and teardown: so each block's growth exceeds the sum of its
        // count's file (no single stored window, a wrapped one say, even comes near it).
        const long long growth = block.cycles - previous_cycles;
        std::istringstream stored_windows(
            read_file(dir / (std::to_string(block.parties) + ".txt")));
        unsigned long long stored_sum = 0;
        for (std::string value; std::getline(stored_windows, value, ',');) {
            const unsigned long long window = std::stoull(value);
            ASSERT_LT(window, static_cast<unsigned long long>(growth))
                << block.parties << ".txt holds a window longer than the block's growth of Cycles";
            stored_sum += window;
        }
        EXPECT_GT(growth, static_cast<long long>(stored_sum))
            << "block " << block.parties << ": Cycles grew by " << growth
            << ", the stored windows of its file add up to " << stored_sum;
        previous_cycles = block.cycles;
        const double expected_cov =
            static_cast<double>(static_cast<float>(block.cycles) / 18000.0f);
        EXPECT_NEAR(block.cov, expected_cov, 1e-6 * expected_cov + 1e-6);
        EXPECT_NEAR(block.average, block.total / 1000.0, 0.5e-6 + 1e-9);
    }
    EXPECT_EQ(blocks.back().parties, LAST_COUNT);
}

TEST_F(FullSweep, EveryCountHasAFileOfThousandCommaTerminatedNumbers) {
    static const std::regex file_pattern("(?:[0-9]+,){1000}");
    for (int parties = FIRST_COUNT; parties <= LAST_COUNT; ++parties) {
        const auto path = dir / (std::to_string(parties) + ".txt");
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        const std::string content = read_file(path);
        EXPECT_TRUE(std::regex_match(content, file_pattern))
            << path << " holds: " << content.substr(0, 200);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "2.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "21.txt"));
}

// One line per run, the chain's, the canary's and the reference's ticks and the run's CPU time;
// the chain's median must give a core clock a real processor can have (this machine has AVX, so
// the canary was taken for every run), the reference, one key exchange, must cost what one can in
// core cycles, and a run's CPU time is its own, in microseconds: its ticks' time for a run that
// had the CPU to itself.
TEST_F(FullSweep, EveryCountHasAReadingsFileOfThousandLines) {
    static const std::regex line_pattern(
        "([1-9][0-9]*) ([1-9][0-9]*) ([1-9][0-9]*) (0|[1-9][0-9]*) (0|[1-9][0-9]*)\n");
    const std::string context = read_file(dir / "context.txt");
    const std::size_t tsc_line = context.find("\ntsc_hz: ");
    ASSERT_NE(tsc_line, std::string::npos) << context;
    const double tsc_hz = std::stod(context.substr(tsc_line + 9));
    for (int parties = FIRST_COUNT; parties <= LAST_COUNT; ++parties) {
        const auto path = dir / (std::to_string(parties) + ".readings.txt");
        const std::string content = read_file(path);
        std::vector<double> chain_ticks, reference_ticks, cpu_over_ticks, reference_cpu_over_ticks;
        std::size_t impossible = 0;
        std::vector<double> unshared_excess_us;
        const std::string results = read_file(dir / (std::to_string(parties) + ".txt"));
        std::size_t comma = 0;
        std::smatch match;
        for (auto position = content.cbegin(); position != content.cend();
             position = match[0].second) {
            ASSERT_TRUE(std::regex_search(position, content.cend(), match, line_pattern,
                                          std::regex_constants::match_continuous))
                << path << " at offset " << (position - content.cbegin());
            chain_ticks.push_back(std::stod(match[1]));
            reference_ticks.push_back(std::stod(match[3]));
            const std::size_t next = results.find(',', comma);
            ASSERT_NE(next, std::string::npos) << path;
            const double run_seconds = std::stod(results.substr(comma, next - comma)) / tsc_hz;
            comma = next + 1;
            cpu_over_ticks.push_back(std::stod(match[4]) / 1e6 / run_seconds);
            // A run that had its CPU reads its own time: what it holds beyond its ticks.
            if (std::stod(match[4]) >= 0.95 * run_seconds * 1e6)
                unshared_excess_us.push_back(std::stod(match[4]) - run_seconds * 1e6);
            const double reference_us = std::stod(match[3]) / tsc_hz * 1e6;
            reference_cpu_over_ticks.push_back(std::stod(match[5]) / reference_us);
            // Above what one thread can read (formats::cpu_time_impossible()): an interrupt
            // handled between a CPU reading and the window's first tick counts in one and not
            // the other, so a line can be; the report keeps a sweep's CPU times while at most
            // 1 % of its lines are.
            const double run_us = run_seconds * 1e6;
            if (std::stod(match[4]) - run_us > 0.05 * run_us + 200 ||
                std::stod(match[5]) - reference_us > 0.05 * reference_us + 200)
                ++impossible;
        }
        // Runs that shared the CPU have less CPU time than ticks, and on a busy machine (tests
        // running beside this one) nearly every run of a count can: the highest is a run that
        // had its CPU (or one an interrupt added to, counted above).
        std::sort(cpu_over_ticks.begin(), cpu_over_ticks.end());
        EXPECT_GT(cpu_over_ticks.back(), 0.7) << path;
        // The CPU-time window is the run's alone: one that took in the reference (30 µs or more)
        // would put every unshared run that far above its ticks.
        ASSERT_FALSE(unshared_excess_us.empty()) << path;
        std::nth_element(unshared_excess_us.begin(),
                         unshared_excess_us.begin() + unshared_excess_us.size() / 2,
                         unshared_excess_us.end());
        EXPECT_LT(unshared_excess_us[unshared_excess_us.size() / 2], 20) << path;
        // The reference's CPU time is its own: a run's (six times a reference's at N = 3, more
        // above) would set the median far above 1. An interrupt in the CPU window but outside
        // the ticks adds tens of microseconds to a few of them.
        std::nth_element(reference_cpu_over_ticks.begin(), reference_cpu_over_ticks.begin() + 500,
                         reference_cpu_over_ticks.end());
        EXPECT_NEAR(reference_cpu_over_ticks[500], 1, 0.3) << path;
        EXPECT_LE(impossible, 10u) << path;
        ASSERT_EQ(chain_ticks.size(), 1000u) << path;
        std::nth_element(chain_ticks.begin(), chain_ticks.begin() + 500, chain_ticks.end());
        const double core_ghz = 32768 * tsc_hz / chain_ticks[500] / 1e9;
        EXPECT_TRUE(core_ghz > 0.5 && core_ghz < 8.0) << path << ": " << core_ghz << " GHz";
        std::nth_element(reference_ticks.begin(), reference_ticks.begin() + 500,
                         reference_ticks.end());
        const double reference_cycles = reference_ticks[500] * 32768 / chain_ticks[500];
        EXPECT_TRUE(reference_cycles > 20'000 && reference_cycles < 5'000'000)
            << path << ": " << reference_cycles << " core cycles";
    }
}

TEST_F(FullSweep, RunContextGoesToStandardErrorAndProgressDoesNot) {
    const std::string& log = outcome.standard_error;
    for (const char* field : {"kexbench ", "crypto:", "tsc:", "date:"}) {
        EXPECT_NE(log.find(field), std::string::npos) << field << " missing in: " << log;
    }
    // stderr is a file here, not a terminal: no progress line at all.
    EXPECT_EQ(log.find('\r'), std::string::npos);
    EXPECT_EQ(log.find(" parties, run "), std::string::npos);
}

// context.txt of the same sweep: the agreed keys in their order, the header written before the
// first count's file and the finished line after the last one.
TEST_F(FullSweep, ContextFileDescribesTheSweepFromStartToFinish) {
    const std::string text = read_file(dir / "context.txt");
    static const std::regex line_pattern("([a-z_0-9]+): ([^\n]+)\n");
    std::vector<std::string> keys;
    std::map<std::string, std::string> value;
    std::smatch match;
    for (auto position = text.cbegin(); position != text.cend(); position = match[0].second) {
        ASSERT_TRUE(std::regex_search(position, text.cend(), match, line_pattern,
                                      std::regex_constants::match_continuous))
            << "not a key: value line at offset " << (position - text.cbegin()) << ":\n"
            << text;
        keys.push_back(match[1]);
        value[match[1]] = match[2];
    }
    // A full sweep writes every key of the format.
    std::vector<std::string> expected_keys;
    for (const kexbench::formats::ContextKey& key : kexbench::formats::kContextKeys)
        expected_keys.emplace_back(key.name);
    ASSERT_EQ(keys, expected_keys) << text;
    EXPECT_EQ(value["take_turns"], "no");
    EXPECT_EQ(value["clock_chain_adds"], "32768");
    EXPECT_EQ(value["canary"], "vpmuludq xmm (AVX) throughput, 12 independent chains");
    EXPECT_EQ(value["canary_ops"], "24576");
    EXPECT_EQ(value["reference_exchanges"], "1");
    EXPECT_EQ(value["counts"], "3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(value["runs_per_count"], "1000");

    // The same facts as the block on standard error.
    const std::string& log = outcome.standard_error;
    EXPECT_EQ(log.rfind("kexbench " + value["kexbench"] + "\n", 0), 0u) << log;
    EXPECT_NE(log.find("crypto:    " + value["crypto"] + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("kernel:    " + value["kernel"] + "\n"), std::string::npos) << log;
    EXPECT_NE(value["flags"].find("in kexbench's own code"), std::string::npos) << value["flags"];
    EXPECT_TRUE(std::regex_match(value["cpus"], std::regex("\\d+(-\\d+)?(,\\d+(-\\d+)?)*")))
        << value["cpus"];
    EXPECT_TRUE(value["tsc_invariant"] == "yes" || value["tsc_invariant"] == "no");
    ASSERT_TRUE(std::regex_match(value["tsc_hz"], std::regex("[0-9]+"))) << value["tsc_hz"];
    const double tsc_hz = std::stod(value["tsc_hz"]);
    EXPECT_GT(tsc_hz, 0.0);
    std::smatch printed;
    ASSERT_TRUE(std::regex_search(log, printed, std::regex("about (\\d+\\.\\d{3}) GHz"))) << log;
    EXPECT_NEAR(tsc_hz / 1e9, std::stod(printed[1]), 0.0006) << "the printed estimate, in Hz";

    const auto utc_seconds = [](const std::string& iso) {
        static const std::regex iso_pattern(
            "(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z");
        std::smatch part;
        EXPECT_TRUE(std::regex_match(iso, part, iso_pattern)) << iso;
        if (part.empty()) return std::chrono::sys_seconds{};
        using namespace std::chrono;
        const auto day = year{std::stoi(part[1])} / std::stoi(part[2]) / std::stoi(part[3]);
        return sys_days{day} + hours{std::stoi(part[4])} + minutes{std::stoi(part[5])} +
               seconds{std::stoi(part[6])};
    };
    const auto file_seconds = [](const char* name) {
        return std::chrono::floor<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(std::filesystem::last_write_time(dir / name)));
    };
    const auto started = utc_seconds(value["started"]);
    const auto finished = utc_seconds(value["finished"]);
    EXPECT_LE(started, file_seconds("3.txt")) << value["started"];
    EXPECT_LE(file_seconds("20.txt"), finished) << value["finished"];
    EXPECT_LE(started, finished);
}

// A shorter sweep: the counts asked for, in ascending order, R runs each, its blocks as the full
// sweep's with Avg over R runs and COV over all its runs; other counts' files stay as they were.
TEST(PartialSweep, RunsTheCountsAndRunsAskedForAndRecordsThemInTheContext) {
    TempDir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directory(dir);
    std::ofstream(dir / "3.txt") << std::string(100000, '7') << ",";
    std::ofstream(dir / "5.txt") << "11,12,13,";
    const ProcessOutcome outcome = run_kexbench(dir, {"--counts", "4,3", "--runs=20"});
    ASSERT_TRUE(outcome.exited);
    ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;

    static const std::regex block_pattern(
        "Wrote to (\\d+)\\.txt\n"
        "PARTIES: (\\d+)\\.\n"
        "There was 0\\.000000 percentage failures\\.\n"
        "Total: (\\d+\\.\\d{6})\\. Avg (\\d+\\.\\d{6})s on average\\.\n"
        "Cycles: (\\d+), COV: (\\d+\\.\\d{6})\n\n");
    std::vector<int> parties;
    std::smatch match;
    const std::string& text = outcome.standard_output;
    for (auto position = text.cbegin(); position != text.cend(); position = match[0].second) {
        ASSERT_TRUE(std::regex_search(position, text.cend(), match, block_pattern,
                                      std::regex_constants::match_continuous))
            << text;
        EXPECT_EQ(match[1], match[2]);
        parties.push_back(std::stoi(match[2]));
        EXPECT_NEAR(std::stod(match[4]), std::stod(match[3]) / 20, 0.5e-6 + 1e-9);
        const double cov = static_cast<double>(static_cast<float>(std::stoll(match[5])) / 40.0f);
        EXPECT_NEAR(std::stod(match[6]), cov, 1e-6 * cov + 1e-6);
    }
    EXPECT_EQ(parties, (std::vector<int>{3, 4}));

    static const std::regex twenty_values("(?:[0-9]+,){20}");
    static const std::regex twenty_lines("(?:[0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+\n){20}");
    for (const char* count : {"3", "4"}) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(
            std::regex_match(read_file(dir / (std::string(count) + ".txt")), twenty_values));
        EXPECT_TRUE(std::regex_match(read_file(dir / (std::string(count) + ".readings.txt")),
                                     twenty_lines));
    }
    EXPECT_EQ(read_file(dir / "5.txt"), "11,12,13,");
    EXPECT_FALSE(std::filesystem::exists(dir / "5.readings.txt"));
    const std::string context = read_file(dir / "context.txt");
    // Line by line: a key added to the format may come between them.
    for (const char* line : {"\nrun_cpu_time: yes\n", "\ncounts: 3,4\n", "\nruns_per_count: 20\n",
                             "\nstarted: ", "\nfinished: "})
        EXPECT_NE(context.find(line), std::string::npos) << line << " in:\n" << context;
    EXPECT_NE(outcome.standard_error.find("\nsweep:     counts 3,4, 20 runs each\n"),
              std::string::npos)
        << outcome.standard_error;
}

TEST(CommandLine, HelpAndVersionPrintAndTouchNoFile) {
    struct {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"--help", "Usage: kexbench"}, {"-h", "Usage: kexbench"}, {"--version", "kexbench "}};
    for (const auto& c : cases) {
        TempDir root;
        const auto dir = root.path / "results";
        std::filesystem::create_directory(dir);
        const ProcessOutcome result = run_kexbench(dir, {c.argument});
        EXPECT_EQ(result.exit_status, 0) << c.argument;
        EXPECT_EQ(result.standard_output.rfind(c.expected, 0), 0u) << result.standard_output;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.argument << " wrote a file";
    }
}

// Each failure stops the sweep at the first count; the message names what failed and why.
struct FaultCase {
    const char* name;
    void (*prepare)(const std::filesystem::path& dir);
    std::vector<std::string> environment;
    bool stdout_to_full_device;
    std::vector<std::string> expected_in_message;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class SweepFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SweepFault, StopsWithAMessageAndANonZeroStatus) {
    const FaultCase& fault = GetParam();
    TempDir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directory(dir);
    if (fault.prepare != nullptr) fault.prepare(dir);

    const ProcessOutcome result =
        run_kexbench(dir, {}, fault.environment, fault.stdout_to_full_device ? "/dev/full" : "");
    ASSERT_TRUE(result.exited) << "must exit, not crash";
    EXPECT_NE(result.exit_status, 0);
    for (const std::string& part : fault.expected_in_message) {
        EXPECT_NE(result.standard_error.find(part), std::string::npos)
            << "stderr lacks '" << part << "': " << result.standard_error;
    }
    EXPECT_EQ(result.standard_output.find("PARTIES: 4."), std::string::npos) << "must stop at once";
    // The header was written before the first run; a sweep that failed has no "finished:" line,
    // which would tell a reader that its files are complete.
    const std::string context = read_file(dir / "context.txt");
    EXPECT_TRUE(std::regex_search(context, std::regex("(^|\n)started: [^\n]+\n"))) << context;
    EXPECT_EQ(context.find("finished:"), std::string::npos) << context;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepFault,
    ::testing::Values(FaultCase{"results_file_is_a_directory",
                                [](const std::filesystem::path& dir) {
                                    std::filesystem::create_directory(dir / "3.txt");
                                },
                                {},
                                false,
                                {"3.txt", "Is a directory"}},
                      FaultCase{"results_disk_full",
                                [](const std::filesystem::path& dir) {
                                    std::filesystem::create_symlink("/dev/full", dir / "3.txt");
                                },
                                {},
                                false,
                                {"3.txt", "No space left on device"}},
                      FaultCase{"standard_output_full",
                                nullptr,
                                {},
                                true,
                                {"standard output", "No space left on device"}},
                      FaultCase{
                          "heap_exhausted",
                          nullptr,
                          {"LD_PRELOAD=" FAILING_MALLOC_SHIM, "KEXBENCH_TEST_MALLOC_LIMIT=5000"},
                          false,
                          {"out of memory"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
