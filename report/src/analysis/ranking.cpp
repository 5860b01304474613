/*
 * Orders builds from the lowest b to the highest and fills in each row's figures relative to the
 * others. Both entry points build one row per folder, sort the rows, then walk them in order, so
 * the first row and the row above serve as references. The vectors passed in run parallel by
 * folder index, so after the sort they are reached through `side`, not through the row's position.
 * Exact counts are divided directly, while timed sides go through compare_sides(), whose findings
 * are passed on without repeats.
 */
#include "analysis/ranking.hpp"

#include <algorithm>

#include "analysis/reviewed_side.hpp"
#include "analysis/side_comparison.hpp"
#include "input/result_dir.hpp"

namespace kexbench::report {
namespace {

// The runner's record of sides i and j: the loaded pair's, or one read for these two.
std::optional<PairRunner> runner_of(const LoadedSides& loaded, std::size_t i, std::size_t j) {
    // With exactly two sides the one record belongs to that pair, so i and j are not looked at.
    // With more, a pair may be stored in either order, and one without an entry gets nothing.
    if (loaded.sides.size() == 2) return loaded.runner;
    for (const SidePairRunner& pair : loaded.pair_runners)
        if ((pair.a == i && pair.b == j) || (pair.a == j && pair.b == i)) return pair.runner;
    return std::nullopt;
}

// Each folder's name, or the folder as given when names repeat.
std::vector<std::string> labels_of(const std::vector<std::string>& folders) {
    std::vector<std::string> names, labels;
    for (const std::string& folder : folders) names.push_back(folder_name(folder));
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Every folder sharing a name falls back to its path, not just the later ones: x/new,
        // y/new and z/old become x/new, y/new and old. An empty name falls back too.
        const bool unique = std::count(names.begin(), names.end(), names[i]) == 1;
        labels.push_back(unique && !names[i].empty() ? names[i] : folders[i]);
    }
    return labels;
}

// Two builds without a b compare as equal, which keeps this a strict weak ordering as
// std::stable_sort requires. Equal builds stay in folder order.
void sort_by_derivation(std::vector<RankedBuild>& builds) {
    std::stable_sort(builds.begin(), builds.end(), [](const RankedBuild& x, const RankedBuild& y) {
        if (!y.derivation) return x.derivation.has_value();
        return x.derivation && *x.derivation < *y.derivation;
    });
}

}  // namespace

Ranking rank_instructions(const std::vector<std::string>& folders,
                          const std::vector<std::optional<std::string>>& crypto,
                          const std::vector<InstructionSummary>& summaries,
                          const std::vector<unsigned>& at) {
    Ranking ranking{{}, at, std::nullopt, true};
    const std::vector<std::string> labels = labels_of(folders);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        RankedBuild build;
        build.side = i;
        build.label = labels[i];
        build.crypto = crypto[i];
        if (const auto& model = summaries[i].model) {
            build.derivation = model->derivation;
            build.key_generation_per_party = model->key_generation_per_party;
            build.trustworthy = true;  // a fit to exact counts has nothing to distrust
        }
        ranking.builds.push_back(std::move(build));
    }
    sort_by_derivation(ranking.builds);
    for (std::size_t r = 0; r < ranking.builds.size(); ++r) {
        RankedBuild& build = ranking.builds[r];
        // Builds without a b were sorted last, so when this one has a b, the first row and the row
        // above have one as well and can be dereferenced.
        if (!build.derivation) continue;
        const double cheapest = *ranking.builds.front().derivation;
        // A b of zero or less gives no meaningful ratio, so the field stays empty. With b of 200
        // and 250 the second row gets 1.25.
        if (cheapest > 0) build.ratio_to_cheapest = *build.derivation / cheapest;
        if (r > 0 && *ranking.builds[r - 1].derivation > 0) {
            build.ratio_to_above = *build.derivation / *ranking.builds[r - 1].derivation;
            // Exact equality is meant here, as the figures carry no interval to test against.
            build.tied_with_above = *build.derivation == *ranking.builds[r - 1].derivation;
        }
        // The model is present because this row's derivation was copied from it.
        for (const unsigned parties : at)
            build.predicted.push_back({parties, summaries[build.side].model->predict(parties),
                                       std::nullopt, std::nullopt, std::nullopt});
    }
    return ranking;
}

Ranking rank_sides(const std::vector<ReviewedSide>& sides, const std::vector<SweepReport>& reports,
                   const std::vector<std::string>& folders, const LoadedSides& loaded,
                   const std::vector<std::optional<double>>& clocks, bool through_reference,
                   const std::vector<unsigned>& at, const std::optional<CountRange>& fit_counts,
                   std::vector<Finding>& findings) {
    Ranking ranking{{}, at, fit_counts, false};
    const std::vector<std::string> labels = labels_of(folders);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        RankedBuild build;
        build.side = i;
        build.label = labels[i];
        // Each side needs at least one entry in `contexts`, though that entry may itself be empty;
        // then both crypto fields stay unset.
        const auto& context = loaded.sides[i].contexts.front();
        if (context) {
            build.crypto = context->crypto;
            build.crypto_code = context->crypto_code;
        }
        if (const auto& model = reports[i].model) {
            build.derivation = model->fit.derivation;
            build.derivation_ci = model->derivation_ci;
            build.key_generation_per_party = model->fit.key_generation_per_party;
            build.key_generation_per_party_ci = model->key_generation_ci;
            build.trustworthy = model->trustworthy;
        }
        build.clock_hz = clocks[i];
        ranking.builds.push_back(std::move(build));
    }
    sort_by_derivation(ranking.builds);

    // Messages already passed on by this ranking. One side takes part in several comparisons, so
    // the same finding can come back each time.
    std::vector<std::string> seen;
    const auto compare = [&](std::size_t a, std::size_t b) {
        std::vector<Finding> found;
        SweepComparison comparison =
            compare_sides(sides[a], sides[b], runner_of(loaded, a, b), through_reference,
                          reports[a], reports[b], found);
        for (Finding& finding : found)
            if (std::find(seen.begin(), seen.end(), finding.message) == seen.end()) {
                seen.push_back(finding.message);
                findings.push_back(std::move(finding));
            }
        return comparison;
    };
    // Needs at least one side. If no build has a fit this is just the first folder, and the loop
    // below skips every row.
    const std::size_t cheapest = ranking.builds.front().side;
    for (std::size_t r = 0; r < ranking.builds.size(); ++r) {
        RankedBuild& build = ranking.builds[r];
        if (!build.derivation) continue;
        if (r == 0) {
            build.ratio_to_cheapest = 1;
        } else {
            // The reference goes first and this build second, which makes the ratio this build's b
            // over the cheapest's.
            const SweepComparison to_cheapest = compare(cheapest, build.side);
            build.ratio_to_cheapest = to_cheapest.derivation_ratio;
            build.ratio_to_cheapest_ci = to_cheapest.derivation_ratio_ci;
            build.ratio_no_interval = to_cheapest.derivation_no_interval;
            build.judged = to_cheapest.judged;
            const std::size_t above = ranking.builds[r - 1].side;
            // For the second row the build above is the cheapest, so the comparison just made is
            // reused instead of being run again.
            const SweepComparison to_above =
                above == cheapest ? to_cheapest : compare(above, build.side);
            build.ratio_to_above = to_above.derivation_ratio;
            build.ratio_to_above_ci = to_above.derivation_ratio_ci;
            // Without an interval the builds are not called tied, even when their ratio is close
            // to 1.
            build.tied_with_above = to_above.derivation_ratio_ci.has_value() &&
                                    to_above.derivation_ratio_ci->contains(1);
        }
        for (const unsigned parties : at) {
            const Prediction cost = predict_setup(*reports[build.side].model, parties);
            PredictedSetup setup{parties, cost.cycles, cost.ci, std::nullopt, std::nullopt};
            // Both ends are divided by the same clock, so the interval in seconds carries only the
            // spread in cycles: 6e9 cycles at 3e9 Hz are 2 s.
            if (build.clock_hz && *build.clock_hz > 0) {
                setup.seconds = cost.cycles / *build.clock_hz;
                if (cost.ci)
                    setup.seconds_ci =
                        Interval{cost.ci->low / *build.clock_hz, cost.ci->high / *build.clock_hz};
            }
            build.predicted.push_back(setup);
        }
    }
    return ranking;
}

}  // namespace kexbench::report
