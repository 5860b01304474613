// kexbench-x25519-clock's output, which scripts read: its "key: value" lines in their order, and
// the refusal of a bad argument; its rules (the clock of a block, the quiet repetitions, the low
// percentile over them, one call's level) on readings whose answer is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "quiet_repetitions.hpp"
#include "temp_dir.hpp"

namespace {

// A decimal integer without sign or leading zero, and greater than zero.
bool is_positive_integer(const std::string& text) {
    if (text.empty() || text[0] == '0') return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "KEY: 123"
bool is_key_and_positive_integer(const std::string& line, const std::string& key) {
    const std::string prefix = key + ": ";
    return line.rfind(prefix, 0) == 0 && is_positive_integer(line.substr(prefix.size()));
}

// "OPERATION: 123 core cycles, 456 ticks"
bool is_operation_cost(const std::string& line, const std::string& operation) {
    const std::string prefix = operation + ": ";
    if (line.rfind(prefix, 0) != 0) return false;
    const std::string rest = line.substr(prefix.size());
    const auto cycles_end = rest.find(" core cycles, ");
    if (cycles_end == std::string::npos || !is_positive_integer(rest.substr(0, cycles_end))) {
        return false;
    }
    const std::string ticks = rest.substr(cycles_end + std::string(" core cycles, ").size());
    const std::string suffix = " ticks";
    return ticks.size() > suffix.size() &&
           ticks.compare(ticks.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           is_positive_integer(ticks.substr(0, ticks.size() - suffix.size()));
}

// "quiet_repetitions: Q of R" with 1 <= Q <= R: at least the tenth of the repetitions whose
// canary sets the quiet level is quiet.
bool is_quiet_count_of(const std::string& line, int repetitions) {
    const std::string prefix = "quiet_repetitions: ";
    const std::string suffix = " of " + std::to_string(repetitions);
    if (line.rfind(prefix, 0) != 0 || line.size() <= prefix.size() + suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string quiet =
        line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    return is_positive_integer(quiet) && std::stoi(quiet) <= repetitions;
}

TEST(X25519Clock, PrintsTheLibraryTheClocksAndBothCostsAsKeyValueLines) {
    TempDir root;
    const auto dir = root.path / "run";
    std::filesystem::create_directory(dir);
    const ProcessOutcome outcome =
        run_process({X25519_CLOCK_BINARY, {"--repetitions", "3", "--calls", "2"}, dir, {}, {}});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    // Checked line by line instead of with std::regex, whose code trips a false
    // -Wmaybe-uninitialized in the sanitizer build.
    std::vector<std::string> lines;
    std::istringstream output(outcome.standard_output);
    for (std::string line; std::getline(output, line);) lines.push_back(line);
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
    // A key-object library also gives the derivation from raw keys.
    ASSERT_EQ(lines.size(), 15u) << outcome.standard_output;
    EXPECT_TRUE(is_operation_cost(lines[12], "crypto_key_exchange_raw_keys")) << lines[12];
    EXPECT_TRUE(is_operation_cost(lines[13], "crypto_key_exchange_raw_keys_quiet_p1")) << lines[13];
    EXPECT_TRUE(is_operation_cost(lines[14], "crypto_key_exchange_raw_keys_level")) << lines[14];
#else
    ASSERT_EQ(lines.size(), 12u) << outcome.standard_output;
#endif
    EXPECT_EQ(lines[0].rfind("crypto: ", 0), 0u);
    EXPECT_GT(lines[0].size(), std::string("crypto: ").size());
    EXPECT_EQ(lines[1], "repetitions: 3 x 2 calls per operation");
    EXPECT_TRUE(is_key_and_positive_integer(lines[2], "tsc_hz")) << lines[2];
    EXPECT_TRUE(is_key_and_positive_integer(lines[3], "core_hz")) << lines[3];
    EXPECT_EQ(lines[4].rfind("canary: ", 0), 0u);
    EXPECT_GT(lines[4].size(), std::string("canary: ").size());
    EXPECT_TRUE(is_quiet_count_of(lines[5], 3)) << lines[5];
    EXPECT_TRUE(is_operation_cost(lines[6], "crypto_key_exchange")) << lines[6];
    EXPECT_TRUE(is_operation_cost(lines[7], "crypto_key_exchange_quiet_p1")) << lines[7];
    EXPECT_TRUE(is_operation_cost(lines[8], "crypto_key_exchange_level")) << lines[8];
    EXPECT_TRUE(is_operation_cost(lines[9], "crypto_x25519_public_key")) << lines[9];
    EXPECT_TRUE(is_operation_cost(lines[10], "crypto_x25519_public_key_quiet_p1")) << lines[10];
    EXPECT_TRUE(is_operation_cost(lines[11], "crypto_x25519_public_key_level")) << lines[11];
    EXPECT_EQ(outcome.standard_output.back(), '\n');
    EXPECT_EQ(outcome.standard_error, "");
}

TEST(X25519Clock, RefusesABadArgumentWithStatusTwo) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--calls", "0"}, {"--repetitions"}, {"-x"}}) {
        TempDir root;
        const auto dir = root.path / "run";
        std::filesystem::create_directory(dir);
        const ProcessOutcome outcome = run_process({X25519_CLOCK_BINARY, arguments, dir, {}, {}});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, 2) << arguments.front();
        EXPECT_EQ(outcome.standard_output, "");
        EXPECT_EQ(outcome.standard_error.rfind("kexbench-x25519-clock: bad argument '", 0), 0u)
            << outcome.standard_error;
    }
}

// Chains 0.4 s apart at 1 s = 1000 ticks: a block's clock is the fastest chain started within
// 1000 ticks either side of it, both ends included, never a slowed one nor one further away.
TEST(X25519ClockRules, ABlocksClockIsTheFastestChainWithinTheWindow) {
    const std::vector<chain_reading> chains = {{0, 1000},    {400, 1800},  {800, 950},
                                               {1200, 1700}, {2200, 1100}, {2600, 1900}};
    const std::vector<std::uint64_t> at = {0, 400, 1800, 1801, 2600};
    EXPECT_EQ(clock_chain_ticks_near(chains, at, 1000.0),
              (std::vector<std::uint64_t>{950, 950, 950, 1100, 1100}));
}

// The lookup over tens of thousands of chains against the plain scan over every chain, on 300
// chains at irregular instants and ticks: windows of every width from none to all of them.
TEST(X25519ClockRules, ABlocksClockOverManyChainsIsTheLowestOfAPlainScan) {
    std::vector<chain_reading> chains;
    std::uint64_t state = 12345, instant = 0;
    const auto next = [&state] {
        return state = state * 6364136223846793005u + 1442695040888963407u;
    };
    for (int i = 0; i < 300; ++i) {
        instant += next() >> 58;  // 0 to 63 ticks apart, some chains at the same instant
        chains.push_back({instant, 1000 + (next() >> 54)});
    }
    std::vector<std::uint64_t> at;
    for (std::uint64_t t = 0; t <= instant + 10; t += 7) at.push_back(t);
    for (const double window : {0.0, 1.0, 30.0, 500.0, 4000.0, 1e6}) {
        std::vector<std::uint64_t> expected;
        for (const std::uint64_t t : at) {
            std::uint64_t lowest = UINT64_MAX;
            for (const chain_reading& chain : chains) {
                const double start = static_cast<double>(chain.at), now = static_cast<double>(t);
                if (start >= now - window && start <= now + window)
                    lowest = std::min(lowest, chain.ticks);
            }
            expected.push_back(lowest);
        }
        EXPECT_EQ(clock_chain_ticks_near(chains, at, window), expected) << "window " << window;
    }
}

// Eleven canaries: the 10th percentile is the second lowest (101), the limit 101 x 1.2 = 121.2.
// In the last case the clock halves (chain ticks double) for three repetitions whose canary
// ticks double with it: the same core cycles, so they stay quiet.
TEST(X25519ClockRules, AQuietRepetitionsCanaryLiesWithinTwentyPercentOfTheTenthPercentile) {
    struct RulesCase {
        const char* name;
        std::vector<std::uint64_t> canary_ticks, clock_ticks;
        std::vector<bool> quiet;
    };
    const std::vector<std::uint64_t> steady(11, 1000);
    const std::vector<RulesCase> cases = {
        {"two contended",
         {120, 100, 125, 110, 300, 101, 102, 103, 104, 105, 121},
         steady,
         {true, true, false, true, false, true, true, true, true, true, true}},
        {"no canary", std::vector<std::uint64_t>(11, 0), steady, std::vector<bool>(11, true)},
        {"a slower clock is no contention",
         {100, 101, 102, 103, 104, 105, 212, 214, 216, 107, 108},
         {1000, 1000, 1000, 1000, 1000, 1000, 2000, 2000, 2000, 1000, 1000},
         std::vector<bool>(11, true)},
    };
    for (const RulesCase& c : cases)
        EXPECT_EQ(quiet_repetitions(c.canary_ticks, c.clock_ticks), c.quiet) << c.name;
}

// 101 kept values 1000..1100 and three cheaper ones left out: the 1st percentile of the kept is
// 1001 exactly, the median of all (even count, so between the middle two) 1048.5.
TEST(X25519ClockRules, TheLowPercentileIsTakenOverTheKeptValuesOnly) {
    std::vector<double> values = {10, 20, 30};
    std::vector<bool> keep = {false, false, false};
    for (int v = 1000; v <= 1100; ++v) {
        values.push_back(v);
        keep.push_back(true);
    }
    EXPECT_DOUBLE_EQ(percentile_of_kept(values, keep, 1), 1001.0);
    EXPECT_DOUBLE_EQ(percentile_of_kept(values, std::vector<bool>(values.size(), true), 50),
                     1048.5);
    EXPECT_EQ(percentile_of_kept(values, std::vector<bool>(values.size(), false), 1), 0.0);
}

// One call's level on 1000-add chains: the repetition cheapest in core cycles, with its own
// ticks. Each repetition's clock is the fastest chain within 1000 ticks, so an interrupted chain
// (1500 ticks: read alone it would make 100 ticks 66.7 cycles) does not make its call look cheap.
TEST(X25519ClockRules, OneCallsLevelIsTheCheapestRepetitionInCoreCycles) {
    struct LevelCase {
        const char* name;
        std::vector<chain_reading> chains;  // one per repetition, taken just before its call
        std::vector<double> ticks_per_call;
        unsigned percent;
        call_level level;
    };
    const std::vector<LevelCase> cases = {
        {"the cheapest", {{0, 1000}, {10, 1000}, {20, 1000}}, {120, 100, 130}, 0, {100, 100}},
        // 2 s apart: the second repetition's clock is 25 % faster, its 90 ticks 112.5 cycles.
        {"fewer ticks at a faster clock", {{0, 1000}, {2000, 800}}, {100, 90}, 0, {100, 100}},
        {"a slowed chain", {{0, 1000}, {100, 1500}, {200, 1000}}, {110, 100, 110}, 0, {100, 100}},
        // Ranks 0..3 of 100, 200, 300, 400: the median lies at 1.5, the closest rank below is 200.
        {"a percentile's closest rank below",
         {{0, 1000}, {1, 1000}, {2, 1000}, {3, 1000}},
         {400, 100, 300, 200},
         50,
         {200, 200}},
    };
    for (const LevelCase& c : cases) {
        std::vector<std::uint64_t> at;
        for (const chain_reading& chain : c.chains) at.push_back(chain.at);
        const call_level level = level_of_calls(
            c.ticks_per_call, clock_chain_ticks_near(c.chains, at, 1000.0), 1000, c.percent);
        EXPECT_DOUBLE_EQ(level.core_cycles, c.level.core_cycles) << c.name;
        EXPECT_DOUBLE_EQ(level.ticks, c.level.ticks) << c.name;
    }
}

}  // namespace
