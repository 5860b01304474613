#include "analysis/readings_checks.hpp"

#include <cstdio>

#include "input/readings_file.hpp"

namespace kexbench::report {
namespace {

std::string ghz(double hz) {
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
    return (context.canary && context.canary->starts_with("unavailable")) ||
           (context.canary_ops && *context.canary_ops == 0);
}

}  // namespace

ReadingsCheck check_readings(const RunContext& context, RecordedSweep& sweep) {
    ReadingsCheck check;
    const std::filesystem::path& folder = sweep.folder;
    const std::filesystem::path context_path = folder / kContextFileName;
    if (!sweep.chain_adds) return check;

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
                break;
            }
            if (!check.findings.empty()) break;
        }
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
    if (!counter_hz) return check;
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
    for (const RecordedCount& count : sweep.counts)
        for (const RecordedRun& run : count.runs)
            if (run.reading) {
                ++lines;
                if (clock_of(run.reading->chain_ticks) > kMaxPlausibleCoreHz) ++impossible;
            }
    if (impossible > 0 &&
        static_cast<double>(impossible) <= kMaxImpossibleChainShare * static_cast<double>(lines)) {
        std::string named;
        std::vector<std::filesystem::path> files{context_path};
        std::optional<std::uint64_t> previous;
        std::vector<RunReading*> waiting;  // impossible readings before the first possible one
        std::size_t shown = 0;
        for (RecordedCount& count : sweep.counts) {
            const std::filesystem::path path = folder / readings_file_name(count.parties);
            bool file_named = false;
            for (std::size_t line = 0; line < count.runs.size(); ++line) {
                std::optional<RunReading>& reading = count.runs[line].reading;
                if (!reading) continue;
                if (clock_of(reading->chain_ticks) <= kMaxPlausibleCoreHz) {
                    previous = reading->chain_ticks;
                    for (RunReading* early : waiting) early->chain_ticks = *previous;
                    waiting.clear();
                    continue;
                }
                if (shown++ < 3)
                    named += (named.empty() ? "" : "; ") + path.string() + " " +
                             line_text(line, reading->chain_ticks) + " (" +
                             ghz(clock_of(reading->chain_ticks)) + ")";
                if (!file_named) files.push_back(path);
                file_named = true;
                if (previous)
                    reading->chain_ticks = *previous;
                else
                    waiting.push_back(&*reading);
            }
        }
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

    double fastest = 0;
    std::filesystem::path fastest_file;
    std::size_t fastest_line = 0;
    std::uint64_t fastest_ticks = 0;
    for (const RecordedCount& count : sweep.counts)
        for (std::size_t line = 0; line < count.runs.size(); ++line) {
            const std::optional<RunReading>& reading = count.runs[line].reading;
            if (!reading) continue;
            const double hz = clock_of(reading->chain_ticks);
            if (hz > fastest) {
                fastest = hz;
                fastest_file = folder / readings_file_name(count.parties);
                fastest_line = line;
                fastest_ticks = reading->chain_ticks;
            }
        }
    if (fastest_ticks == 0 || (fastest >= kMinPlausibleCoreHz && fastest <= kMaxPlausibleCoreHz))
        return check;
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
    check.no_core_cycles = what;
    check.at_fault = fastest_file;
    return check;
}

}  // namespace kexbench::report
