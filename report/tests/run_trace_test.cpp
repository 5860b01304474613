/*
 * Checks how trace_runs cuts the runs of a sweep into blocks: it divides cycles by the key
 * operations of the count, starts a new block at each count, and sums up a block by its minimum,
 * median, clock and contended share. Each test fills its vectors, hands them over in TraceCount
 * entries and reads the blocks by index.
 */
#include "analysis/run_trace.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kexbench::report {
namespace {

TEST(RunTrace, BlocksFollowTheSweepAndNeverSpanTwoCounts) {
    // N = 3: 9 key operations a run; N = 4: 16.
    const std::vector<std::uint64_t> three{90, 900, 180, 270, 99};  // per operation 10 100 20 30 11
    const std::vector<std::uint64_t> four{160, 320, 1600};          // per operation 10 20 100
    const std::vector<TraceCount> counts{{3, three}, {4, four}};
    // With blocks of two, five runs split 2, 2, 1 and three split 2, 1, so the first count ends in
    // a short block instead of borrowing run 5 from the next.
    const RunTrace trace = trace_runs(counts, 2);
    EXPECT_EQ(trace.total_runs, 8u);
    ASSERT_EQ(trace.boundaries.size(), 2u);
    EXPECT_EQ(trace.boundaries[1].parties, 4u);
    EXPECT_EQ(trace.boundaries[1].first_run, 5u);
    struct Expected {
        std::size_t first_run, runs;
        double min, median;
    };
    const std::vector<Expected> expected{
        {0, 2, 10, 55}, {2, 2, 20, 25}, {4, 1, 11, 11}, {5, 2, 10, 15}, {7, 1, 100, 100}};
    ASSERT_EQ(trace.blocks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trace.blocks[i].first_run, expected[i].first_run);
        EXPECT_EQ(trace.blocks[i].runs, expected[i].runs);
        EXPECT_DOUBLE_EQ(trace.blocks[i].min, expected[i].min);
        EXPECT_DOUBLE_EQ(trace.blocks[i].median, expected[i].median);
    }
}

TEST(RunTrace, BlocksCarryTheMedianClockAndTheContendedShare) {
    const std::vector<std::uint64_t> cycles(5, 90);
    const std::vector<double> hz{3.0, 1.0, 2.0, 5.0, 4.0};
    const std::vector<bool> contended{true, false, true, true, false};
    const std::vector<TraceCount> counts{{3, cycles, hz, &contended}, {4, cycles}};
    const RunTrace trace = trace_runs(counts, 3);
    ASSERT_EQ(trace.blocks.size(), 4u);
    // The clocks 3, 1, 2 have the median 2, which is neither the first nor the middle reading; 5
    // and 4 average to 4.5 in the short block.
    EXPECT_EQ(trace.blocks[0].core_hz, 2.0);
    EXPECT_DOUBLE_EQ(trace.blocks[0].contended, 2.0 / 3);
    EXPECT_EQ(trace.blocks[1].core_hz, 4.5);
    EXPECT_DOUBLE_EQ(trace.blocks[1].contended, 0.5);
    EXPECT_FALSE(trace.blocks[2].core_hz);  // a count without readings
    EXPECT_EQ(trace.blocks[2].contended, 0);
}

}  // namespace
}  // namespace kexbench::report
