#include "analysis/paired_comparison.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace kexbench::report {
namespace {

// The two-sided 95 % quantile of the normal distribution: the bootstrap gives the standard error
// of an estimate made of a thousand pairs, whose distribution is close to normal.
constexpr double kNormalCritical = 1.959963984540054;

// One count of one round, in run order: per run k of B, the log ratio to A's run next to it in
// its pair (`paired`) and, when the order is known, to A's run on its other side (`crossed`):
// run k + 1 of A when A came first, run k - 1 when B did. Both neighbours are used because the
// host's state can alternate with the turns, so that the second run of a pair is the slower for a
// while; every run of B has one A before it and one after it, which cancels that.
struct PairSeries {
    std::vector<double> paired;
    std::vector<double> crossed;  // empty when the order within the pairs is unknown
};

PairSeries series_of(const PairedCount& count, std::optional<bool> a_first) {
    PairSeries series;
    const auto log_ratio = [](std::uint64_t b, std::uint64_t a) {
        return std::log(static_cast<double>(b)) - std::log(static_cast<double>(a));
    };
    const std::size_t n = count.a.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (count.b[k] == 0 || count.a[k] == 0) continue;
        if (!a_first) {
            series.paired.push_back(log_ratio(count.b[k], count.a[k]));
            continue;
        }
        const std::size_t other = *a_first ? k + 1 : k - 1;  // wraps below 0: out of range
        if (other >= n || count.a[other] == 0) continue;
        series.paired.push_back(log_ratio(count.b[k], count.a[k]));
        series.crossed.push_back(log_ratio(count.b[k], count.a[other]));
    }
    return series;
}

// Values in rank order, so that the median of a resample is found by counting ranks (linear
// time, far quicker than selecting among copied values a thousand times over).
struct RankedValues {
    std::vector<double> sorted;
    std::vector<std::size_t> rank_of;  // per index in run order

    explicit RankedValues(const std::vector<double>& values) : rank_of(values.size()) {
        std::vector<std::size_t> order(values.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return values[x] < values[y]; });
        for (std::size_t r = 0; r < order.size(); ++r) {
            sorted.push_back(values[order[r]]);
            rank_of[order[r]] = r;
        }
    }

    double median() const {
        const std::size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    // The median of the values at the indices `picked` (as many as there are values).
    double median_of(const std::vector<std::size_t>& picked,
                     std::vector<std::size_t>& tally) const {
        const std::size_t n = sorted.size();
        tally.assign(n, 0);
        for (const std::size_t k : picked) ++tally[rank_of[k]];
        const std::size_t low = (n - 1) / 2, high = n / 2;  // the middle positions
        std::size_t seen = 0, rank = 0;
        while (seen + tally[rank] <= low) seen += tally[rank++];
        const double at_low = sorted[rank];
        while (seen + tally[rank] <= high) seen += tally[rank++];
        return (at_low + sorted[rank]) / 2;
    }
};

// A round's count ready for resampling.
struct RankedSeries {
    RankedValues paired;
    std::optional<RankedValues> crossed;

    explicit RankedSeries(const PairSeries& series) : paired(series.paired) {
        if (!series.crossed.empty()) crossed.emplace(series.crossed);
    }
    std::size_t size() const { return paired.sorted.size(); }

    // The round's estimate: the median of the paired log ratios, averaged with the median of
    // the crossed ones when known; over the indices `picked` (a resample), or all of them.
    double estimate(const std::vector<std::size_t>* picked, std::vector<std::size_t>& tally) const {
        const auto median = [&](const RankedValues& values) {
            return picked ? values.median_of(*picked, tally) : values.median();
        };
        return crossed ? (median(paired) + median(*crossed)) / 2 : median(paired);
    }
};

// Circular moving-block resample of the indices 0..n-1 into `out` (n of them).
void resample_blocks(std::size_t n, std::size_t block_length, std::mt19937_64& random,
                     std::vector<std::size_t>& out) {
    const std::size_t length = std::min(block_length, n);
    out.clear();
    while (out.size() < n) {
        std::size_t at = static_cast<std::size_t>(random() % n);
        for (std::size_t k = 0; k < length && out.size() < n; ++k) {
            out.push_back(at);
            at = at + 1 == n ? 0 : at + 1;
        }
    }
}

double standard_deviation(const std::vector<double>& values) {
    double mean = 0;
    for (const double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

// A standard normal deviate (Box-Muller on the generator's own bits, so that every standard
// library gives the same report).
double normal_deviate(std::mt19937_64& random) {
    const auto unit = [&] { return (static_cast<double>(random() >> 11) + 0.5) * 0x1p-53; };
    const double radius = std::sqrt(-2 * std::log(unit()));
    return radius * std::cos(2 * 3.14159265358979323846 * unit());
}

Interval around(double centre, double standard_error) {
    return {centre - kNormalCritical * standard_error, centre + kNormalCritical * standard_error};
}

struct ModelRatio {
    double derivation = 0;
    double key_generation = 0;
};

// B's coefficients over A's, with B's estimates A's times exp(log ratio) per count.
struct ModelBase {
    std::vector<ModelPoint> a;      // A's estimates at the paired counts
    std::vector<std::size_t> slot;  // for each point: its count's index among the changes
    CostModel fit_a;
};

std::optional<ModelBase> model_base(std::span<const ModelPoint> estimates_a,
                                    const std::vector<unsigned>& parties) {
    ModelBase base;
    for (std::size_t c = 0; c < parties.size(); ++c)
        for (const ModelPoint& point : estimates_a)
            if (point.parties == parties[c] && point.cycles > 0) {
                base.a.push_back(point);
                base.slot.push_back(c);
            }
    const auto fit = fit_cost_model(base.a);
    if (!fit) return std::nullopt;
    base.fit_a = *fit;
    return base;
}

// `model_log_changes`, when given, receives per count the log change the two fits give (0 where
// A has no estimate).
std::optional<ModelRatio> model_ratio(const ModelBase& base, const std::vector<double>& log_ratios,
                                      std::vector<double>* model_log_changes = nullptr) {
    std::vector<ModelPoint> b = base.a;
    for (std::size_t k = 0; k < b.size(); ++k) b[k].cycles *= std::exp(log_ratios[base.slot[k]]);
    const auto fit_b = fit_cost_model(b);
    if (!fit_b) return std::nullopt;
    if (model_log_changes) {
        model_log_changes->assign(log_ratios.size(), 0);
        for (std::size_t k = 0; k < b.size(); ++k) {
            const double parties = b[k].parties;
            (*model_log_changes)[base.slot[k]] =
                std::log(fit_b->predict(parties) / base.fit_a.predict(parties));
        }
    }
    return ModelRatio{fit_b->derivation / base.fit_a.derivation,
                      fit_b->key_generation_per_party / base.fit_a.key_generation_per_party};
}

// The estimate and its interval in log space from its replicates, or nothing when a replicate
// is not positive.
std::optional<Interval> log_interval(double estimate, const std::vector<double>& replicates) {
    std::vector<double> logs;
    for (const double r : replicates) {
        if (!(r > 0)) return std::nullopt;
        logs.push_back(std::log(r));
    }
    const Interval log_ci = around(std::log(estimate), standard_deviation(logs));
    return Interval{std::exp(log_ci.low), std::exp(log_ci.high)};
}

// How far the counts' changes scatter around the change the fitted models give, beyond what
// their pairs show (standard deviation, log scale): the host's state can change B's cost against
// A's, and the counts ran in different states. 0 without a model or with fewer than three counts.
double count_spread(const std::vector<double>& log_ratios,
                    const std::vector<double>& bootstrap_variance,
                    const std::optional<ModelBase>& base,
                    const std::vector<double>& model_log_changes) {
    if (!base || model_log_changes.size() != log_ratios.size() || base->a.size() < 3) return 0;
    double squares = 0, expected = 0;
    for (const std::size_t c : base->slot) {
        const double residual = log_ratios[c] - model_log_changes[c];
        squares += residual * residual;
        expected += bootstrap_variance[c];
    }
    const auto points = static_cast<double>(base->slot.size());
    // Two coefficients fitted: n - 2 degrees of freedom.
    const double excess = squares / (points - 2) - expected / points;
    return excess > 0 ? std::sqrt(excess) : 0;
}

// The process term's scale for the rounds' size: 1 from `full_process_runs` runs of A a round
// (over the judged counts, a mean over the rounds) on, the square root of the share below.
double size_scale(std::span<const PairedRound> rounds, const std::vector<unsigned>& parties,
                  const BootstrapSettings& settings) {
    double runs = 0;
    for (const PairedRound& round : rounds)
        for (const PairedCount& count : round.counts)
            if (std::binary_search(parties.begin(), parties.end(), count.parties))
                runs += static_cast<double>(count.a.size());
    runs /= static_cast<double>(rounds.size());
    return runs >= settings.full_process_runs ? 1 : std::sqrt(runs / settings.full_process_runs);
}

}  // namespace

PairedChanges judge_pairs(std::span<const PairedRound> rounds,
                          std::span<const ModelPoint> estimates_a,
                          const BootstrapSettings& settings) {
    PairedChanges changes;
    changes.rounds = rounds.size();
    if (rounds.empty()) return changes;

    // The counts every round has with at least two pairs, and their series per round.
    std::map<unsigned, std::vector<PairSeries>> by_parties;
    for (const PairedRound& round : rounds)
        for (const PairedCount& count : round.counts) {
            PairSeries series = series_of(count, round.a_first);
            if (series.paired.size() >= 2) by_parties[count.parties].push_back(std::move(series));
        }
    std::vector<unsigned> parties;
    std::vector<std::vector<RankedSeries>> series;
    for (auto& [n, per_round] : by_parties) {
        if (per_round.size() != rounds.size()) continue;
        parties.push_back(n);
        std::vector<RankedSeries>& ranked = series.emplace_back();
        for (const PairSeries& s : per_round) ranked.emplace_back(s);
    }
    if (parties.empty()) return changes;

    const auto rounds_count = static_cast<double>(rounds.size());
    std::vector<std::size_t> picked, tally;
    const auto estimate_of = [&](const std::vector<RankedSeries>& per_round, bool resample,
                                 std::mt19937_64& random) {
        double sum = 0;
        for (const RankedSeries& s : per_round) {
            if (resample) resample_blocks(s.size(), settings.block_length, random, picked);
            sum += s.estimate(resample ? &picked : nullptr, tally);
        }
        return sum / rounds_count;
    };

    std::mt19937_64 random(settings.seed);
    std::vector<double> log_ratios;
    for (const auto& per_round : series)
        log_ratios.push_back(estimate_of(per_round, false, random));
    const auto geomean = [](const std::vector<double>& logs) {
        double sum = 0;
        for (const double v : logs) sum += v;
        return sum / static_cast<double>(logs.size());
    };
    const std::optional<ModelBase> base = model_base(estimates_a, parties);
    std::optional<ModelRatio> model;
    std::vector<double> model_log_changes;  // per count: the change the fitted models give
    if (base) model = model_ratio(*base, log_ratios, &model_log_changes);

    // The resampling: per replicate, each count's estimate from resampled pairs.
    std::vector<std::vector<double>> resampled(settings.replicates,
                                               std::vector<double>(parties.size()));
    for (std::vector<double>& replicate : resampled)
        for (std::size_t c = 0; c < parties.size(); ++c)
            replicate[c] = estimate_of(series[c], true, random);
    std::vector<double> bootstrap_variance(parties.size());
    for (std::size_t c = 0; c < parties.size(); ++c) {
        std::vector<double> values;
        for (const std::vector<double>& replicate : resampled) values.push_back(replicate[c]);
        const double sd = standard_deviation(values);
        bootstrap_variance[c] = settings.widening * settings.widening * sd * sd;
    }
    changes.count_spread = count_spread(log_ratios, bootstrap_variance, base, model_log_changes);

    // Every replicate: the widened resampling, a deviate of the counts' own spread per count and
    // one of the process term per replicate, so that the counts, the geomean and the model's
    // ratios all carry the same three parts.
    std::vector<std::vector<double>> count_replicates(parties.size());
    std::vector<double> geomean_replicates, derivation_replicates, key_generation_replicates;
    bool model_replicated = model.has_value();
    const double process =
        settings.process_sd * size_scale(rounds, parties, settings) / std::sqrt(rounds_count);
    std::vector<double> replicate(parties.size());
    for (const std::vector<double>& raw : resampled) {
        const double shared = process * normal_deviate(random);
        for (std::size_t c = 0; c < parties.size(); ++c) {
            replicate[c] = log_ratios[c] + settings.widening * (raw[c] - log_ratios[c]) +
                           changes.count_spread * normal_deviate(random) + shared;
            count_replicates[c].push_back(replicate[c]);
        }
        geomean_replicates.push_back(geomean(replicate));
        if (model_replicated) {
            const auto again = model_ratio(*base, replicate);
            model_replicated = again.has_value();
            if (again) {
                derivation_replicates.push_back(again->derivation);
                key_generation_replicates.push_back(again->key_generation);
            }
        }
    }

    for (std::size_t c = 0; c < parties.size(); ++c) {
        std::size_t pairs = 0;
        for (const RankedSeries& s : series[c]) pairs += s.size();
        changes.counts.push_back({parties[c], pairs, log_ratios[c],
                                  around(log_ratios[c], standard_deviation(count_replicates[c]))});
    }
    changes.geomean_log_ratio = geomean(log_ratios);
    changes.geomean_log_ratio_ci =
        around(changes.geomean_log_ratio, standard_deviation(geomean_replicates));
    if (model && base->fit_a.derivation > 0 && model->derivation > 0) {
        changes.derivation_ratio = model->derivation;
        if (model_replicated)
            changes.derivation_ratio_ci = log_interval(model->derivation, derivation_replicates);
    }
    if (model && base->fit_a.key_generation_per_party > 0 && model->key_generation > 0) {
        changes.key_generation_ratio = model->key_generation;
        if (model_replicated)
            changes.key_generation_ratio_ci =
                log_interval(model->key_generation, key_generation_replicates);
    }
    return changes;
}

void apply_pairs(SweepComparison& comparison, const PairedChanges& changes) {
    comparison.paired = true;
    comparison.paired_rounds = changes.rounds;
    const auto percent = [](double log_ratio) { return std::expm1(log_ratio) * 100; };
    for (CountComparison& row : comparison.counts) {
        row.change_ci_percent.reset();
        row.significant = false;
        const auto found =
            std::find_if(changes.counts.begin(), changes.counts.end(),
                         [&](const PairedCountChange& c) { return c.parties == row.parties; });
        if (found == changes.counts.end()) {
            row.change_percent.reset();
            continue;
        }
        row.change_percent = percent(found->log_ratio);
        row.change_ci_percent =
            Interval{percent(found->log_ratio_ci.low), percent(found->log_ratio_ci.high)};
        row.significant = !found->log_ratio_ci.contains(0);
    }
    comparison.count_noise_percent.reset();
    comparison.sweeps_needed.reset();
    comparison.geomean_counts.clear();
    for (const PairedCountChange& count : changes.counts)
        comparison.geomean_counts.push_back(count.parties);
    if (changes.counts.empty()) {
        comparison.geomean_ratio.reset();
        comparison.geomean_ci.reset();
        comparison.geomean_significant = false;
    } else {
        comparison.geomean_ratio = std::exp(changes.geomean_log_ratio);
        comparison.geomean_ci = Interval{std::exp(changes.geomean_log_ratio_ci.low),
                                         std::exp(changes.geomean_log_ratio_ci.high)};
        comparison.geomean_significant = !changes.geomean_log_ratio_ci.contains(0);
    }
    comparison.geomean_no_interval.clear();
    comparison.derivation_ratio = changes.derivation_ratio;
    comparison.derivation_ratio_ci = changes.derivation_ratio_ci;
    comparison.key_generation_ratio = changes.key_generation_ratio;
    comparison.key_generation_ratio_ci = changes.key_generation_ratio_ci;
    const char* const unfitted = "a resampling of the pairs gave estimates the model cannot fit";
    comparison.derivation_no_interval = changes.derivation_ratio_ci ? "" : unfitted;
    comparison.key_generation_no_interval = changes.key_generation_ratio_ci ? "" : unfitted;
}

}  // namespace kexbench::report
