// kexbench-report-core-study: measures, on sweeps of one build with their readings files, the
// choices behind kexbench-report's core cycles: how each run's clock is read from the chains, when
// a run counts as contended, whether the estimates keep only the quiet runs, and, for sweeps with
// the reference exchange, which reference stands for the sweep's level and which statistic of the
// runs through it estimates a count. For each rule it prints the goal figures of
// docs/studies/core-clock.md beside those of counter ticks.
// Usage: kexbench-report-core-study SWEEP_FOLDER... Sweeps whose folder names share the part
// before the last '-' ("cpu3-1", "cpu3-2") ran one after another and are compared with each other.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "analysis/contention.hpp"
#include "analysis/core_cycle_side.hpp"
#include "analysis/cost_model.hpp"
#include "analysis/estimator.hpp"
#include "analysis/reference_level.hpp"
#include "input/recorded_sweep.hpp"
#include "input/result_file.hpp"
#include "input/sweep_set.hpp"
#include "sample_quantile.hpp"

namespace {

using namespace kexbench::report;

struct Loaded {
    std::string group;
    Sweep sweep;
    RecordedSweep recorded;  // the sweep's runs with their readings
    std::optional<RunContext> context;
};

double median(std::vector<double> values) { return sample_quantile(std::move(values), 0.5); }

struct Figures {
    double b = NAN;
    std::map<unsigned, double> estimates;
};

Figures figures_of(const Sweep& sweep, const HeadlineEstimator& statistic = kLowPercentile) {
    Figures f;
    std::vector<ModelPoint> points;
    for (const PartyResult& result : sweep.results) {
        f.estimates[result.parties] = count_estimate(result.cycles, statistic);
        points.push_back({result.parties, f.estimates[result.parties]});
    }
    if (const auto fit = fit_cost_model(points, FitWeights::relative)) f.b = fit->derivation;
    return f;
}

// b of a set: the fit to the geometric means of its sweeps' estimates, as the report does.
double set_b(const std::vector<const Figures*>& sweeps) {
    std::vector<ModelPoint> points;
    for (const auto& [parties, first] : sweeps.front()->estimates) {
        double log_sum = 0;
        for (const Figures* f : sweeps) log_sum += std::log(f->estimates.at(parties));
        points.push_back({parties, std::exp(log_sum / static_cast<double>(sweeps.size()))});
    }
    const auto fit = fit_cost_model(points, FitWeights::relative);
    return fit ? fit->derivation : NAN;
}

void print_row(const std::string& name, const std::vector<Loaded>& loaded,
               const std::vector<Figures>& figures, double kept, std::size_t few) {
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < loaded.size(); ++i) groups[loaded[i].group].push_back(i);
    std::vector<double> pairs, sets, count_sd;
    std::map<unsigned, std::vector<double>> sd_by_count;
    for (const auto& [group, members] : groups) {
        for (const std::size_t i : members)
            for (const std::size_t j : members)
                if (i != j) pairs.push_back(figures[j].b / figures[i].b - 1);
        const std::size_t n = members.size();
        std::vector<std::vector<std::size_t>> triples;
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b)
                for (std::size_t c = b + 1; c < n; ++c)
                    triples.push_back({members[a], members[b], members[c]});
        std::vector<double> triple_b;
        for (const auto& t : triples)
            triple_b.push_back(set_b({&figures[t[0]], &figures[t[1]], &figures[t[2]]}));
        for (std::size_t x = 0; x < triples.size(); ++x)
            for (std::size_t y = 0; y < triples.size(); ++y) {
                bool shared = false;
                for (const std::size_t u : triples[x])
                    for (const std::size_t v : triples[y]) shared = shared || u == v;
                if (!shared) sets.push_back(triple_b[y] / triple_b[x] - 1);
            }
        if (n < 2) continue;
        for (const auto& [parties, first] : figures[members.front()].estimates) {
            double mean = 0, squares = 0;
            for (const std::size_t i : members) mean += std::log(figures[i].estimates.at(parties));
            mean /= static_cast<double>(n);
            for (const std::size_t i : members) {
                const double d = std::log(figures[i].estimates.at(parties)) - mean;
                squares += d * d;
            }
            sd_by_count[parties].push_back(std::sqrt(squares / static_cast<double>(n - 1)));
        }
    }
    for (const auto& [parties, sds] : sd_by_count) {
        double mean_square = 0;
        for (const double sd : sds) mean_square += sd * sd;
        count_sd.push_back(std::sqrt(mean_square / static_cast<double>(sds.size())));
    }
    std::vector<double> bs;
    for (const Figures& f : figures) bs.push_back(f.b);
    std::printf("%-34s %8.0f  %+6.2f %+6.2f  %+6.2f %+6.2f  %5.2f %5.2f  %5.1f %4zu\n",
                name.c_str(), median(bs), 100 * sample_quantile(pairs, 0.1),
                100 * sample_quantile(pairs, 0.9), 100 * sample_quantile(sets, 0.1),
                100 * sample_quantile(sets, 0.9), 100 * median(count_sd),
                count_sd.empty() ? NAN : 100 * *std::max_element(count_sd.begin(), count_sd.end()),
                100 * kept, few);
}

// Through the reference: the level at a low quantile of the sweep's references (0: the cheapest),
// runs from every run or the quiet ones only, estimated by their median or their p1.
void reference_rules(const std::vector<Loaded>& loaded) {
    for (const Loaded& one : loaded)
        if (!one.context || !one.context->reference_exchanges) return;
    for (const double level_quantile : {0.0, 0.0005, 0.001, 0.01})
        for (const bool quiet_only : {false, true})
            for (const HeadlineEstimator& statistic : {kReferenceMedian, kLowPercentile}) {
                if (quiet_only && statistic.percent != kReferenceMedian.percent) continue;
                std::vector<Figures> core;
                std::size_t runs = 0, kept = 0;
                for (const Loaded& one : loaded) {
                    const auto clocks = sweep_clock(one.recorded, *one.context->counter_hz());
                    std::vector<double> references;
                    std::vector<std::span<const double>> canaries;
                    for (const auto& [parties, clock] : clocks) {
                        references.insert(references.end(), clock.reference_cycles.begin(),
                                          clock.reference_cycles.end());
                        if (!clock.canary_cycles.empty()) canaries.push_back(clock.canary_cycles);
                    }
                    const double level = sample_quantile(references, level_quantile);
                    const std::optional<double> quiet_level = quiet_canary_level(canaries);
                    Sweep scaled{one.sweep.folder, {}};
                    for (const auto& [parties, clock] : clocks) {
                        PartyResult result{parties, {}};
                        const std::vector<std::uint64_t> all = runs_at_reference_level(
                            clock.core_cycles, clock.reference_cycles, level);
                        const std::vector<bool> contended =
                            quiet_only && quiet_level
                                ? contended_runs(clock.canary_cycles, *quiet_level)
                                : std::vector<bool>(all.size(), false);
                        for (std::size_t i = 0; i < all.size(); ++i)
                            if (!contended[i]) result.cycles.push_back(all[i]);
                        if (result.cycles.size() < kMinQuietRuns) result.cycles = all;
                        runs += all.size();
                        kept += result.cycles.size();
                        scaled.results.push_back(std::move(result));
                    }
                    core.push_back(figures_of(scaled, statistic));
                }
                char name[96];
                std::snprintf(name, sizeof name, "reference %g%%, %s, %s", level_quantile * 100,
                              quiet_only ? "quiet runs" : "all runs", statistic.name);
                print_row(name, loaded, core, static_cast<double>(kept) / static_cast<double>(runs),
                          0);
            }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kexbench-report-core-study SWEEP_FOLDER... (two or more)\n");
        return 2;
    }
    std::vector<Loaded> loaded;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::filesystem::path folder = argv[i];
            Loaded one;
            one.group = folder.filename().string();
            one.sweep = load_sweep(folder);
            one.context = read_run_context(folder);
            one.group = one.group.substr(0, one.group.rfind('-'));
            one.recorded = record_sweep(one.sweep, one.context);
            const SweepSet set{folder, {one.sweep}};
            const std::vector<RecordedSweep> readings{one.recorded};
            const std::vector<std::optional<RunContext>> contexts{one.context};
            if (const auto why = core_cycles_unavailable(set, readings, contexts)) {
                std::fprintf(stderr, "kexbench-report-core-study: %s\n", why->message().c_str());
                return 1;
            }
            loaded.push_back(std::move(one));
        }
    } catch (const InputError& error) {
        std::fprintf(stderr, "kexbench-report-core-study: %s\n", error.what());
        return 1;
    }
    std::printf(
        "%zu sweeps. b: median over sweeps; one vs one, three vs three: p10 and p90 of "
        "b_j / b_i - 1 (%%) within a group; count sd: median and largest over counts of "
        "the between-sweep sd of log estimates (%%); kept: %% of runs; few: counts with "
        "too few quiet runs\n",
        loaded.size());
    std::printf("%-34s %8s  %13s  %13s  %11s  %5s %4s\n", "rule", "b", "one vs one",
                "three v three", "count sd", "kept", "few");
    std::vector<Figures> ticks;
    for (const Loaded& one : loaded) ticks.push_back(figures_of(one.sweep));
    print_row("counter ticks", loaded, ticks, 1, 0);
    // 0: each run's own chain; 1000: one clock per sweep, its fastest chain.
    for (const double window : {0.0, 0.1, 0.25, 1.0, 3.0, 10.0, 1000.0})
        for (const double excess : {0.05, 0.10, 0.20, 0.30, 1e9})
            for (const bool quiet_only : {true, false}) {
                if (excess > 1e8 && !quiet_only) continue;
                const CoreRule rule{window, excess, quiet_only};
                std::vector<Figures> core;
                std::size_t runs = 0, kept = 0, few = 0;
                for (const Loaded& one : loaded) {
                    const SweepSet set{one.sweep.folder, {one.sweep}};
                    const std::vector<RecordedSweep> readings{one.recorded};
                    const std::vector<std::optional<RunContext>> contexts{one.context};
                    const CoreSide side = core_cycle_side(set, readings, contexts, rule);
                    core.push_back(figures_of(side.estimated.sweeps.front()));
                    for (const CoreCount& count : side.counts) {
                        runs += count.runs;
                        kept += count.kept_runs;
                        few += count.few_quiet_runs ? 1 : 0;
                    }
                }
                char name[96];
                std::snprintf(name, sizeof name, "window %gs, %s, %s", window,
                              excess > 1e8 ? "no selection"
                                           : ("canary +" +
                                              std::to_string(static_cast<int>(excess * 100)) + "%")
                                                 .c_str(),
                              quiet_only ? "quiet runs" : "all runs");
                print_row(name, loaded, core, static_cast<double>(kept) / static_cast<double>(runs),
                          few);
            }
    reference_rules(loaded);
    return 0;
}
