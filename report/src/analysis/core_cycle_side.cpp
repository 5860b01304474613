#include "core_cycle_side.hpp"

#include <algorithm>
#include <map>

#include "reference_level.hpp"
#include "statistics.hpp"

namespace kexbench::report {

std::optional<CoreCyclesUnavailable> core_cycles_unavailable(
    const SweepSet& set, std::span<const SweepReadings> readings,
    std::span<const std::optional<RunContext>> contexts) {
    for (std::size_t i = 0; i < set.sweeps.size(); ++i) {
        const std::string folder = set.sweeps[i].folder.string();
        const std::optional<RunContext>& context = contexts[i];
        if (!context) return CoreCyclesUnavailable{folder, "no " + std::string(kContextFileName)};
        if (!context->readings_taken())
            return CoreCyclesUnavailable{folder, "no core-clock readings: its " +
                                                     std::string(kContextFileName) +
                                                     " has no clock_chain_adds"};
        if (!context->counter_hz())
            return CoreCyclesUnavailable{folder, "the counter frequency (tsc_hz) is unknown"};
        if (!readings[i].missing.empty())
            return CoreCyclesUnavailable{readings[i].missing.front().string(),
                                         "missing, and the context says it was written"};
    }
    return std::nullopt;
}

CoreSide core_cycle_side(const SweepSet& set, std::span<const SweepReadings> readings,
                         std::span<const std::optional<RunContext>> contexts,
                         const CoreRule& rule) {
    CoreSide side;
    side.estimated.folder = set.folder;
    side.canary = !set.sweeps.empty();
    struct Gathered {
        CoreCount count;
        std::vector<double> hz;
    };
    std::map<unsigned, Gathered> gathered;
    SweepSet by_reference{set.folder, {}};
    bool every_sweep_has_reference = !set.sweeps.empty();
    for (std::size_t s = 0; s < set.sweeps.size(); ++s) {
        const Sweep& sweep = set.sweeps[s];
        std::map<unsigned, CountClock> clocks =
            sweep_clock(sweep, readings[s], *contexts[s]->counter_hz(), rule.window_seconds);
        std::vector<std::span<const double>> canaries;
        for (const auto& [parties, clock] : clocks)
            if (!clock.canary_cycles.empty()) canaries.push_back(clock.canary_cycles);
        const std::optional<double> level = quiet_canary_level(canaries);
        side.canary = side.canary && level.has_value();
        std::vector<std::span<const double>> references;
        for (const auto& [parties, clock] : clocks)
            if (!clock.reference_cycles.empty()) references.push_back(clock.reference_cycles);
        const std::optional<double> reference =
            references.size() == clocks.size() ? reference_level(references) : std::nullopt;
        every_sweep_has_reference = every_sweep_has_reference && reference.has_value();
        if (every_sweep_has_reference) {
            side.reference_levels.push_back(*reference);
            side.references_near_level.push_back(references_near_level(references, *reference));
            Sweep& scaled = by_reference.sweeps.emplace_back(Sweep{sweep.folder, {}});
            for (const auto& [parties, clock] : clocks)
                scaled.results.push_back(
                    {parties, runs_at_reference_level(clock.core_cycles, clock.reference_cycles,
                                                      *reference)});
        }

        Sweep& estimated = side.estimated.sweeps.emplace_back(Sweep{sweep.folder, {}});
        std::vector<CoreSweepCount>& converted = side.sweeps.emplace_back();
        for (auto& [parties, clock] : clocks) {
            const std::size_t runs = clock.core_cycles.size();
            std::vector<bool> contended =
                level ? contended_runs(clock.canary_cycles, *level, rule.contended_excess)
                      : std::vector<bool>(runs, false);
            PartyResult quiet{parties, {}};
            for (std::size_t i = 0; i < runs; ++i)
                if (!contended[i]) quiet.cycles.push_back(clock.core_cycles[i]);
            Gathered& g = gathered[parties];
            g.count.parties = parties;
            g.count.runs += runs;
            g.count.quiet_runs += quiet.cycles.size();
            g.hz.insert(g.hz.end(), clock.core_hz.begin(), clock.core_hz.end());
            const bool few = quiet.cycles.size() < std::min(kMinQuietRuns, runs);
            g.count.few_quiet_runs = g.count.few_quiet_runs || few;
            if (!rule.quiet_only || few) quiet.cycles = clock.core_cycles;
            g.count.kept_runs += quiet.cycles.size();
            estimated.results.push_back(std::move(quiet));
            converted.push_back({parties, std::move(clock), std::move(contended)});
        }
    }
    for (auto& [parties, g] : gathered) {
        g.count.core_hz = median(std::move(g.hz));
        side.counts.push_back(g.count);
    }
    if (every_sweep_has_reference)
        side.by_reference = std::move(by_reference);
    else {
        side.reference_levels.clear();
        side.references_near_level.clear();
    }
    return side;
}

}  // namespace kexbench::report
