#include "analysis/slowdown_gate.hpp"

#include <gtest/gtest.h>

namespace kexbench::report {
namespace {

TEST(SlowdownGate, TheGeomeanIntervalAgainstTheAllowedSlowdown) {
    struct Case {
        const char* name;
        std::optional<Interval> ci;  // a ratio interval
        GateOutcome outcome;
        std::string line;  // its start
    };
    const std::vector<Case> cases{
        {"entirely above", Interval{1.021, 1.03}, GateOutcome::slower,
         "slower: B is slower than A by more than +2.00% (geomean change +2.50%, 95% interval "
         "+2.10% .. +3.00%)"},
        {"from just below the bound", Interval{1.0199, 1.03}, GateOutcome::unproven,
         "unproven: the interval reaches above +2.00%"},
        {"slower, but within the allowance", Interval{1.005, 1.019}, GateOutcome::within,
         "within: B is not slower than A by more than +2.00%"},
        {"no change", Interval{0.99, 1.01}, GateOutcome::within, "within:"},
        {"faster", Interval{0.95, 0.999}, GateOutcome::below, "below: B is faster than A"},
        {"too wide to tell", Interval{0.9, 1.1}, GateOutcome::unproven, "unproven:"},
        {"no interval", std::nullopt, GateOutcome::unproven, "unproven: no geomean interval"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SweepComparison comparison;
        comparison.geomean_ratio = 1.025;
        comparison.geomean_ci = c.ci;
        const GateVerdict verdict = judge_slowdown(comparison, 2.0);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.line.rfind(c.line, 0), 0u) << verdict.line;
        EXPECT_EQ(verdict.line.find('\n'), std::string::npos);
    }
}

// The bounds themselves: an interval that ends exactly at +PERCENT lies at or below it (within),
// one that starts exactly there does not lie above it, and one that ends exactly at 0 is not
// entirely below 0. The allowance is computed as the gate computes the bounds, so that they are
// equal to the last bit.
TEST(SlowdownGate, AnIntervalEndingExactlyAtABoundIsOnItsInside) {
    const double allowed = (1.02 - 1) * 100;
    struct Case {
        const char* name;
        Interval ci;
        GateOutcome outcome;
    };
    const std::vector<Case> cases{
        {"starts at the allowance", {1.02, 1.03}, GateOutcome::unproven},
        {"ends at the allowance", {1.0, 1.02}, GateOutcome::within},
        {"ends at no change", {0.95, 1.0}, GateOutcome::within},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SweepComparison comparison;
        comparison.geomean_ratio = 1.01;
        comparison.geomean_ci = c.ci;
        EXPECT_EQ(judge_slowdown(comparison, allowed).outcome, c.outcome);
    }
}

}  // namespace
}  // namespace kexbench::report
