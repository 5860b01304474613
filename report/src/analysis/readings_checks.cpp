/*
 * Tests a sweep's per-run readings against its context and against what a core can do, and repairs
 * the sweep in place where it can. Canary ticks, CPU times and chain readings are handled in turn,
 * the last two only when the counter's frequency is known, since both convert ticks to time. A few
 * impossible values are marked or replaced; too many discredit that kind of reading for the whole
 * sweep. Later steps see the changes made by earlier ones, so the final clock check judges the
 * chain readings after their replacement. Findings tell the user what was done, and
 * `no_core_cycles` is set when no believable clock remains.
 */
#include "analysis/readings_checks.hpp"

#include <cstdio>

#include "formats/readings_format.hpp"
#include "input/readings_file.hpp"

namespace kexbench::report {
namespace {

std::string ghz(double hz) {
    // %.3g alone would switch to an exponent for large values, printing 85200 as 8.52e+04. From
    // 100 GHz up the whole number already fills three digits, so %.0f takes over.
    char text[64];
    // Three digits, without an exponent: "0.2 GHz", "10 GHz", "85200 GHz".
    if (hz >= 1e11)
        std::snprintf(text, sizeof text, "%.0f GHz", hz / 1e9);
    else
        std::snprintf(text, sizeof text, "%.3g GHz", hz / 1e9);
    return text;
}

// The context says the sweep ran without a canary: "unavailable (why)", or no operations.
bool canary_unavailable(const RunContext& context) {
    // With neither field in the context this is false: a missing record is not taken as a sweep
    // without a canary.
    return (context.canary && context.canary->starts_with("unavailable")) ||
           (context.canary_ops && *context.canary_ops == 0);
}

// "s/3.readings.txt line 17: the run's CPU time, 0 µs, for 2013 µs by the counter (...)".
std::string impossible_cpu_time(const std::filesystem::path& file, std::size_t line,
                                const char* whose, std::uint64_t ticks, std::uint64_t cpu,
                                double tsc_hz) {
    // Only the numeric part goes through the fixed buffer; the path is joined on afterwards, so
    // its length cannot cut the message short. Ticks over tsc_hz are seconds, hence the 1e6:
    // 6,039,000 ticks at 3 GHz are 2013 µs.
    char text[256];
    std::snprintf(text, sizeof text,
                  " line %zu: %s CPU time, %llu µs, for %.0f µs by the counter (%llu ticks at "
                  "tsc_hz %.0f): ",
                  line, whose, static_cast<unsigned long long>(cpu),
                  static_cast<double>(ticks) / tsc_hz * 1e6, static_cast<unsigned long long>(ticks),
                  tsc_hz);
    return file.string() + text +
           (cpu == 0 ? "no thread runs that long without CPU time"
                     : "one thread cannot take more CPU time than time passes");
}

// Marks the runs whose CPU times are impossible, or drops every CPU time of a sweep with too
// many of them; one warning, naming the first.
void check_cpu_times(RecordedSweep& sweep, double tsc_hz, ReadingsCheck& check) {
    std::size_t lines = 0, impossible = 0;
    std::string first;
    std::filesystem::path first_file;
    for (RecordedCount& count : sweep.counts)
        for (std::size_t line = 0; line < count.runs.size(); ++line) {
            RecordedRun& run = count.runs[line];
            // Runs without a CPU time of their own are left out of `lines` too, so the share below
            // is taken only over lines that could be tested.
            if (!run.reading || !run.reading->cpu_microseconds) continue;
            ++lines;
            const RunReading& reading = *run.reading;
            // The run and its reference are tested separately, each against its own ticks. Either
            // one failing marks the run, but the line counts once.
            const bool by_run =
                formats::cpu_time_impossible(run.ticks, *reading.cpu_microseconds, tsc_hz);
            const bool by_reference =
                reading.reference_cpu_microseconds &&
                formats::cpu_time_impossible(reading.reference_ticks,
                                             *reading.reference_cpu_microseconds, tsc_hz);
            if (!by_run && !by_reference) continue;
            run.cpu_time_impossible = true;
            // Later failures are still marked and counted, but only the first is described.
            if (impossible++ > 0) continue;
            first_file = sweep.folder / readings_file_name(count.parties);
            first = by_run ? impossible_cpu_time(first_file, line + 1, "the run's", run.ticks,
                                                 *reading.cpu_microseconds, tsc_hz)
                           : impossible_cpu_time(first_file, line + 1, "the reference's",
                                                 reading.reference_ticks,
                                                 *reading.reference_cpu_microseconds, tsc_hz);
        }
    if (impossible == 0) return;
    // A single bad line does not condemn the sweep, however short it is: 1 of 5 only leaves that
    // run out. From two on, the share decides.
    const bool untrusted =
        impossible > 1 &&
        static_cast<double>(impossible) > kMaxImpossibleCpuTimeShare * static_cast<double>(lines);
    std::string message = first;
    if (untrusted) {
        for (RecordedCount& count : sweep.counts)
            for (RecordedRun& run : count.runs) {
                // The marks set above are taken back, because once the CPU times are dropped no
                // run may be left out on their account. The reference's times go with the run's.
                run.cpu_time_impossible = false;
                if (!run.reading) continue;
                run.reading->cpu_microseconds.reset();
                run.reading->reference_cpu_microseconds.reset();
            }
        message += "; " + std::to_string(impossible) + " of the sweep's " + std::to_string(lines) +
                   " lines read so: its CPU times cannot be trusted, so preempted runs cannot be "
                   "told (none is left out), as for a sweep that kept no CPU time";
    } else {
        message += impossible == 1 ? ": that run is left out of the core-cycle figures"
                                   : "; " + std::to_string(impossible) +
                                         " lines read so, and their runs are left out of the "
                                         "core-cycle figures";
    }
    // A line or two is a note: an interrupt may, rarely, add more than the slack allows.
    check.findings.push_back({FindingKind::inconsistent_context, untrusted, message, {first_file}});
}

}  // namespace

// Changes `sweep` as well as reporting on it, so it has to run before anything is computed from
// the readings. An early return still hands back the findings gathered so far.
ReadingsCheck check_readings(const RunContext& context, RecordedSweep& sweep) {
    ReadingsCheck check;
    const std::filesystem::path& folder = sweep.folder;
    const std::filesystem::path context_path = folder / kContextFileName;
    if (!sweep.chain_adds) return check;

    // The first reading with canary ticks is enough to show the contradiction, so the search ends
    // with one finding that names its file and line.
    if (canary_unavailable(context)) {
        for (const RecordedCount& count : sweep.counts) {
            for (std::size_t line = 0; line < count.runs.size(); ++line) {
                const std::optional<RunReading>& reading = count.runs[line].reading;
                if (!reading || reading->canary_ticks == 0) continue;
                const std::filesystem::path path = folder / readings_file_name(count.parties);
                check.findings.push_back(
                    {FindingKind::inconsistent_context,
                     true,
                     context_path.string() + " says canary: " +
                         (context.canary ? *context.canary : std::string("(none)")) +
                         (context.canary_ops
                              ? ", canary_ops: " + std::to_string(*context.canary_ops)
                              : std::string()) +
                         ", but " + path.string() + " line " + std::to_string(line + 1) +
                         " has canary ticks " + std::to_string(reading->canary_ticks) +
                         ": the canary's ticks are ignored, and every run counts as quiet",
                     {context_path, path}});
                // Leaves the lines of this file; the check after the loop then leaves the files.
                break;
            }
            if (!check.findings.empty()) break;
        }
        // `findings` was empty before this block, so anything in it now is the canary
        // contradiction. The ticks are zeroed in every run, not just the one named, so that none
        // of them can mark a run as disturbed.
        if (!check.findings.empty())
            for (RecordedCount& count : sweep.counts)
                for (RecordedRun& run : count.runs)
                    if (run.reading) run.reading->canary_ticks = 0;
    }

    if (context.reference_exchanges && *context.reference_exchanges != 1)
        check.findings.push_back(
            {FindingKind::inconsistent_context,
             true,
             context_path.string() +
                 " says reference_exchanges: " + std::to_string(*context.reference_exchanges) +
                 ", but kexbench times 1 key exchange per reference: the reference level shown "
                 "is that of the file's count",
             {context_path}});

    // A chain can be slowed but never sped up: one reading above the highest clock is already
    // impossible, while only the fastest of them can be too slow.
    const std::optional<double> counter_hz = context.counter_hz();
    // Without the counter's frequency, ticks cannot be turned into time, so neither CPU times nor
    // clocks can be tested.
    if (!counter_hz) return check;
    check_cpu_times(sweep, *counter_hz, check);
    // Takes one add of the chain as one core cycle, so adds per second are the clock. With 10,000
    // adds and a 3 GHz counter, a reading of 6,000 ticks gives 3e13 / 6,000 = 5 GHz; fewer ticks
    // mean a faster clock.
    const double adds_hz = static_cast<double>(*sweep.chain_adds) * *counter_hz;
    const auto clock_of = [&](std::uint64_t ticks) { return adds_hz / static_cast<double>(ticks); };
    const auto line_text = [](std::size_t line, std::uint64_t ticks) {
        return "line " + std::to_string(line + 1) + ": chain ticks " + std::to_string(ticks);
    };
    const std::string against = " (clock_chain_adds " + std::to_string(*sweep.chain_adds) +
                                ", tsc_hz " + std::to_string(*context.tsc_hz) + "), outside the " +
                                ghz(kMinPlausibleCoreHz) + " .. " + ghz(kMaxPlausibleCoreHz) +
                                " any core runs at";

    // Readings faster than any core are left out of the clock, each taking the ticks of the
    // chain read before it (within the clock's window, so the fastest chain near any run is
    // unchanged), while they are a handful; more say the context's chain is not the one that ran.
    std::size_t lines = 0, impossible = 0;
    // This first pass only counts. Whether to replace readings depends on the share over the whole
    // sweep, so nothing may be altered before the total is known.
    for (const RecordedCount& count : sweep.counts)
        for (const RecordedRun& run : count.runs)
            if (run.reading) {
                ++lines;
                if (clock_of(run.reading->chain_ticks) > kMaxPlausibleCoreHz) ++impossible;
            }
    // Above this share the readings stay as they are, so that the final check still finds them too
    // fast and gives up core cycles.
    if (impossible > 0 &&
        static_cast<double>(impossible) <= kMaxImpossibleChainShare * static_cast<double>(lines)) {
        std::string named;
        std::vector<std::filesystem::path> files{context_path};
        // Kept across counts, so an impossible reading at the start of one file takes the last
        // possible one from the file before.
        std::optional<std::uint64_t> previous;
        // The pointers stay valid because no vector of runs is resized while they are held.
        std::vector<RunReading*> waiting;  // impossible readings before the first possible one
        std::size_t shown = 0;
        for (RecordedCount& count : sweep.counts) {
            const std::filesystem::path path = folder / readings_file_name(count.parties);
            bool file_named = false;
            for (std::size_t line = 0; line < count.runs.size(); ++line) {
                std::optional<RunReading>& reading = count.runs[line].reading;
                if (!reading) continue;
                // The first possible reading also settles those waiting before it: ticks of 10,
                // 6000, 12, 6100 become 6000, 6000, 6000, 6100.
                if (clock_of(reading->chain_ticks) <= kMaxPlausibleCoreHz) {
                    previous = reading->chain_ticks;
                    for (RunReading* early : waiting) early->chain_ticks = *previous;
                    waiting.clear();
                    continue;
                }
                // The message must be put together before the ticks are overwritten further down.
                // It spells out three readings at most, while `shown` goes on counting all of
                // them.
                if (shown++ < 3)
                    named += (named.empty() ? "" : "; ") + path.string() + " " +
                             line_text(line, reading->chain_ticks) + " (" +
                             ghz(clock_of(reading->chain_ticks)) + ")";
                // A file with several impossible readings is listed once in the finding.
                if (!file_named) files.push_back(path);
                file_named = true;
                // `previous` holds only possible readings, so a row of impossible ones all take
                // the same last good value rather than copying each other.
                if (previous)
                    reading->chain_ticks = *previous;
                else
                    waiting.push_back(&*reading);
            }
        }
        // With five impossible readings, three are named and this adds "and 2 more".
        if (shown > 3) named += "; and " + std::to_string(shown - 3) + " more";
        check.findings.push_back(
            {FindingKind::impossible_readings, true,
             std::to_string(impossible) + " of " + std::to_string(lines) +
                 " chain readings give a core clock above " + ghz(kMaxPlausibleCoreHz) + against +
                 ": " + named +
                 ": each is left out of the clock, which its run takes from the chains read near "
                 "it",
             files});
    }

    // Reads the ticks again after any replacement, so readings mended above no longer count as the
    // fastest.
    double fastest = 0;
    std::filesystem::path fastest_file;
    std::size_t fastest_line = 0;
    std::uint64_t fastest_ticks = 0;
    for (const RecordedCount& count : sweep.counts)
        for (std::size_t line = 0; line < count.runs.size(); ++line) {
            const std::optional<RunReading>& reading = count.runs[line].reading;
            if (!reading) continue;
            const double hz = clock_of(reading->chain_ticks);
            // The strict comparison keeps the earliest of equally fast readings as the one to
            // name.
            if (hz > fastest) {
                fastest = hz;
                fastest_file = folder / readings_file_name(count.parties);
                fastest_line = line;
                fastest_ticks = reading->chain_ticks;
            }
        }
    // `fastest_ticks` is still 0 when no run has a reading, and then there is no clock to judge.
    if (fastest_ticks == 0 || (fastest >= kMinPlausibleCoreHz && fastest <= kMaxPlausibleCoreHz))
        return check;
    // The wording differs by side of the range. Too fast means the impossible readings were too
    // many to replace, so their number is given; too slow means even the best chain falls short,
    // so the text says it is the fastest.
    const std::string what =
        line_text(fastest_line, fastest_ticks) +
        (fastest > kMaxPlausibleCoreHz ? " give" : " (the sweep's fastest chain) give") +
        " a core clock of " + ghz(fastest) + against +
        (fastest > kMaxPlausibleCoreHz ? ", as do " + std::to_string(impossible) + " of its " +
                                             std::to_string(lines) + " chain readings"
                                       : std::string());
    check.findings.push_back({FindingKind::inconsistent_context,
                              true,
                              fastest_file.string() + ": " + what +
                                  ": core cycles are not available; the report uses counter ticks",
                              {fastest_file, context_path}});
    // The same text goes into the finding and the result, so a caller can give the reason for
    // falling back to counter ticks.
    check.no_core_cycles = what;
    check.at_fault = fastest_file;
    return check;
}

}  // namespace kexbench::report
