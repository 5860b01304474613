// kexbench-report-study: measures, on sweeps of one build, the choices behind kexbench-report's
// headline figures: the estimator, the fit weights, the trust thresholds, the steadiness test and
// the intervals (false positives on A/A pairs, power and calibration on scaled copies).
// Usage: kexbench-report-study [--draws N] [--seed S] SWEEP_FOLDER... (each one sweep, 3..20)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/cost_model.hpp"
#include "analysis/estimator.hpp"
#include "analysis/model_trust.hpp"
#include "analysis/statistics.hpp"
#include "analysis/steadiness.hpp"
#include "analysis/sweep_report.hpp"
#include "input/result_dir.hpp"
#include "mann_whitney.hpp"
#include "sample_quantile.hpp"

namespace {

using namespace kexbench::report;

// Sample standard deviation of the natural logs, dividing by n - 1, so it needs at least two
// values, all above zero. Times 100 it reads roughly as a percentage: for 100 and 110 the logs
// differ by 0.0953, which gives 0.067, or about 6.7 %. Working in logs lets counts with very
// different cycle totals be compared.
double log_sd(const std::vector<double>& values) {
    double mean = 0, squares = 0;
    for (const double v : values) mean += std::log(v);
    mean /= static_cast<double>(values.size());
    for (const double v : values) squares += (std::log(v) - mean) * (std::log(v) - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

// percent < 0: the arithmetic mean.
double statistic(std::vector<std::uint64_t> runs, int percent) {
    // The runs come in by value, so sorting leaves the caller's series in its own order, which the
    // steadiness test still needs.
    std::sort(runs.begin(), runs.end());
    // The negative case has to leave before the cast below, where -1 would turn into a huge
    // unsigned percentile.
    if (percent < 0)
        return static_cast<double>(std::accumulate(runs.begin(), runs.end(), 0.0L) /
                                   static_cast<long double>(runs.size()));
    return percentile_of_sorted(runs, static_cast<unsigned>(percent));
}

// Uses the same encoding as statistic(): negative is the mean, 0 the minimum. The 16-byte buffer
// holds "p" and the digits of any int that gets this far.
std::string statistic_name(int percent) {
    if (percent < 0) return "mean";
    if (percent == 0) return "min";
    if (percent == 50) return "median";
    char name[16];
    std::snprintf(name, sizeof name, "p%d", percent);
    return name;
}

// Makes a sweep whose true slowdown is known, by multiplying each raw run and rounding to the
// nearest cycle: 1001 at factor 1.1 becomes 1101. Scaling the runs rather than the finished
// estimates sends the change through the whole analysis. The input sweep is left alone, since
// later draws use it again.
Sweep scaled(const Sweep& sweep, double factor) {
    Sweep copy = sweep;
    for (PartyResult& result : copy.results)
        for (std::uint64_t& v : result.cycles)
            v = static_cast<std::uint64_t>(std::llround(static_cast<double>(v) * factor));
    return copy;
}

// 1. Which low statistic, and which fit weights.
void estimator_study(const std::vector<Sweep>& sweeps) {
    std::printf("== Estimator: between-sweep spread over %zu sweeps\n", sweeps.size());
    std::printf("%-7s %10s %10s %9s %9s %9s %9s %9s %9s\n", "stat", "count sd", "worst sd",
                "b sd rel", "b 10-90", "b sd ols", "b 10-90", "3 low", "30 low");
    for (const int percent : {0, 1, 2, 5, 10, 25, 50, -1}) {
        // Collects one estimate per sweep under each party count. log_sd() later takes the spread
        // of each list, so a count has to occur in at least two sweeps.
        std::map<unsigned, std::vector<double>> per_count;
        std::vector<double> b_relative, b_equal, shifts3, shifts30;
        for (const Sweep& sweep : sweeps) {
            std::vector<ModelPoint> points;
            for (const PartyResult& result : sweep.results) {
                const double estimate = statistic(result.cycles, percent);
                per_count[result.parties].push_back(estimate);
                points.push_back({result.parties, estimate});
                // Spuriously low runs, such as a counter glitch could give: half the minimum.
                for (const int lows : {3, 30}) {
                    // A fresh copy for each number of lows, so the 3 planted for the first case
                    // are not still there in the second, and the clean runs keep giving the
                    // reference estimate.
                    std::vector<std::uint64_t> runs = result.cycles;
                    // Taken from the undisturbed runs, so the planted value lies below every real
                    // one (unless the minimum is 0).
                    const std::uint64_t low = *std::min_element(runs.begin(), runs.end()) / 2;
                    // Steps of 31 scatter the low runs over the series. With 1000 runs the 30
                    // indices are 0, 31, 62 up to 899, all different. Thirty lows are 3 % of such
                    // a series, enough to take over the minimum, p1 and p2 but not p5; three lows
                    // are only 0.3 %.
                    for (int i = 0; i < lows; ++i)
                        runs[static_cast<std::size_t>(i) * 31 % runs.size()] = low;
                    (lows == 3 ? shifts3 : shifts30)
                        .push_back(std::fabs(statistic(runs, percent) / estimate - 1) * 100);
                }
            }
            // Both weightings are fitted to the same points, each on its own, so a fit that yields
            // no result drops out of its own list and leaves the other untouched.
            if (const auto fit = fit_cost_model(points, FitWeights::relative))
                b_relative.push_back(fit->derivation);
            if (const auto fit = fit_cost_model(points, FitWeights::equal))
                b_equal.push_back(fit->derivation);
        }
        std::vector<double> count_sds;
        for (const auto& [parties, values] : per_count) count_sds.push_back(log_sd(values) * 100);
        // Half the p10 to p90 range as a percentage of the median: 95, 100 and 105 give (105 - 95)
        // / 2 / 100, or 5 %. A single outlying sweep moves this less than it moves the standard
        // deviation printed beside it.
        auto spread = [](const std::vector<double>& b) {
            return (sample_quantile(b, 0.9) - sample_quantile(b, 0.1)) / 2 /
                   sample_quantile(b, 0.5) * 100;
        };
        // The arguments follow the column order of the header printed before the loop. Quantile 1
        // is the maximum, so the second figure is the count with the largest spread.
        std::printf("%-7s %9.2f%% %9.2f%% %8.2f%% %8.2f%% %8.2f%% %8.2f%% %8.3f%% %8.3f%%\n",
                    statistic_name(percent).c_str(), sample_quantile(count_sds, 0.5),
                    sample_quantile(count_sds, 1), log_sd(b_relative) * 100, spread(b_relative),
                    log_sd(b_equal) * 100, spread(b_equal), sample_quantile(shifts3, 0.5),
                    sample_quantile(shifts30, 0.5));
    }
    std::printf(
        "count sd: median over counts of the between-sweep sd of log estimates; worst: the largest "
        "count.\nb: sd of log b, and half its p10-p90 range relative to the median, fitted with "
        "weights 1/y^2 (rel) and by ordinary least squares (ols).\n\"k low\": median shift when k "
        "of 1000 runs read half the minimum.\n\n");
}

// 2. Fit quality of single sweeps: what a trust threshold would flag.
void trust_study(const std::vector<Sweep>& sweeps) {
    std::printf("== Fit quality of single sweeps (%s, relative weights)\n", kEstimatorName);
    std::vector<double> r2s, residuals;
    int negative = 0, trusted = 0;
    for (const Sweep& sweep : sweeps) {
        const SweepReport report = summarise_sweep(sweep);
        // A sweep without a model adds nothing below, which is why the shares printed at the end
        // are out of r2s.size() and not the number of sweeps.
        if (!report.model) continue;
        const CostModel& fit = report.model->fit;
        r2s.push_back(*fit.r2);
        // The residual carries a sign; only its size matters for the quantiles.
        residuals.push_back(std::fabs(*fit.max_residual_percent));
        negative += fit.key_generation_per_party < 0;
        trusted += report.model->trustworthy;
    }
    std::printf(
        "R^2: min %.5f p10 %.5f median %.5f | largest |residual| %%: median %.1f p90 %.1f "
        "max %.1f\n",
        sample_quantile(r2s, 0), sample_quantile(r2s, 0.1), sample_quantile(r2s, 0.5),
        sample_quantile(residuals, 0.5), sample_quantile(residuals, 0.9),
        sample_quantile(residuals, 1));
    std::printf(
        "a < 0 in %d of %zu; trustworthy (R^2 >= %.3f, |residual| <= %.0f%%, a >= 0, b > 0): "
        "%d of %zu\n\n",
        negative, r2s.size(), kTrustworthyMinR2, kTrustworthyMaxResidualPercent, trusted,
        r2s.size());
}

// 3. Steadiness on the corpus and on synthetic series with known answers.
std::vector<std::uint64_t> synthetic_series(std::mt19937_64& random, double shift_at_half) {
    // A tight core (0.5 % spread) plus heavy upper tails: 10 % of runs disturbed, lognormally.
    std::normal_distribution<double> core(1.0, 0.005);
    // The lognormal's median is 0.05, so a typical disturbance adds 5 % of the core level. With
    // sigma 1 about one disturbance in six adds more than 0.136.
    std::lognormal_distribution<double> tail(std::log(0.05), 1.0);
    std::bernoulli_distribution disturbed(0.10);
    std::vector<std::uint64_t> runs;
    for (int i = 0; i < 1000; ++i) {
        // The level changes at run 500: with a shift of 0.05 the first half centres on 1.00 and
        // the second on 1.05. The disturbance added next is not scaled by the shift.
        double value = core(random) * (i >= 500 ? 1 + shift_at_half : 1);
        if (disturbed(random)) value += tail(random);
        // Scaling to about a million cycles before the fraction is cut off keeps the core's
        // spread, about 5000 cycles, far above the rounding.
        runs.push_back(static_cast<std::uint64_t>(value * 1e6));
    }
    return runs;
}

// Counts how often the test calls a series unsteady, first on the measured sweeps, where the truth
// is unknown, then on generated series where it is known.
void steadiness_study(const std::vector<Sweep>& sweeps) {
    std::printf("== Steadiness (blocks of %zu, z > %.1f and shift > %.1f%%)\n", kSteadinessBlocks,
                kSteadinessThresholdZ, kSteadinessThresholdPercent);
    std::vector<double> shifts, zs;
    int unsteady = 0, total = 0;
    for (const Sweep& sweep : sweeps)
        for (const PartyResult& result : sweep.results) {
            const Steadiness s = assess_steadiness(result.cycles);
            shifts.push_back(s.largest_shift_percent);
            zs.push_back(s.largest_shift_z);
            unsteady += !s.steady;
            ++total;
        }
    std::printf(
        "corpus: %d of %d counts unsteady; largest block shift %%: median %.1f p90 %.1f; "
        "z: median %.1f p90 %.1f\n",
        unsteady, total, sample_quantile(shifts, 0.5), sample_quantile(shifts, 0.9),
        sample_quantile(zs, 0.5), sample_quantile(zs, 0.9));
    // A generator of its own with a fixed seed: the synthetic rows do not change with --seed, and
    // they use up no numbers from the one main() hands to the later studies.
    std::mt19937_64 random(7);
    // Shift 0 measures false alarms, since those series have no level change; the other shifts
    // measure how often a real one is noticed.
    for (const double shift : {0.0, 0.03, 0.05, 0.10}) {
        int flagged = 0;
        for (int i = 0; i < 1000; ++i)
            flagged += !assess_steadiness(synthetic_series(random, shift)).steady;
        std::printf(
            "synthetic heavy-tailed series, level shift %+.0f%% halfway: %d of 1000 flagged\n",
            shift * 100, flagged);
    }
    std::printf("\n");
}

// Sweeps drawn without replacement.
std::vector<std::size_t> draw(std::mt19937_64& random, std::size_t from, std::size_t count) {
    // Shuffles the indices 0 to from - 1 and keeps the first count of them, so no index repeats.
    // count must not exceed from: resize() would then pad with zeros and pick sweep 0 again.
    std::vector<std::size_t> all(from);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), random);
    all.resize(count);
    return all;
}

// Builds one side from picks[begin] up to but not including picks[end]. Callers cut both sides of
// a comparison from the same draw with ranges that do not overlap, so no sweep is compared with
// itself.
SweepSet set_of(const std::vector<Sweep>& sweeps, const std::vector<std::size_t>& picks,
                std::size_t begin, std::size_t end, double factor = 1) {
    SweepSet set{"side", {}};
    // Factor 1 takes the sweep as it is and skips the pass through floating point and rounding.
    for (std::size_t i = begin; i < end; ++i)
        set.sweeps.push_back(factor == 1 ? sweeps[picks[i]] : scaled(sweeps[picks[i]], factor));
    return set;
}

// 4. Per-count estimate and b: coverage of their intervals and precision of b.
void estimate_study(const std::vector<Sweep>& sweeps, int draws, std::mt19937_64& random) {
    std::printf("== Per-count estimates and b (%s): intervals against the other sweeps\n",
                kEstimatorName);
    for (const std::size_t k : {std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
        // Two separate sets of k sweeps are needed, so k = 5 runs only with ten sweeps or more.
        if (2 * k > sweeps.size()) continue;
        int covered = 0, rows = 0, b_covered = 0, fits = 0;
        std::vector<double> b_vs_rest, b_vs_set, b_half_widths;
        for (int d = 0; d < draws; ++d) {
            // A full permutation, cut three ways: the first k sweeps are the set under test, all
            // the others are the reference, and the next k form a rival set of equal size. The
            // rival is part of the reference; with exactly 2k sweeps the two are the same.
            const auto picks = draw(random, sweeps.size(), sweeps.size());
            const SweepReport own = summarise_side(set_of(sweeps, picks, 0, k));
            const SweepReport rest = summarise_side(set_of(sweeps, picks, k, sweeps.size()));
            const SweepReport other = summarise_side(set_of(sweeps, picks, k, 2 * k));
            for (const CountSummary& count : own.counts)
                for (const CountSummary& reference : rest.counts)
                    if (reference.parties == count.parties && count.estimate_ci) {
                        ++rows;
                        covered += count.estimate_ci->contains(reference.estimate);
                    }
            // The deviations need b from all three sets, so a draw lacking any of the models is
            // left out of the b figures, though its per-count rows above still count.
            if (own.model && rest.model && other.model) {
                ++fits;
                const double b = own.model->fit.derivation;
                // The rest usually holds more sweeps and so gives a steadier reference. The
                // equal-sized set on the next line has as much noise as the set under test, so
                // that figure shows how far two campaigns of k sweeps would disagree.
                b_vs_rest.push_back((b / rest.model->fit.derivation - 1) * 100);
                b_vs_set.push_back((b / other.model->fit.derivation - 1) * 100);
                if (own.model->derivation_ci) {
                    b_covered += own.model->derivation_ci->contains(rest.model->fit.derivation);
                    // Measures the upper side of the interval only, relative to b: b = 200 with an
                    // upper end of 210 gives 5 %.
                    b_half_widths.push_back((own.model->derivation_ci->high - b) / b * 100);
                }
            }
        }
        std::printf(
            "k = %zu: estimate interval holds the rest's estimate in %.1f%% of %d rows; b "
            "interval holds the rest's b in %.1f%% (median half-width %.1f%%)\n",
            k, 100.0 * covered / rows, rows, 100.0 * b_covered / fits,
            sample_quantile(b_half_widths, 0.5));
        std::printf(
            "       b vs the rest: p10 %+.1f%% p90 %+.1f%%; vs another set of %zu: p10 "
            "%+.1f%% p90 %+.1f%%\n",
            sample_quantile(b_vs_rest, 0.1), sample_quantile(b_vs_rest, 0.9), k,
            sample_quantile(b_vs_set, 0.1), sample_quantile(b_vs_set, 0.9));
    }
    std::printf("\n");
}

// Raw totals over all draws of one case. "Judged" counts the rows or geomeans that had an interval
// at all, and comparison_study() divides by those rather than by every comparison made.
struct ComparisonTally {
    int comparisons = 0, rows = 0, rows_marked = 0, rows_judged = 0, geomean_marked = 0,
        geomean_slower = 0, geomean_judged = 0, geomean_covers = 0;
    std::vector<double> geomean_half_widths;
};

// Repeats one comparison on random splits. Side B's runs are multiplied by factor, so the true
// ratio of B to A is known: with factor 1 any mark is a false positive, with another factor a mark
// is a detection.
ComparisonTally tally(const std::vector<Sweep>& sweeps, std::size_t k_a, std::size_t k_b,
                      double factor, int draws, std::mt19937_64& random) {
    ComparisonTally t;
    for (int d = 0; d < draws; ++d) {
        // One draw supplies both sides, the first k_a picks for A and the next k_b for B. k_a +
        // k_b must not exceed the number of sweeps; comparison_study() checks that before calling.
        const auto picks = draw(random, sweeps.size(), k_a + k_b);
        const SweepComparison c = compare_sides(set_of(sweeps, picks, 0, k_a),
                                                set_of(sweeps, picks, k_a, k_a + k_b, factor));
        ++t.comparisons;
        for (const CountComparison& row : c.counts) {
            ++t.rows;
            t.rows_judged += row.change_ci_percent.has_value();
            t.rows_marked += row.significant;
        }
        if (c.geomean_ci) {
            ++t.geomean_judged;
            t.geomean_marked += c.geomean_significant;
            // A ratio above 1 means B took more cycles. Counting this direction separately tells a
            // detection of the right sign from one of the wrong sign.
            t.geomean_slower += c.geomean_significant && *c.geomean_ratio > 1;
            t.geomean_covers += c.geomean_ci->contains(factor);
            t.geomean_half_widths.push_back((c.geomean_ci->high / c.geomean_ci->low - 1) / 2 * 100);
        }
    }
    return t;
}

// 5. Comparisons: false positives, power, calibration.
void comparison_study(const std::vector<Sweep>& sweeps, int draws, std::mt19937_64& random) {
    std::printf("== Comparisons (%d draws each, sweeps drawn without replacement)\n", draws);
    std::printf("%-6s %-7s %16s %18s %18s %16s %10s\n", "k A:B", "factor", "rows judged",
                "rows marked", "geomean marked", "geomean slower", "covers");
    struct Case {
        std::size_t k_a, k_b;
        double factor;
    };
    // The cases with factor 1 give false positive rates, including one with uneven sides; 1.1 to
    // 1.5 show how power grows with the effect and the number of sweeps; 3 and 1/3 try a large
    // change in each direction.
    for (const Case& c : std::vector<Case>{{1, 1, 1},
                                           {3, 3, 1},
                                           {5, 5, 1},
                                           {1, 3, 1},
                                           {1, 1, 1.1},
                                           {3, 3, 1.1},
                                           {1, 1, 1.25},
                                           {3, 3, 1.25},
                                           {5, 5, 1.25},
                                           {1, 1, 1.5},
                                           {3, 3, 1.5},
                                           {1, 1, 3},
                                           {1, 1, 1 / 3.0}}) {
        // Skips a case the folders cannot fill, such as 5:5 with fewer than ten sweeps, and so
        // keeps draw() within its limit.
        if (c.k_a + c.k_b > sweeps.size()) continue;
        const ComparisonTally t = tally(sweeps, c.k_a, c.k_b, c.factor, draws, random);
        // The percentages are shares of judged rows or judged geomeans. Where nothing was judged,
        // the conditional and std::max(1, ...) make the share 0 instead of dividing by zero.
        std::printf(
            "%zu:%-4zu %-7.3f %7d of %-6d %7.1f%% of rows %9.1f%% of %-5d %15.1f%% %9.1f%%\n",
            c.k_a, c.k_b, c.factor, t.rows_judged, t.rows,
            t.rows_judged ? 100.0 * t.rows_marked / t.rows_judged : 0.0,
            100.0 * t.geomean_marked / std::max(1, t.geomean_judged), t.geomean_judged,
            100.0 * t.geomean_slower / std::max(1, t.geomean_judged),
            100.0 * t.geomean_covers / std::max(1, t.geomean_judged));
    }
    std::printf("covers: the geomean interval holds the true factor.\n\n");
}

// 6. Why one sweep per side judges only the geomean: Mann-Whitney over raw runs, and whether
// neighbouring counts' ratios are correlated.
void single_sweep_study(const std::vector<Sweep>& sweeps) {
    std::printf("== One sweep per side, all %zu pairs of different sweeps\n",
                sweeps.size() * (sweeps.size() - 1) / 2);
    int rows = 0, mann_whitney_marked = 0;
    std::vector<double> lag1;
    // Starting j at i + 1 visits each unordered pair once, so ten sweeps give 45 pairs.
    for (std::size_t i = 0; i < sweeps.size(); ++i)
        for (std::size_t j = i + 1; j < sweeps.size(); ++j) {
            // Filled in the order of sweep i's results, which is what makes "neighbouring"
            // meaningful in the autocorrelation below.
            std::vector<double> logs;
            for (const PartyResult& a : sweeps[i].results)
                for (const PartyResult& b : sweeps[j].results)
                    if (a.parties == b.parties) {
                        ++rows;
                        // Both sweeps come from one build, so a mark here is a false positive. A
                        // rate well above 5 % means that sweeps differ by more than the scatter of
                        // runs inside them suggests.
                        mann_whitney_marked += mann_whitney_p_value(a.cycles, b.cycles) < 0.05;
                        logs.push_back(
                            std::log(count_estimate(b.cycles) / count_estimate(a.cycles)));
                    }
            const double mean =
                std::accumulate(logs.begin(), logs.end(), 0.0) / static_cast<double>(logs.size());
            double num = 0, den = 0;
            // Lag-1 autocorrelation: products of neighbouring deviations over the sum of squared
            // deviations. Logs of 0.1, 0.1, -0.1, -0.1 have mean 0 and give 0.01 / 0.04 = 0.25. A
            // positive value means neighbouring counts drift together, so they carry less
            // independent evidence than their number suggests.
            for (std::size_t n = 0; n < logs.size(); ++n) {
                den += (logs[n] - mean) * (logs[n] - mean);
                if (n + 1 < logs.size()) num += (logs[n] - mean) * (logs[n + 1] - mean);
            }
            // The denominator is 0 when the pair shares no count or just one, or when all its
            // ratios are equal; such a pair has no autocorrelation and is left out.
            if (den > 0) lag1.push_back(num / den);
        }
    std::printf("Mann-Whitney over raw runs, p < 0.05: %.1f%% of %d rows (goal: at most 5%%)\n",
                100.0 * mann_whitney_marked / rows, rows);
    std::printf(
        "lag-1 autocorrelation of per-count log ratios: median %+.2f, p10 %+.2f, p90 %+.2f\n\n",
        sample_quantile(lag1, 0.5), sample_quantile(lag1, 0.1), sample_quantile(lag1, 0.9));
}

}  // namespace

int main(int argc, char** argv) {
    int draws = 1000;
    unsigned long seed = 1;
    std::vector<Sweep> sweeps;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // An option is recognised only when a value follows it; the increment consumes that
            // value so that it is not read as a folder.
            if (arg == "--draws" && i + 1 < argc)
                draws = std::atoi(argv[++i]);
            else if (arg == "--seed" && i + 1 < argc)
                seed = std::strtoul(argv[++i], nullptr, 10);
            else
                sweeps.push_back(load_sweep(arg));
        }
    } catch (const InputError& error) {
        std::fprintf(stderr, "kexbench-report-study: %s\n", error.what());
        return 1;
    }
    // Four sweeps are enough for k = 1 and for the 1:1 and 1:3 comparisons; larger cases drop out
    // by their own checks. Exit code 2 tells this apart from input that could not be loaded, which
    // gives 1.
    if (sweeps.size() < 4) {
        std::fprintf(stderr, "kexbench-report-study: needs at least 4 sweep folders\n");
        return 2;
    }
    // One generator runs through the last two studies in turn, so the comparison figures depend on
    // the draws estimate_study() made before them. Repeating a run's figures takes the same seed,
    // the same number of draws and the folders in the same order, because draws pick sweeps by
    // index.
    std::mt19937_64 random(seed);
    estimator_study(sweeps);
    trust_study(sweeps);
    steadiness_study(sweeps);
    single_sweep_study(sweeps);
    estimate_study(sweeps, draws, random);
    comparison_study(sweeps, draws, random);
    return 0;
}
