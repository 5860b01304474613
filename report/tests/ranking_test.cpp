// The ranked table on folders whose answer is known: the order by b, each ratio to the cheapest,
// a tie marked, a build with fewer rounds than the others, and the predicted setups.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/report_result.hpp"
#include "input/loaded_side.hpp"
#include "lockstep_fixture.hpp"
#include "output/ranking_chart.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::TempDir;

constexpr double kA = 80'000;

// Runs of one count: `runs` values a hair apart around `cost`, so that p1 is cost.
std::string runs_of(double cost, int runs = 40) {
    std::string text;
    for (int i = 0; i < runs; ++i)
        text += std::to_string(static_cast<std::uint64_t>(std::llround(cost)) + i) + ',';
    return text;
}

// A set of sweeps of one build whose b is `b`, each sweep scaled by its factor.
void write_build(const TempDir& dir, const std::string& name, double b,
                 const std::vector<double>& sweep_factors) {
    for (std::size_t s = 0; s < sweep_factors.size(); ++s)
        for (unsigned n = 3; n <= 12; ++n)
            dir.write(name + "/" + std::to_string(s + 1) + "/" + std::to_string(n) + ".txt",
                      runs_of(sweep_factors[s] * (kA * n + b * n * (n - 1))));
}

class Ranked : public ::testing::Test {
  protected:
    void SetUp() override {
        write_build(dir_, "slow", 160'000, {0.995, 1.005});  // only in two rounds
        write_build(dir_, "fast", 100'000, {0.995, 1.0, 1.005});
        write_build(dir_, "tie-a", 130'000, {0.995, 1.005, 1.0});
        write_build(dir_, "tie-b", 130'100, {1.005, 0.995, 1.002});
    }
    ReportResult ranked(std::vector<unsigned> at = {}) const {
        std::vector<std::string> folders;
        for (const char* name : {"slow", "fast", "tie-a", "tie-b"})
            folders.push_back((dir_.path() / name).string());
        loaded_ = load_sides(folders);
        return build_report(loaded_, ReportRequest{Unit::cycles, false, at, std::nullopt, {}});
    }
    TempDir dir_;
    mutable LoadedSides loaded_;
};

TEST_F(Ranked, OrdersByBWithRatiosTiesAndTheBuildOfFewerRounds) {
    const ReportResult result = ranked();
    ASSERT_TRUE(result.ranking);
    EXPECT_FALSE(result.comparison);
    struct Row {
        const char* label;
        double ratio;
        bool tied;
    };
    const std::vector<Row> expected{
        {"fast", 1, false}, {"tie-a", 1.3, false}, {"tie-b", 1.3014, true}, {"slow", 1.6, false}};
    const auto& builds = result.ranking->builds;
    ASSERT_EQ(builds.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(expected[r].label);
        EXPECT_EQ(builds[r].label, expected[r].label);
        ASSERT_TRUE(builds[r].ratio_to_cheapest);
        // The sweeps' factors average out to within 0.1 %.
        EXPECT_NEAR(*builds[r].ratio_to_cheapest, expected[r].ratio, 2e-3);
        EXPECT_EQ(builds[r].tied_with_above, expected[r].tied);
        ASSERT_TRUE(builds[r].derivation_ci);
        EXPECT_TRUE(builds[r].derivation_ci->contains(*builds[r].derivation));
        if (r == 0) {
            EXPECT_FALSE(builds[r].judged);
            continue;
        }
        EXPECT_EQ(builds[r].judged, Judged::sweeps);
        ASSERT_TRUE(builds[r].ratio_to_cheapest_ci);
        EXPECT_TRUE(builds[r].ratio_to_cheapest_ci->contains(expected[r].ratio));
        EXPECT_FALSE(builds[r].ratio_to_cheapest_ci->contains(1));
    }
    EXPECT_EQ(result.sides[builds[3].side].report.sweeps, 2u);
}

TEST_F(Ranked, PredictsTheWholeSetupAtTheGroupSizesAsked) {
    const ReportResult result = ranked({50, 1000});
    const RankedBuild& fast = result.ranking->builds.front();
    ASSERT_EQ(fast.predicted.size(), 2u);
    for (const PredictedSetup& setup : fast.predicted) {
        SCOPED_TRACE(setup.parties);
        const double n = setup.parties, truth = kA * n + 100'000 * n * (n - 1);
        EXPECT_NEAR(setup.cycles / truth, 1, 2e-3);
        ASSERT_TRUE(setup.cycles_ci);
        EXPECT_TRUE(setup.cycles_ci->contains(truth));
        EXPECT_FALSE(setup.seconds);  // no tsc_hz without context.txt
    }
    EXPECT_EQ(fast.predicted[0].parties, 50u);
}

// The sides of a ring are ranked by their pairs of runs: any two of its sides ran in lockstep.
// c holds b's runs again (one build twice in the ring), so the two are tied.
TEST(RankedRing, JudgesEveryPairOfItsSidesByTheirPairsOfRuns) {
    const TempDir dir;
    testing::write_lockstep_folder(dir, "out", 2, 1.1);
    std::filesystem::copy(dir.path() / "out/b", dir.path() / "out/c",
                          std::filesystem::copy_options::recursive);
    dir.write("out/runner.txt",
              "2 round(s), a, b and c taking turns in a ring\nschedule: lockstep\n"
              "first: the sides in order in odd rounds, in reverse order in even rounds\n"
              "sides: a, b, c\n");
    std::vector<std::string> folders;
    for (const char* side : {"c", "a", "b"})
        folders.push_back((dir.path() / "out" / side).string());
    const LoadedSides loaded = load_sides(folders);
    const ReportResult result =
        build_report(loaded, ReportRequest{Unit::cycles, false, {}, std::nullopt, {}});
    const auto& builds = result.ranking->builds;
    ASSERT_EQ(builds.size(), 3u);
    EXPECT_EQ(builds[0].label, "a");
    for (std::size_t r = 1; r < 3; ++r) {
        SCOPED_TRACE(builds[r].label);
        EXPECT_EQ(builds[r].judged, Judged::pairs);
        ASSERT_TRUE(builds[r].ratio_to_cheapest_ci);
        EXPECT_TRUE(builds[r].ratio_to_cheapest_ci->contains(*builds[r].ratio_to_cheapest));
        EXPECT_NEAR(*builds[r].ratio_to_cheapest, 1.1, 0.01);
    }
    EXPECT_FALSE(builds[1].tied_with_above);
    EXPECT_TRUE(builds[2].tied_with_above);
    ASSERT_TRUE(builds[2].ratio_to_above);
    EXPECT_NEAR(*builds[2].ratio_to_above, 1, 1e-3);
}

// The chart: the answer first, then the builds in ranked order, the tie marked.
TEST_F(Ranked, ChartGivesTheAnswerFirstAndTheBuildsInOrder) {
    const std::string svg = render_ranking_svg(ranked());
    std::size_t at = svg.find("Cheapest one derivation (b): fast");
    ASSERT_NE(at, std::string::npos);
    for (const char* row : {"1. fast", "2. tie-a", "3. tie-b", "4. slow"}) {
        SCOPED_TRACE(row);
        const std::size_t next = svg.find(row);
        ASSERT_NE(next, std::string::npos);
        EXPECT_GT(next, at);
        at = next;
    }
    EXPECT_EQ(svg.find("= above"), svg.rfind("= above"));  // one tie
    EXPECT_NE(svg.find("= above"), std::string::npos);
}

}  // namespace
}  // namespace kexbench::report
