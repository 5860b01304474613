// The study behind the paired comparison of lockstep sides (docs/studies/lockstep.md): given runner
// folders of lockstep rounds (OUT with runner.txt, OUT/a/R and OUT/b/R), it prints how the
// per-pair log ratios correlate in time, how candidate per-pair estimators spread between rounds
// and move under disturbances of one side, and how often the report's intervals hold the answer.
//
//   kexbench-report-lockstep-study [--truth RATIO] OUT...
//
// All the OUT folders of one call should hold the same true ratio: 1 for A/A, or RATIO given.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/estimator.hpp"
#include "analysis/lockstep_pairing.hpp"
#include "analysis/paired_comparison.hpp"
#include "analysis/statistics.hpp"
#include "analysis/student_t.hpp"
#include "input/result_file.hpp"
#include "input/run_context.hpp"
#include "input/sweep_set.hpp"
#include "sample_quantile.hpp"

using namespace kexbench::report;

namespace {

// Loads pairs of benchmark sides and prints statistics on how the log of B's run time over A's
// behaves, for a known true ratio. Folders become paired rounds, which live in two forms: views
// that judge_pairs reads, and copies as doubles that the candidate estimators read and the
// disturbances alter. Four sections follow in main: correlation in time, estimators, interval
// coverage for single rounds, and coverage for groups of three. All of them work in natural logs
// and print differences times 100 as percent. The loaded folders have to stay in place until the
// end, because later sections point into their rounds.
struct Loaded {
    SweepSet a, b;
    SidePairing pairing;
};

// Reads one context per sweep, in sweep order, so that ca[i] belongs to a.sweeps[i] and likewise
// for B. Throws InputError when the two sides cannot be paired, so every Loaded that comes back
// has a usable pairing.
Loaded load(const std::string& out) {
    Loaded loaded{load_sweep_set(out + "/a"), load_sweep_set(out + "/b"), {}};
    std::vector<std::optional<RunContext>> ca, cb;
    for (const Sweep& s : loaded.a.sweeps) ca.push_back(read_run_context(s.folder));
    for (const Sweep& s : loaded.b.sweeps) cb.push_back(read_run_context(s.folder));
    loaded.pairing =
        pair_sides(loaded.a, ca, loaded.b, cb, read_pair_runner(loaded.a.folder, loaded.b.folder));
    if (!loaded.pairing.paired()) throw InputError(out + ": not a lockstep pair");
    return loaded;
}

// Needs at least one value: none would give 0 / 0, which is NaN.
double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

// Sample standard deviation, with n - 1 as divisor: {1, 2, 3} has squared deviations summing to 2,
// so sd = sqrt(2 / 2) = 1. Needs two values, since one gives 0 / 0; the callers check for two or
// always pass three.
double sd(const std::vector<double>& v) {
    const double m = mean(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// Candidate estimators of log(B / A) from one count's pairs.
using Runs = std::vector<double>;
// `a_first`: A's run came first in each pair, so B_i also ran next to A_{i+1} (else A_{i-1}).
double est_median(const Runs& a, const Runs& b, bool) {
    // B is read at A's indices, so both sides must hold the same number of runs in pair order. The
    // unused flag keeps one signature for all entries of kEstimators.
    Runs r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(std::log(b[i] / a[i]));
    return median(r);
}
double est_trimmed(const Runs& a, const Runs& b, bool) {
    Runs r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(std::log(b[i] / a[i]));
    std::sort(r.begin(), r.end());
    // Rounds down: 10 ratios lose 2 at each end and the mean is over the middle 6. Fewer than 4
    // ratios lose none, which leaves the plain mean.
    const std::size_t cut = r.size() / 4;  // 25 % off each end
    return mean(Runs(r.begin() + static_cast<std::ptrdiff_t>(cut),
                     r.end() - static_cast<std::ptrdiff_t>(cut)));
}
double est_hodges_lehmann(const Runs& a, const Runs& b, bool) {
    Runs r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(std::log(b[i] / a[i]));
    // Averages of each ratio with itself and with every later one, n(n + 1) / 2 in all: 1000 pairs
    // give 500500 values, so this estimator costs far more than the others.
    Runs walsh;
    walsh.reserve(r.size() * (r.size() + 1) / 2);
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = i; j < r.size(); ++j) walsh.push_back((r[i] + r[j]) / 2);
    // The middle element alone is needed, so a partial ordering does instead of a full sort. For
    // an even number of averages this is the upper of the two middle ones: index 2 of 4. There
    // must be at least one pair.
    const auto mid = walsh.begin() + static_cast<std::ptrdiff_t>(walsh.size() / 2);
    std::nth_element(walsh.begin(), mid, walsh.end());
    return *mid;
}
// Ignores the pairing: each side's 1st percentile is found on its own, and the two may come from
// runs far apart in time.
double est_p1_ratio(const Runs& a, const Runs& b, bool) {
    return std::log(sample_quantile(b, 0.01) / sample_quantile(a, 0.01));
}
// Each pair weighs the same, so far values pull on it directly: 2% of B's runs at x1.30 move it by
// about 0.02 * ln 1.30 = 0.52%.
double est_mean(const Runs& a, const Runs& b, bool) {
    Runs r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(std::log(b[i] / a[i]));
    return mean(r);
}

// The median of B_i / A_i averaged with the median of B_i over A's run on its other side.
double est_both_neighbours(const Runs& a, const Runs& b, bool a_first) {
    // A steady drift cancels out: if each run is 0.1% slower than the one before and A goes first,
    // B_i is 0.1% above A_i and 0.1% below A_{i+1}, so the two medians average to 0.
    Runs paired, crossed;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // With B first, i = 0 has no earlier A run; 0 - 1 wraps to the largest size_t and the
        // bound check below skips it. With A first, the last i is skipped instead. The skip comes
        // before both pushes, so both medians cover the same B runs.
        const std::size_t other = a_first ? i + 1 : i - 1;
        if (other >= a.size()) continue;
        paired.push_back(std::log(b[i] / a[i]));
        crossed.push_back(std::log(b[i] / a[other]));
    }
    return (median(paired) + median(crossed)) / 2;
}

struct Estimator {
    const char* name;
    double (*estimate)(const Runs&, const Runs&, bool);
};
// The order here is the order of printing, and also the order in which the estimators draw from
// the shared random engine.
const Estimator kEstimators[] = {{"both-neighbour medians", est_both_neighbours},
                                 {"median of log ratios", est_median},
                                 {"25% trimmed mean", est_trimmed},
                                 {"Hodges-Lehmann", est_hodges_lehmann},
                                 {"ratio of the sides' p1", est_p1_ratio},
                                 {"mean of log ratios", est_mean}};

struct CountRuns {
    unsigned parties;
    Runs a, b;
};
struct Round {
    std::string label;
    bool a_first = true;
    std::vector<CountRuns> counts;
};

Runs to_runs(std::span<const std::uint64_t> v) { return Runs(v.begin(), v.end()); }

// One-sided disturbances laid on a copy of a count's runs.
enum class Disturbance { none, spikes_b, tail_b, stretch_b, spikes_a };
const char* disturbance_name(Disturbance d) {
    switch (d) {
        case Disturbance::none:
            return "none";
        case Disturbance::spikes_b:
            return "2% of B's runs x1.30";
        case Disturbance::tail_b:
            return "10% of B's runs x(1+Exp(mean 0.2))";
        case Disturbance::stretch_b:
            return "100 consecutive B runs x1.05";
        case Disturbance::spikes_a:
            return "2% of A's runs x1.30";
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new enumerator has no name.
    return "";
}
// Works on a copy, so each disturbance starts from the same runs and none adds to another. The
// engine is passed by reference and moves on with each draw.
CountRuns disturbed(const CountRuns& c, Disturbance d, std::mt19937_64& random) {
    CountRuns out = c;
    std::uniform_real_distribution<double> unit(0, 1);
    // The parameter is the rate, so the mean is 1 / 5 = 0.2: a run that is hit grows by 20% on
    // average.
    std::exponential_distribution<double> tail(5.0);
    const std::size_t n = c.a.size();
    switch (d) {
        case Disturbance::none:
            break;
        case Disturbance::spikes_b:
            for (double& v : out.b)
                if (unit(random) < 0.02) v *= 1.3;
            break;
        case Disturbance::spikes_a:
            for (double& v : out.a)
                if (unit(random) < 0.02) v *= 1.3;
            break;
        case Disturbance::tail_b:
            for (double& v : out.b)
                if (unit(random) < 0.10) v *= 1 + tail(random);
            break;
        case Disturbance::stretch_b: {
            // Needs more than 100 runs in the count. With 1000, start is 0 to 899 and the slowed
            // stretch always fits inside the runs. It covers a tenth of them, so the mean of log
            // ratios moves by 0.1 * ln 1.05 = 0.49%.
            const std::size_t start = static_cast<std::size_t>(random() % (n - 100));
            for (std::size_t i = start; i < start + 100; ++i) out.b[i] *= 1.05;
            break;
        }
    }
    return out;
}

// A's estimate (p1) per count of a round, the base of the model's ratios.
std::vector<ModelPoint> estimates_of(const PairedRound& round) {
    std::vector<ModelPoint> points;
    for (const PairedCount& c : round.counts) points.push_back({c.parties, count_estimate(c.a)});
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    double truth = 1;
    std::vector<std::string> outs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --truth with nothing after it fails the second test and is taken as a folder name.
        if (arg == "--truth" && i + 1 < argc)
            truth = std::atof(argv[++i]);
        else
            outs.push_back(arg);
    }
    if (outs.empty()) {
        std::fprintf(stderr, "usage: kexbench-report-lockstep-study [--truth RATIO] OUT...\n");
        return 2;
    }
    // Intervals and estimates are compared with the truth in logs: a ratio of 1 becomes 0, and
    // 1.05 becomes 0.0488.
    const double log_truth = std::log(truth);
    std::vector<Loaded> loaded;
    std::vector<Round> rounds;
    try {
        // Every folder is loaded before anything is computed, so one bad folder ends the program
        // with status 1 and no partial report.
        for (const std::string& out : outs) loaded.push_back(load(out));
    } catch (const InputError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    for (std::size_t f = 0; f < loaded.size(); ++f)
        for (const PairedRound& pr : loaded[f].pairing.rounds) {
            // The both-neighbour estimator picks A's other run by this order, so a round without
            // it cannot be used and stops the study.
            if (!pr.a_first) {
                std::fprintf(stderr, "%s: round %s: the order of its pairs is not recorded\n",
                             outs[f].c_str(), pr.name.c_str());
                return 1;
            }
            Round r{outs[f] + "/" + pr.name, *pr.a_first, {}};
            for (const PairedCount& c : pr.counts)
                r.counts.push_back({c.parties, to_runs(c.a), to_runs(c.b)});
            rounds.push_back(std::move(r));
        }
    std::printf("%zu rounds from %zu folders; true ratio %.4f\n\n", rounds.size(), outs.size(),
                truth);

    // 1. How the per-pair log ratios correlate in time.
    std::printf("Autocorrelation of per-pair log ratios (median over counts and rounds)\n");
    // Values that stay above zero at long lags mean that nearby pairs are not independent, which
    // is the reason to resample in blocks.
    for (const std::size_t lag : {1, 2, 5, 10, 20, 50, 100}) {
        std::vector<double> acs;
        for (const Round& r : rounds)
            for (const CountRuns& c : r.counts) {
                Runs x;
                for (std::size_t i = 0; i < c.a.size(); ++i) x.push_back(std::log(c.b[i] / c.a[i]));
                // Robust: correlate ranks, so a few far pairs do not decide it.
                std::vector<std::size_t> order(x.size());
                // Sorting positions by their ratio and then inverting that order gives ranks: x =
                // {0.3, 0.1, 0.2} sorts to order {1, 2, 0}, hence rank {2, 0, 1}. Equal ratios
                // still get different ranks.
                for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
                std::sort(order.begin(), order.end(), [&](auto p, auto q) { return x[p] < x[q]; });
                Runs rank(x.size());
                for (std::size_t i = 0; i < order.size(); ++i)
                    rank[order[i]] = static_cast<double>(i);
                const double m = mean(rank);
                double num = 0, den = 0;
                // The denominator sums all n terms but the numerator only n - lag, which pulls
                // long lags towards zero. Ranks {0, 1, 2, 3} at lag 1: the mean is 1.5, den = 5,
                // num = 0.75 - 0.25 + 0.75 = 1.25, so the result is 0.25.
                for (std::size_t i = 0; i < rank.size(); ++i) {
                    den += (rank[i] - m) * (rank[i] - m);
                    if (i + lag < rank.size()) num += (rank[i] - m) * (rank[i + lag] - m);
                }
                acs.push_back(num / den);
            }
        std::printf("  lag %3zu: %+.3f (p10 %+.3f, p90 %+.3f)\n", lag, median(acs),
                    sample_quantile(acs, 0.1), sample_quantile(acs, 0.9));
    }

    // 2. Estimators: spread between rounds, shift under one-sided disturbances.
    std::printf(
        "\nEstimators of log(B/A) per count: spread between rounds (sd, median over counts),\n"
        "error against the true ratio (median |error| over rounds and counts), geomean sd\n"
        "between rounds, and the mean shift (%%) a disturbance of one side causes\n");
    // The fixed seed makes a rerun of the same program draw the same disturbances. The engine is
    // not reset between estimators, so each sees different draws, and adding or moving one changes
    // the shifts printed for those after it.
    std::mt19937_64 random(20261220);
    const Disturbance kDisturbances[] = {Disturbance::spikes_b, Disturbance::tail_b,
                                         Disturbance::stretch_b, Disturbance::spikes_a};
    for (const Estimator& e : kEstimators) {
        // Keyed by the number of parties, so that the same count is gathered over all rounds and
        // folders.
        std::map<unsigned, std::vector<double>> per_count;
        std::vector<double> errors, geomeans;
        std::map<Disturbance, std::vector<double>> shifts;
        for (const Round& r : rounds) {
            double g = 0;
            for (const CountRuns& c : r.counts) {
                const double v = e.estimate(c.a, c.b, r.a_first);
                per_count[c.parties].push_back(v);
                errors.push_back(std::fabs(v - log_truth));
                g += v;
                for (const Disturbance d : kDisturbances) {
                    const CountRuns x = disturbed(c, d, random);
                    // Both estimates come from the same runs, so their difference is the effect of
                    // the disturbance alone, free of the round's own error.
                    shifts[d].push_back((e.estimate(x.a, x.b, r.a_first) - v) * 100);
                }
            }
            // The mean of logs is the log of the geometric mean: ratios 1.21 and 1.00 give
            // ln(1.21) / 2, the log of 1.10.
            geomeans.push_back(g / static_cast<double>(r.counts.size()));
        }
        std::vector<double> sds;
        // A count seen in only one round has no spread between rounds and is left out of the
        // median.
        for (auto& [n, v] : per_count)
            if (v.size() >= 2) sds.push_back(sd(v));
        std::printf("  %-24s count sd %.3f%%  |error| %.3f%%  geomean sd %.3f%%\n", e.name,
                    sds.empty() ? 0 : median(sds) * 100, median(errors) * 100,
                    geomeans.size() >= 2 ? sd(geomeans) * 100 : 0.0);
        for (const Disturbance d : kDisturbances)
            std::printf("  %-24s   %-38s shift %+.3f%%\n", "", disturbance_name(d),
                        mean(shifts[d]));
    }

    // Per round: the geomean error of the median of B_i / A_i and of the both-neighbour medians.
    std::printf(
        "\nGeomean error per round (%%): median of B_i/A_i, of B_i over A's other neighbour, "
        "both-neighbour medians\n");
    // Filled in the same nested order as `rounds`, so index k means the same round in both. The
    // pointers hold only as long as `loaded` and its rounds are not resized.
    std::vector<const PairedRound*> paired_rounds;
    for (const Loaded& l : loaded)
        for (const PairedRound& pr : l.pairing.rounds) paired_rounds.push_back(&pr);
    std::vector<double> round_geomeans, round_variances;
    for (std::size_t k = 0; k < rounds.size(); ++k) {
        const Round& r = rounds[k];
        // Widening 1 and no process term leave only the spread that resampling this round's pairs
        // shows, so what rounds add on top can be measured below.
        BootstrapSettings raw;
        raw.widening = 1;
        raw.process_sd = 0;
        const PairedChanges report =
            judge_pairs(std::span(paired_rounds[k], 1), estimates_of(*paired_rounds[k]), raw);
        // Treats the 95% interval as a normal one and takes the standard error back out of its
        // width: low and high 0.784% apart give 0.392 / 1.959964 = 0.2%.
        const double se =
            (report.geomean_log_ratio_ci.high - report.geomean_log_ratio_ci.low) / 2 / 1.959964;
        round_geomeans.push_back(report.geomean_log_ratio);
        round_variances.push_back(se * se);
        double same = 0, other = 0;
        for (const CountRuns& c : r.counts) {
            same += est_median(c.a, c.b, r.a_first);
            // Takes the crossed median back out of the average: with both-neighbours 0.3 and
            // same-pair median 0.5, 2 * 0.3 - 0.5 = 0.1. The same-pair median here covers one pair
            // more than the one inside the average. The third column, (same + other) / 2, is still
            // exactly the both-neighbour figure.
            other += 2 * est_both_neighbours(c.a, c.b, r.a_first) - est_median(c.a, c.b, r.a_first);
        }
        same /= static_cast<double>(r.counts.size());
        other /= static_cast<double>(r.counts.size());
        std::printf("  %-28s %-7s %+.3f %+.3f %+.3f   counts' own spread %.3f%%\n", r.label.c_str(),
                    r.a_first ? "A first" : "B first", (same - log_truth) * 100,
                    (other - log_truth) * 100, ((same + other) / 2 - log_truth) * 100,
                    report.count_spread * 100);
    }
    if (round_geomeans.size() >= 2) {
        // Variances of independent sources add, so the excess is the root of the difference of
        // squares: 0.5% between rounds and 0.3% within leave 0.4%. When the rounds spread no more
        // than expected, 0 is printed instead of the root of a negative number.
        const double spread = sd(round_geomeans), expected = std::sqrt(mean(round_variances));
        std::printf(
            "  geomean between rounds: sd %.3f%%; within rounds (the raw bootstrap with the "
            "counts' spread): %.3f%%; the excess: %.3f%%\n",
            spread * 100, expected * 100,
            spread > expected ? std::sqrt(spread * spread - expected * expected) * 100 : 0.0);
    }

    // 3. Coverage of the report's intervals, by block length, over rounds and over disjoint
    // quarters of each round (250 pairs).
    std::printf(
        "\nCoverage of the 95%% intervals (the report's bootstrap; share holding the truth);\n"
        "block 0 stands for the report's own settings, widening and process term included\n");
    for (const std::size_t block : {1, 10, 50, 200, 0}) {
        for (const bool quarters : {false, true}) {
            // `held` and `total` count one interval per count of each part, the g_ pair one
            // geomean interval per part.
            std::size_t held = 0, total = 0, g_held = 0, g_total = 0;
            std::vector<double> halves, g_halves, z, g_z;  // z: |error| / standard error
            for (std::size_t f = 0; f < loaded.size(); ++f)
                for (const PairedRound& pr : loaded[f].pairing.rounds) {
                    const int parts = quarters ? 4 : 1;
                    for (int q = 0; q < parts; ++q) {
                        PairedRound part{pr.name, {}, pr.a_first};
                        for (const PairedCount& c : pr.counts) {
                            // Each quarter is a run of consecutive pairs, so correlation in time
                            // survives in it. Both sides are cut at the same offset, which keeps
                            // the pairs together. The division rounds down: 1002 pairs give
                            // quarters of 250 and the last 2 are unused.
                            const std::size_t n = c.a.size() / static_cast<std::size_t>(parts);
                            part.counts.push_back(
                                {c.parties, c.a.subspan(n * static_cast<std::size_t>(q), n),
                                 c.b.subspan(n * static_cast<std::size_t>(q), n)});
                        }
                        BootstrapSettings settings;
                        settings.replicates = 500;
                        // Block 0 skips this branch, so it differs from default settings only in
                        // the number of replicates.
                        if (block > 0) {
                            settings.block_length = block;
                            settings.widening = 1;  // the raw bootstrap: what widening it needs
                            settings.process_sd = 0;
                        }
                        const PairedChanges ch = judge_pairs(
                            std::span(&part, 1),
                            block > 0 ? std::vector<ModelPoint>{} : estimates_of(part), settings);
                        for (const PairedCountChange& c : ch.counts) {
                            held += c.log_ratio_ci.contains(log_truth);
                            ++total;
                            halves.push_back((c.log_ratio_ci.high - c.log_ratio_ci.low) / 2 * 100);
                            // The error in standard errors, with the error taken from half the
                            // interval's width: an error of 0.3% against a width of 0.392% gives
                            // 0.3 * 2 * 1.96 / 0.392 = 3.
                            z.push_back(std::fabs(c.log_ratio - log_truth) * 2 * 1.959964 /
                                        (c.log_ratio_ci.high - c.log_ratio_ci.low));
                        }
                        g_held += ch.geomean_log_ratio_ci.contains(log_truth);
                        ++g_total;
                        g_halves.push_back(
                            (ch.geomean_log_ratio_ci.high - ch.geomean_log_ratio_ci.low) / 2 * 100);
                        g_z.push_back(std::fabs(ch.geomean_log_ratio - log_truth) * 2 * 1.959964 /
                                      (ch.geomean_log_ratio_ci.high - ch.geomean_log_ratio_ci.low));
                    }
                }
            std::printf(
                "  block %3zu, %-8s counts %5.1f%% of %4zu (median half-width %.3f%%), "
                "geomean %5.1f%% of %3zu (%.3f%%)\n",
                block, quarters ? "quarters" : "rounds",
                100.0 * static_cast<double>(held) / static_cast<double>(total), total,
                median(halves), 100.0 * static_cast<double>(g_held) / static_cast<double>(g_total),
                g_total, median(g_halves));
            // If 95% of the errors lie within z = 3, intervals of 1.96 standard errors would need
            // to be 3 / 1.96 = 1.53 times as wide. A figure of 1 or less means they are already
            // wide enough.
            std::printf("             widening that would hold 95%%: counts x%.2f, geomean x%.2f\n",
                        sample_quantile(z, 0.95) / 1.959964, sample_quantile(g_z, 0.95) / 1.959964);
        }
    }
    // 4. Several rounds: the report's pooled interval against a t interval over the rounds'
    // own estimates, on disjoint groups of three consecutive rounds of one folder.
    std::printf(
        "\nThree rounds at a time (disjoint groups within a folder): the report's interval "
        "over the pooled rounds\nagainst a t interval (2 df) over the three rounds' "
        "estimates\n");
    {
        std::size_t groups = 0, rows = 0, pooled_held = 0, t_held = 0, g_pooled = 0, g_t = 0;
        std::vector<double> pooled_half, t_half, g_pooled_half, g_t_half;
        // Three rounds leave 3 - 1 = 2 degrees of freedom. This 2, the group size of 3 below and
        // the sqrt(3.0) have to change together.
        const double t2 = two_sided_critical_value(2);
        for (std::size_t f = 0; f < loaded.size(); ++f) {
            const auto& all = loaded[f].pairing.rounds;
            // Rounds left over at a folder's end are dropped: of 7 rounds, 0 to 2 and 3 to 5 form
            // groups and the last is unused.
            for (std::size_t start = 0; start + 3 <= all.size(); start += 3) {
                ++groups;
                const std::span<const PairedRound> group(all.data() + start, 3);
                // The pooled call takes one set of A's estimates for the whole group, from its
                // first round. Default settings apply here and for the single rounds.
                const PairedChanges pooled = judge_pairs(group, estimates_of(group[0]));
                std::vector<PairedChanges> single;
                for (const PairedRound& round : group)
                    single.push_back(judge_pairs(std::span(&round, 1), estimates_of(round)));
                // Only the rounds' point estimates enter, not their own intervals. Estimates 0.1,
                // 0.2 and 0.3 give m = 0.2, sd = 0.1 and half = t2 * 0.1 / 1.732.
                const auto t_interval = [&](auto value) {
                    std::vector<double> v;
                    for (const PairedChanges& one : single) v.push_back(value(one));
                    const double m = mean(v), half = t2 * sd(v) / std::sqrt(3.0);
                    return Interval{m - half, m + half};
                };
                // Index c is used in the pooled result and in each single one, so the three rounds
                // must list the same counts in the same order.
                for (std::size_t c = 0; c < pooled.counts.size(); ++c) {
                    ++rows;
                    const PairedCountChange& count = pooled.counts[c];
                    pooled_held += count.log_ratio_ci.contains(log_truth);
                    pooled_half.push_back((count.log_ratio_ci.high - count.log_ratio_ci.low) / 2 *
                                          100);
                    const Interval t = t_interval(
                        [&](const PairedChanges& one) { return one.counts[c].log_ratio; });
                    t_held += t.contains(log_truth);
                    t_half.push_back((t.high - t.low) / 2 * 100);
                }
                g_pooled += pooled.geomean_log_ratio_ci.contains(log_truth);
                g_pooled_half.push_back(
                    (pooled.geomean_log_ratio_ci.high - pooled.geomean_log_ratio_ci.low) / 2 * 100);
                const Interval t =
                    t_interval([](const PairedChanges& one) { return one.geomean_log_ratio; });
                g_t += t.contains(log_truth);
                g_t_half.push_back((t.high - t.low) / 2 * 100);
            }
        }
        // Without a folder of three rounds `rows` is 0 and the medians have no values, so only the
        // heading is printed.
        if (groups > 0) {
            std::printf(
                "  pooled bootstrap: counts %5.1f%% of %zu (median half-width %.3f%%), geomean "
                "%zu of %zu (%.3f%%)\n",
                100.0 * static_cast<double>(pooled_held) / static_cast<double>(rows), rows,
                median(pooled_half), g_pooled, groups, median(g_pooled_half));
            std::printf(
                "  t over rounds:    counts %5.1f%% of %zu (median half-width %.3f%%), geomean "
                "%zu of %zu (%.3f%%)\n",
                100.0 * static_cast<double>(t_held) / static_cast<double>(rows), rows,
                median(t_half), g_t, groups, median(g_t_half));
        }
    }
    // The status says that the study ran, not that the intervals held the truth.
    return 0;
}
