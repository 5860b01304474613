// Readings that contradict their context.txt or the hardware: each a warning naming the file and
// the value, and core cycles refused where no core-cycle figure can be right.
#include "analysis/readings_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kexbench::report {
namespace {

// Sweep "s" with these readings, each run of 1000 ticks.
RecordedSweep recorded_sweep(std::optional<std::uint64_t> chain_adds,
                             const std::map<unsigned, std::vector<RunReading>>& readings) {
    RecordedSweep sweep{"s", chain_adds, {}, {}, {}};
    for (const auto& [parties, runs] : readings)
        sweep.counts.push_back(
            record_count({parties, std::vector<std::uint64_t>(runs.size(), 1000)}, runs));
    return sweep;
}

// 1000 adds at a 2.6 GHz counter: 260 ticks read 10 GHz, 13000 ticks 0.2 GHz.
constexpr const char* kContext =
    "tsc_hz: 2600000000\nclock_chain_adds: 1000\ncanary: test canary\ncanary_ops: 64\n";
constexpr const char* kNoCanary =
    "tsc_hz: 2600000000\nclock_chain_adds: 1000\ncanary: unavailable (no AVX)\ncanary_ops: 0\n";

TEST(ReadingsChecks, EachContradictionIsAWarningNamingTheFileAndTheValue) {
    struct Case {
        const char* name;
        std::string context;
        std::vector<RunReading> three;  // 3.readings.txt
        std::string message;            // part of the one finding; empty: none
        bool core_cycles;
        std::uint64_t four_chain_ticks = 867;  // 4.readings.txt's, two runs (3 GHz by default)
    };
    const std::string file = "s/3.readings.txt";
    const std::vector<Case> cases{
        {"consistent", kContext, {{867, 40, 0}, {900, 41, 0}}, "", true},
        {"both_clock_bounds", kContext, {{260, 40, 0}, {13000, 41, 0}}, "", true},
        {"canary_ticks_without_a_canary",
         kNoCanary,
         {{867, 0, 0}, {867, 35, 0}},
         "s/context.txt says canary: unavailable (no AVX), canary_ops: 0, but " + file +
             " line 2 has canary ticks 35: the canary's ticks are ignored",
         true},
        {"no_canary_and_none_read", kNoCanary, {{867, 0, 0}}, "", true},
        {"chain_ticks_of_one",
         kContext,
         {{1, 40, 0}, {867, 40, 0}},
         file + ": line 1: chain ticks 1 give a core clock of 2600 GHz (clock_chain_adds 1000, "
                "tsc_hz 2600000000), outside the 0.2 GHz .. 10 GHz any core runs at",
         false},
        {"just_above_the_highest_clock", kContext, {{259, 40, 0}}, "chain ticks 259 give", false},
        {"every_chain_too_slow",
         kContext,
         {{13001, 40, 0}},
         "s/3.readings.txt: line 1: chain ticks 13001 (the sweep's fastest chain) give a core "
         "clock of 0.2 GHz",
         false,
         13001},
        {"a_reference_of_seven_exchanges",
         std::string(kContext) + "reference_exchanges: 7\n",
         {{867, 40, 90}},
         "s/context.txt says reference_exchanges: 7, but kexbench times 1 key exchange",
         true},
        // Without the counter's frequency no clock can be judged (nor core cycles given).
        {"unknown_counter_frequency",
         "tsc_hz: 0\nclock_chain_adds: 1000\ncanary: test canary\ncanary_ops: 64\n",
         {{1, 40, 0}},
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunContext context = parse_run_context(c.context, "s/context.txt");
        RecordedSweep sweep = recorded_sweep(
            context.clock_chain_adds,
            {{3, c.three},
             {4, std::vector<RunReading>(
                     2, {c.four_chain_ticks, c.context == kNoCanary ? 0u : 40u, 0})}});
        const ReadingsCheck check = check_readings(context, sweep);
        if (c.message.empty()) {
            EXPECT_TRUE(check.findings.empty()) << check.findings.front().message;
        } else {
            ASSERT_EQ(check.findings.size(), 1u);
            EXPECT_EQ(check.findings[0].kind, FindingKind::inconsistent_context);
            EXPECT_TRUE(check.findings[0].warning);
            EXPECT_NE(check.findings[0].message.find(c.message), std::string::npos)
                << check.findings[0].message;
        }
        EXPECT_EQ(!check.no_core_cycles, c.core_cycles);
    }
}

// One garbled chain reading is left out of the clock and named: the sweep keeps its core cycles
// (and its unit); as many as 1 % of the readings say the context's chain is not the one that ran.
TEST(ReadingsChecks, AFewImpossiblyFastChainsAreLeftOutAndNamedMoreRemoveCoreCycles) {
    const RunContext context = parse_run_context(kContext, "s/context.txt");
    struct Case {
        std::vector<std::size_t> fast_lines;  // of 4.readings.txt, counted from 0
        bool core_cycles;
    };
    for (const Case& c : {Case{{0}, true}, Case{{49}, true}, Case{{0, 10, 20}, true},
                          Case{{0, 10, 20, 30}, false}}) {
        SCOPED_TRACE(c.fast_lines.size());
        std::vector<RunReading> four(100, {867, 40, 0});
        for (std::size_t i = 0; i < four.size(); ++i) four[i].chain_ticks = 867 + i;
        for (const std::size_t line : c.fast_lines) four[line].chain_ticks = 26;  // 100 GHz
        RecordedSweep sweep =
            recorded_sweep(1000, {{3, std::vector<RunReading>(100, {900, 40, 0})},
                                  {4, four},
                                  {5, std::vector<RunReading>(100, {900, 40, 0})}});
        const ReadingsCheck check = check_readings(context, sweep);
        ASSERT_FALSE(check.findings.empty());
        EXPECT_EQ(!check.no_core_cycles, c.core_cycles);
        if (!c.core_cycles) continue;
        ASSERT_EQ(check.findings.size(), 1u);
        const Finding& finding = check.findings[0];
        EXPECT_EQ(finding.kind, FindingKind::impossible_readings);
        EXPECT_TRUE(finding.warning);
        const std::string line = "s/4.readings.txt line " + std::to_string(c.fast_lines[0] + 1) +
                                 ": chain ticks 26 (100 GHz)";
        EXPECT_NE(finding.message.find(line), std::string::npos) << finding.message;
        EXPECT_NE(finding.message.find(std::to_string(c.fast_lines.size()) + " of 300 chain"),
                  std::string::npos)
            << finding.message;
        // Each takes the chain read before it: 3.readings.txt's last for the first line.
        for (const std::size_t fast : c.fast_lines)
            EXPECT_EQ(sweep.counts[1].runs[fast].reading->chain_ticks,
                      fast == 0 ? 900u : 867u + fast - 1);
    }
}

// Canary ticks the context disowns are not counted: every run is quiet, as without a canary.
TEST(ReadingsChecks, CanaryTicksWithoutACanaryAreIgnored) {
    const RunContext context = parse_run_context(kNoCanary, "s/context.txt");
    RecordedSweep sweep = recorded_sweep(1000, {{3, {{867, 35, 0}, {867, 900, 0}}}});
    const ReadingsCheck check = check_readings(context, sweep);
    ASSERT_EQ(check.findings.size(), 1u);
    EXPECT_EQ(check.findings[0].files,
              (std::vector<std::filesystem::path>{"s/context.txt", "s/3.readings.txt"}));
    for (const RecordedRun& run : sweep.counts.at(0).runs) {
        EXPECT_EQ(run.reading->canary_ticks, 0u);
        EXPECT_EQ(run.reading->chain_ticks, 867u);
    }
}

// Two counts of 100 runs at a 2.6 GHz counter, every run 1000 us by its ticks with 1000 us of CPU
// time, every reference 30 us with 30 us; `plant` changes some lines (count, run index).
RecordedSweep cpu_time_sweep(void (*plant)(unsigned parties, std::size_t run, RunReading&,
                                           std::uint64_t& run_ticks)) {
    RecordedSweep sweep{"s", 1000, {}, {}, {}};
    for (const unsigned parties : {3u, 4u}) {
        std::vector<RunReading> readings;
        PartyResult result{parties, {}};
        for (std::size_t run = 0; run < 100; ++run) {
            RunReading reading{867, 40, 78'000, 1000, 30};
            std::uint64_t ticks = 2'600'000;
            plant(parties, run, reading, ticks);
            readings.push_back(reading);
            result.cycles.push_back(ticks);
        }
        sweep.counts.push_back(record_count(result, readings));
    }
    return sweep;
}

// A CPU time above what one thread can read in its ticks' time, or 0 for a run that long: a line
// or two of a sweep leave their runs out (a note naming the first); beyond 1 % of its lines the
// sweep's CPU times are dropped, as if it kept none (a warning naming the first).
TEST(ReadingsChecks, CpuTimesNoThreadReadsLeaveTheirRunsOutOrTheSweepWithoutThem) {
    struct Case {
        const char* name;
        void (*plant)(unsigned, std::size_t, RunReading&, std::uint64_t&);
        std::string message;  // part of the one finding; empty: none
        bool trusted;         // the CPU times are kept
        std::size_t left_out = 0;
    };
    const std::string three = "s/3.readings.txt line ";
    const std::vector<Case> cases{
        {"consistent", [](unsigned, std::size_t, RunReading&, std::uint64_t&) {}, "", true},
        // 5 % of 1000 us plus 200 us above the ticks is the most a run can read.
        {"every_run_at_the_bound",
         [](unsigned, std::size_t, RunReading& r, std::uint64_t&) { r.cpu_microseconds = 1250; },
         "", true},
        {"one_run_just_above",
         [](unsigned p, std::size_t i, RunReading& r, std::uint64_t&) {
             if (p == 4 && i == 16) r.cpu_microseconds = 1251;
         },
         "s/4.readings.txt line 17: the run's CPU time, 1251 µs, for 1000 µs by the counter "
         "(2600000 ticks at tsc_hz 2600000000): one thread cannot take more CPU time than time "
         "passes: that run is left out of the core-cycle figures",
         true, 1},
        {"one_run_of_no_cpu_time",
         [](unsigned p, std::size_t i, RunReading& r, std::uint64_t&) {
             if (p == 3 && i == 40) r.cpu_microseconds = 0;
         },
         three + "41: the run's CPU time, 0 µs, for 1000 µs by the counter (2600000 ticks at "
                 "tsc_hz 2600000000): no thread runs that long without CPU time: that run is left "
                 "out",
         true, 1},
        // A preempted run has less CPU time than ticks, never an impossible one.
        {"preempted_runs",
         [](unsigned, std::size_t i, RunReading& r, std::uint64_t&) {
             if (i % 2 == 0) r.cpu_microseconds = 300;
         },
         "", true},
        // 20 us of ticks may read 0 us (the slack of whole microseconds), 21 may not.
        {"references_too_short_to_judge",
         [](unsigned, std::size_t, RunReading& r, std::uint64_t&) {
             r.reference_ticks = 52'000;
             r.reference_cpu_microseconds = 0;
         },
         "", true},
        {"two_lines_of_200_are_a_fault_of_the_lines",
         [](unsigned p, std::size_t i, RunReading& r, std::uint64_t&) {
             if (p == 3 && (i == 5 || i == 6)) r.reference_cpu_microseconds = 300;
         },
         three + "6: the reference's CPU time, 300 µs, for 30 µs by the counter (78000 ticks at "
                 "tsc_hz 2600000000): one thread cannot take more CPU time than time passes; 2 "
                 "lines read so, and their runs are left out",
         true, 2},
        {"three_lines_of_200_are_a_fault_of_the_clock",
         [](unsigned p, std::size_t i, RunReading& r, std::uint64_t&) {
             if (p == 4 && i < 3) r.cpu_microseconds = 0;
         },
         "s/4.readings.txt line 1: the run's CPU time, 0 µs, for 1000 µs by the counter "
         "(2600000 ticks at tsc_hz 2600000000): no thread runs that long without CPU time; 3 of "
         "the sweep's 200 lines read so: its CPU times cannot be trusted, so preempted runs "
         "cannot be told (none is left out), as for a sweep that kept no CPU time",
         false},
        {"every_run_ten_times_its_ticks",
         [](unsigned, std::size_t, RunReading& r, std::uint64_t&) { r.cpu_microseconds = 10'000; },
         three + "1: the run's CPU time, 10000 µs, for 1000 µs by the counter", false},
        {"every_cpu_time_zero",
         [](unsigned, std::size_t, RunReading& r, std::uint64_t&) {
             r.cpu_microseconds = 0;
             r.reference_cpu_microseconds = 0;
         },
         three + "1: the run's CPU time, 0 µs, for 1000 µs", false},
        {"every_reference_ten_times_its_ticks",
         [](unsigned, std::size_t, RunReading& r, std::uint64_t&) {
             r.reference_cpu_microseconds = 300;
         },
         three + "1: the reference's CPU time, 300 µs, for 30 µs by the counter", false},
        // Runs of 3 ms read at a tenth of their CPU time: the ticks, not the CPU time, are off.
        {"every_run_a_tenth_of_its_ticks",
         [](unsigned, std::size_t, RunReading&, std::uint64_t& ticks) { ticks /= 10; },
         three + "1: the run's CPU time, 1000 µs, for 100 µs", false},
    };
    const RunContext context = parse_run_context(
        std::string(kContext) + "reference_exchanges: 1\nrun_cpu_time: yes\n", "s/context.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedSweep sweep = cpu_time_sweep(c.plant);
        const ReadingsCheck check = check_readings(context, sweep);
        if (c.message.empty()) {
            EXPECT_TRUE(check.findings.empty()) << check.findings.front().message;
        } else {
            ASSERT_EQ(check.findings.size(), 1u);
            EXPECT_EQ(check.findings[0].kind, FindingKind::inconsistent_context);
            EXPECT_EQ(check.findings[0].warning, !c.trusted);
            EXPECT_NE(check.findings[0].message.find(c.message), std::string::npos)
                << check.findings[0].message;
        }
        EXPECT_EQ(sweep.cpu_times(), c.trusted);
        std::size_t left_out = 0, with_reference_cpu = 0;
        for (const RecordedCount& count : sweep.counts)
            for (const RecordedRun& run : count.runs) {
                left_out += run.cpu_time_impossible;
                with_reference_cpu += run.reading->reference_cpu_microseconds.has_value();
            }
        EXPECT_EQ(left_out, c.left_out);
        EXPECT_EQ(with_reference_cpu, c.trusted ? 200u : 0u);
    }
}

}  // namespace
}  // namespace kexbench::report
