/*
 * Turns the recorded runs of one side into core cycles by two roads and gathers findings about
 * figures that may be off. For each sweep the clocks, the canary's quiet level and the reference
 * level come first; runs scaled to the reference level then lose the preempted ones, while runs
 * converted by the clock alone lose the contended ones if the rule asks for it. Tallies per party
 * count build up across sweeps and are written out last, once it is known whether every sweep had
 * a reference. core_cycles_unavailable() must have returned nothing for the same arguments, since
 * core_cycle_side() dereferences contexts and counter frequencies unchecked.
 */
#include "analysis/core_cycle_side.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "analysis/reference_level.hpp"
#include "analysis/statistics.hpp"
#include "analysis/sweep_report.hpp"
#include "formats/readings_format.hpp"

namespace kexbench::report {
namespace {

std::string percent_text(double percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", percent);
    return text;
}

// The preempted runs of one sweep, count by count, as a note or a warning.
std::optional<Finding> preempted_finding(const RecordedSweep& sweep,
                                         const std::map<unsigned, std::size_t>& preempted,
                                         const std::vector<unsigned>& without_estimate) {
    std::size_t total = 0, runs = 0;
    // A count that lost its estimate makes this a warning whatever its share of preempted runs;
    // otherwise one count over the share is enough, even if the sweep as a whole is well below it.
    bool warning = !without_estimate.empty();
    std::string counts;
    for (const RecordedCount& count : sweep.counts) {
        // Added before the skip below, so the message's total covers the runs of unaffected counts
        // too.
        runs += count.runs.size();
        const auto found = preempted.find(count.parties);
        if (found == preempted.end() || found->second == 0) continue;
        total += found->second;
        warning = warning || too_many_preempted(found->second, count.runs.size());
        counts += (counts.empty() ? "" : ", ") + std::to_string(count.parties) + " (" +
                  std::to_string(found->second) + ")";
    }
    if (total == 0) return std::nullopt;
    std::string message = sweep.folder.string() + ": " + std::to_string(total) + " of " +
                          std::to_string(runs) + " runs were preempted, at N = " + counts +
                          ": the ticks of the run or its reference exceed their CPU time by "
                          "more than " +
                          percent_text(formats::kPreemptedExcess * 100) +
                          " (another process or the host took the CPU), so they are left out of "
                          "the core-cycle figures";
    if (!without_estimate.empty()) {
        std::string names;
        for (const unsigned parties : without_estimate)
            names += (names.empty() ? "" : ", ") + std::to_string(parties);
        message += "; N = " + names + " kept fewer than " + std::to_string(kMinUnpreemptedRuns) +
                   " runs and " + (without_estimate.size() == 1 ? "has" : "have") +
                   " no estimate from this sweep";
    }
    if (warning) message += ": keep the sweep's CPU to itself (nothing else pinned there)";
    return Finding{FindingKind::preempted_runs, warning, message, {sweep.folder}};
}

// b of a sweep through the reference against b of its counter ticks (p1) at its median core
// clock: the two estimate one derivation by independent roads, and a level or clock reading gone
// wrong moves only the first.
std::optional<Finding> tick_contradiction(const Sweep& ticks, const SweepReport& by_reference,
                                          const std::map<unsigned, CountClock>& clocks,
                                          double tsc_hz) {
    // Both models need enough party counts to be fitted; checking first spares the tick summary
    // when there can be no comparison.
    if (by_reference.counts.size() < kMinPartyCountsForFit) return std::nullopt;
    const SweepReport by_ticks = summarise_sweep(ticks);
    if (!by_ticks.model || !by_reference.model) return std::nullopt;
    // Clock readings are pooled over all counts, one per run, so a count with more runs weighs
    // more in the median.
    std::vector<double> hz;
    for (const auto& [parties, clock] : clocks)
        hz.insert(hz.end(), clock.core_hz.begin(), clock.core_hz.end());
    if (hz.empty()) return std::nullopt;
    // Ticks become core cycles by the ratio of the two frequencies: 3000 ticks on a 2 GHz counter
    // at a median core clock of 3 GHz give 3000 * 3 / 2 = 4500 core cycles.
    const double expected = by_ticks.model->fit.derivation * median(std::move(hz)) / tsc_hz;
    const double found = by_reference.model->fit.derivation;
    // Written as negations so that a NaN coefficient leaves here as well, along with zero and
    // negative ones, for which a ratio would mean nothing.
    if (!(expected > 0) || !(found > 0)) return std::nullopt;
    const double ratio = found / expected;
    // The band is symmetric as a factor, not as a difference: a tolerance of 0.25 would accept
    // ratios from 1 / 1.25 = 0.8 up to 1.25.
    if (ratio <= 1 + kTickContradiction && ratio >= 1 / (1 + kTickContradiction))
        return std::nullopt;
    return Finding{FindingKind::level_contradicted,
                   true,
                   ticks.folder.string() + ": one derivation through the reference, " +
                       std::to_string(std::lround(found)) + " core cycles, is " +
                       percent_text((ratio > 1 ? ratio - 1 : 1 - ratio) * 100) +
                       (ratio > 1 ? " above" : " below") +
                       " what its counter ticks give at its median core clock (" +
                       std::to_string(std::lround(expected)) +
                       "): either its reference level or its clock readings are wrong, and then "
                       "every figure in core cycles reads " +
                       (ratio > 1 ? "high" : "low") +
                       ", or the core clock moved far within the sweep, and then the tick figure "
                       "is the one off; compare with --unit cycles and kexbench-x25519-clock",
                   {ticks.folder}};
}

// Counts whose references sat at another level than the sweep's: a stretch of slowed clock
// readings, or references read fast or slow, for as long as those counts ran.
std::optional<Finding> stray_levels_finding(const std::filesystem::path& folder,
                                            const ReferenceLevel& found) {
    if (found.stray.empty()) return std::nullopt;
    std::string counts;
    for (const CountLevel& count : found.stray) {
        // Relative to the sweep's level and signed: a count at 1050 against a level of 1000 is
        // listed as +5.00%. The sign is written separately because the magnitude is what gets
        // formatted.
        const double apart = count.level / found.level - 1;
        counts += (counts.empty() ? "" : ", ") + std::to_string(count.parties) + " (" +
                  (apart > 0 ? "+" : "-") + percent_text(std::abs(apart) * 100) + ")";
    }
    // The median stands while fewer than a third of the counts stray; beyond, it may not.
    const bool level_in_doubt = 3 * found.stray.size() > found.counts.size();
    // The doubt decides both the severity and the closing advice. With 9 counts, 3 strays give 9 >
    // 9, false, so this is a note; 4 strays give 12 > 9 and it becomes a warning.
    return Finding{
        FindingKind::stray_count_levels,
        level_in_doubt,
        folder.string() + ": the references of N = " + counts + " sit further than " +
            percent_text(kStrayCountLevel * 100) + " from the sweep's reference level, " +
            std::to_string(std::lround(found.level)) +
            " core cycles: either their clock readings were slowed (their core clock "
            "then reads low by as much) or the host slowed those counts' references "
            "and runs alike. " +
            (level_in_doubt ? "They are more than a third of the counts, so the level, the median "
                              "of the counts' levels, may stand with them: every figure in core "
                              "cycles may be off; run the sweep again when the host is quieter"
                            : "The level is the median of the counts' levels, which they do not "
                              "move, and their figures through the reference keep it"),
        {folder}};
}

}  // namespace

bool too_many_preempted(std::size_t preempted, std::size_t runs) {
    // Multiplying instead of dividing keeps a count without runs harmless: 0 > 0 is false. A share
    // exactly at the limit does not count as too many.
    return static_cast<double>(preempted) > kPreemptedWarningShare * static_cast<double>(runs);
}

// Reports the first obstacle in sweep order, or nothing when every sweep can be converted.
// `recorded` and `contexts` run parallel to set.sweeps, one entry per sweep at the same index.
std::optional<CoreCyclesUnavailable> core_cycles_unavailable(
    const SweepSet& set, std::span<const RecordedSweep> recorded,
    std::span<const std::optional<RunContext>> contexts) {
    for (std::size_t i = 0; i < set.sweeps.size(); ++i) {
        const std::string folder = set.sweeps[i].folder.string();
        const std::optional<RunContext>& context = contexts[i];
        // Has to come first, as the checks after it dereference the context.
        if (!context) return CoreCyclesUnavailable{folder, "no " + std::string(kContextFileName)};
        if (!context->readings_taken())
            return CoreCyclesUnavailable{folder, "no core-clock readings: its " +
                                                     std::string(kContextFileName) +
                                                     " has no clock_chain_adds"};
        if (!context->counter_hz())
            return CoreCyclesUnavailable{folder, "the counter frequency (tsc_hz) is unknown"};
        if (!recorded[i].missing.empty())
            return CoreCyclesUnavailable{recorded[i].missing.front().string(),
                                         "missing, and the context says it was written"};
    }
    return std::nullopt;
}

// Expects `recorded` and `contexts` in the order of set.sweeps, with a reading on every run.
// Sweeps are converted each with its own clock and levels; only the converted runs and the tallies
// are brought together.
CoreSide core_cycle_side(const SweepSet& set, std::span<const RecordedSweep> recorded,
                         std::span<const std::optional<RunContext>> contexts,
                         const CoreRule& rule) {
    CoreSide side;
    side.estimated.folder = set.folder;
    side.estimated.values = SetValues::core_cycles;
    side.canary = !set.sweeps.empty();
    struct Gathered {
        CoreCount count;
        std::vector<double> hz;
    };
    // Keyed by party count across all sweeps, so side.counts comes out ascending and has a count
    // even if only one sweep ran it.
    std::map<unsigned, Gathered> gathered;
    // The first set holds only the runs that were kept, closed up; the two in-place sets hold one
    // entry per run, so that the same index means the same run in both.
    SweepSet by_reference{set.folder, {}, SetValues::core_cycles};
    SweepSet in_place{set.folder, {}, SetValues::core_cycles};
    SweepSet ticks_in_place{set.folder, {}, SetValues::counter_ticks};
    // Both flags start false for an empty set, where "every sweep" would otherwise hold with
    // nothing behind it.
    bool every_sweep_has_reference = !set.sweeps.empty();
    bool every_sweep_has_cpu_time = !set.sweeps.empty();
    std::map<unsigned, std::size_t> preempted, impossible;
    std::map<unsigned, bool> too_few, many_preempted;
    for (std::size_t s = 0; s < set.sweeps.size(); ++s) {
        const Sweep& sweep = set.sweeps[s];
        const RecordedSweep& runs = recorded[s];
        std::map<unsigned, CountClock> clocks =
            sweep_clock(runs, *contexts[s]->counter_hz(), rule.window_seconds);
        // These spans, like those in `references` below, point into the vectors owned by `clocks`.
        // They must be used up before the last loop of this iteration moves the clocks into the
        // result.
        std::vector<std::span<const double>> canaries;
        for (const auto& [parties, clock] : clocks)
            if (!clock.canary_cycles.empty()) canaries.push_back(clock.canary_cycles);
        const std::optional<double> level = quiet_canary_level(canaries);
        side.canary = side.canary && level.has_value();
        std::vector<CountReferences> references;
        for (const auto& [parties, clock] : clocks)
            if (!clock.reference_cycles.empty())
                references.push_back({parties, clock.reference_cycles});
        // A level is only sought when every count has references; one count without them leaves
        // the whole sweep without a level.
        const std::optional<ReferenceLevel> reference =
            references.size() == clocks.size() ? reference_level(references) : std::nullopt;
        every_sweep_has_reference = every_sweep_has_reference && reference.has_value();
        // Without CPU times the sweep kept none, or check_readings() found them untrustworthy.
        const bool cpu_time = contexts[s]->run_cpu_time.value_or(false) && runs.cpu_times();
        every_sweep_has_cpu_time = every_sweep_has_cpu_time && cpu_time;
        // After the first sweep without a level the flag stays false, so later sweeps skip this
        // work; what earlier ones stored is dropped after the loop.
        if (every_sweep_has_reference && reference) {
            const ReferenceLevel found = *reference;
            // The four lists grow together, one entry per sweep, so an index picks the same sweep
            // in each.
            side.reference_levels.push_back(found.level);
            side.reference_level_cis.push_back(found.ci);
            side.reference_level_log_se.push_back(found.log_standard_error);
            side.references_near_level.push_back(references_near_level(references, found.level));
            // References into the three vectors stay valid because each vector grows once per
            // sweep, before its reference is used.
            Sweep& scaled = by_reference.sweeps.emplace_back(Sweep{sweep.folder, {}});
            Sweep& placed = in_place.sweeps.emplace_back(Sweep{sweep.folder, {}});
            Sweep& placed_ticks = ticks_in_place.sweeps.emplace_back(Sweep{sweep.folder, {}});
            const double tsc_hz = *contexts[s]->counter_hz();
            std::map<unsigned, std::size_t> sweep_preempted;
            std::vector<unsigned> without_estimate;
            for (const RecordedCount& count : runs.counts) {
                const CountClock& clock = clocks.at(count.parties);
                PartyResult all{count.parties,
                                runs_at_reference_level(clock.core_cycles, clock.reference_cycles,
                                                        found.level)};
                PartyResult kept{count.parties, {}};
                PartyResult ticks{count.parties, {}};
                std::size_t left_out = 0;
                // Index i stands for the same run in the scaled cycles, the recorded runs and the
                // tick list, which is why a dropped run is set to 0 in the in-place lists instead
                // of being erased.
                for (std::size_t i = 0; i < all.cycles.size(); ++i) {
                    const RecordedRun& run = count.runs[i];
                    const RunReading& reading = *run.reading;
                    // The run or its reference shared the CPU: either makes its ratio wrong.
                    const bool shared =
                        cpu_time && !run.cpu_time_impossible &&
                        (formats::run_preempted(run.ticks, *reading.cpu_microseconds, tsc_hz) ||
                         (reading.reference_cpu_microseconds &&
                          formats::run_preempted(reading.reference_ticks,
                                                 *reading.reference_cpu_microseconds, tsc_hz)));
                    // An impossible CPU time says nothing about preemption, so such a run is left
                    // out but tallied apart and does not raise the count's preempted share.
                    if (run.cpu_time_impossible) {
                        ++impossible[count.parties];
                        all.cycles[i] = 0;
                    } else if (shared) {
                        ++left_out;
                        all.cycles[i] = 0;
                    } else {
                        kept.cycles.push_back(all.cycles[i]);
                    }
                    ticks.cycles.push_back(shared || run.cpu_time_impossible ? 0 : run.ticks);
                }
                // Summed over the sweeps for the side's tally, while sweep_preempted holds this
                // sweep alone for its finding.
                preempted[count.parties] += left_out;
                sweep_preempted[count.parties] = left_out;
                // Judged sweep by sweep: one bad sweep marks the count, even if the side's total
                // would dilute it below the share.
                if (too_many_preempted(left_out, count.runs.size()))
                    many_preempted[count.parties] = true;
                // A count shorter than kexbench's 1000 runs needs a tenth of its runs.
                const std::size_t needed = std::max<std::size_t>(
                    1, std::min(kMinUnpreemptedRuns, (all.cycles.size() + 9) / 10));
                // The tenth is rounded up and capped at kMinUnpreemptedRuns: 25 runs ask for (25 +
                // 9) / 10 = 3. A count without runs still asks for 1, so it gets no estimate.
                if (kept.cycles.size() >= needed) {
                    scaled.results.push_back(std::move(kept));
                } else {
                    too_few[count.parties] = true;
                    without_estimate.push_back(count.parties);
                }
                // Stored even when the count kept too few runs, so the in-place sets can have
                // counts that by_reference lacks.
                placed.results.push_back(std::move(all));
                placed_ticks.results.push_back(std::move(ticks));
            }
            if (auto finding = preempted_finding(runs, sweep_preempted, without_estimate))
                side.findings.push_back(std::move(*finding));
            if (auto finding = stray_levels_finding(sweep.folder, found))
                side.findings.push_back(std::move(*finding));
            if (found.ci) {
                // The farther end of the interval as a relative distance: level 1000 with an
                // interval of 960 to 1030 gives 1000 / 960 = 1.042 against 1.03, so a reach of
                // about 4.2 %.
                const double reach =
                    std::max(found.level / found.ci->low, found.ci->high / found.level) - 1;
                if (reach * 100 > kUncertainLevelPercent)
                    side.findings.push_back(
                        {FindingKind::uncertain_level,
                         true,
                         sweep.folder.string() + ": its reference level, " +
                             std::to_string(std::lround(found.level)) +
                             " core cycles, is uncertain by +-" + percent_text(reach * 100) +
                             ": the levels of its counts' references disagree (the host's state "
                             "changed between them), so every figure through it may be off by "
                             "that much, either way: run the sweep again when the host is "
                             "quieter",
                         {sweep.folder}});
            }
            // A side of one sweep is that sweep's summary, which the report shows too.
            const bool one_sweep = set.sweeps.size() == 1;
            // With several sweeps the summary serves only the check against the ticks, which needs
            // a fit; a single sweep is summarised regardless, because its summary is kept.
            if (one_sweep || scaled.results.size() >= kMinPartyCountsForFit) {
                SweepReport through = summarise_side(
                    {one_sweep ? set.folder : sweep.folder, {scaled}, SetValues::core_cycles},
                    kReferenceMedian);
                // Reads the clocks' core_hz, so it must run before the clocks are moved out below.
                if (auto finding = tick_contradiction(sweep, through, clocks, tsc_hz))
                    side.findings.push_back(std::move(*finding));
                if (one_sweep) side.by_reference_summary = std::move(through);
            }
        }

        // From here on the runs are converted by the clock alone, for every sweep, with or without
        // a reference. Preempted runs are not filtered here, only contended ones.
        Sweep& estimated = side.estimated.sweeps.emplace_back(Sweep{sweep.folder, {}});
        std::vector<CoreSweepCount>& converted = side.sweeps.emplace_back();
        for (auto& [parties, clock] : clocks) {
            const std::size_t runs = clock.core_cycles.size();
            // Without a quiet level there is nothing to compare the canary with, so all runs pass
            // as quiet.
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
            // The minimum shrinks to the count's own length: of 1000 runs 199 quiet ones are few,
            // and of 150 runs 149 are, but 150 quiet out of 150 are not.
            const bool few = quiet.cycles.size() < std::min(kMinQuietRuns, runs);
            g.count.few_quiet_runs = g.count.few_quiet_runs || few;
            // With too few quiet runs the estimate falls back to all of them, and few_quiet_runs
            // tells. quiet_runs was tallied before this step and kept_runs is tallied after, so
            // the two differ when the fallback or a rule without quiet_only applies.
            if (!rule.quiet_only || few) quiet.cycles = clock.core_cycles;
            g.count.kept_runs += quiet.cycles.size();
            estimated.results.push_back(std::move(quiet));
            // Moves the clock away, so it comes after the last reads of its cycles and
            // frequencies.
            converted.push_back({parties, std::move(clock), std::move(contended)});
        }
    }
    for (auto& [parties, g] : gathered) {
        // The median over every run of the count in all sweeps, not a median of per-sweep medians.
        g.count.core_hz = median(std::move(g.hz));
        // Set only when every sweep had both a reference and usable CPU times; a partial tally
        // would pass for the whole side's.
        if (every_sweep_has_reference && every_sweep_has_cpu_time)
            g.count.preempted_runs = preempted[parties];
        // Indexing a map creates false or 0 for a count that was not entered, which is the right
        // answer for it.
        g.count.too_few_unpreempted = too_few[parties];
        g.count.impossible_cpu_time_runs = impossible[parties];
        g.count.many_preempted = many_preempted[parties];
        side.counts.push_back(g.count);
    }
    // All or nothing: figures through the reference are handed on only if each sweep has them, and
    // the tick set needs CPU times in each sweep as well.
    if (every_sweep_has_reference) {
        side.by_reference = std::move(by_reference);
        side.by_reference_in_place = std::move(in_place);
        if (every_sweep_has_cpu_time) side.ticks_in_place = std::move(ticks_in_place);
    } else {
        // Drops what the sweeps before the first one without a level had stored, since those lists
        // would no longer match the side's sweeps index for index.
        side.by_reference_summary.reset();
        side.reference_levels.clear();
        side.reference_level_cis.clear();
        side.reference_level_log_se.clear();
        side.references_near_level.clear();
    }
    return side;
}

}  // namespace kexbench::report
