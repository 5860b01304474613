#include "input/sweep_readings.hpp"

#include "formats/result_format.hpp"
#include "input/result_file.hpp"

namespace kexbench::report {

SweepReadings load_sweep_readings(const Sweep& sweep, const std::optional<RunContext>& context) {
    SweepReadings readings;
    if (!context || !context->readings_taken()) return readings;
    readings.chain_adds = context->clock_chain_adds;
    for (const PartyResult& result : sweep.results) {
        const std::filesystem::path path = sweep.folder / readings_file_name(result.parties);
        auto runs = read_readings_file(path);
        if (!runs) {
            readings.missing.push_back(path);
            continue;
        }
        if (runs->size() != result.cycles.size()) {
            const std::filesystem::path result_path =
                sweep.folder / formats::result_file_name(result.parties);
            readings.unmatched.push_back({path, result_path,
                                          path.string() + ": " + std::to_string(runs->size()) +
                                              " line" + (runs->size() == 1 ? "" : "s") + ", but " +
                                              result_path.string() + " has " +
                                              std::to_string(result.cycles.size()) +
                                              " runs (one line per run, in run order)"});
            continue;
        }
        // The file's form follows the context: three columns exactly when it names the
        // reference (parse_readings() keeps each file to one form).
        const bool reference_column = runs->front().reference_ticks != 0;
        if (reference_column != context->reference_exchanges.has_value())
            throw InputError(path.string() + ": " +
                             (reference_column ? "three columns, but " : "two columns, but ") +
                             (sweep.folder / kContextFileName).string() +
                             (reference_column
                                  ? " has no reference_exchanges (the third column's length)"
                                  : " says the reference was read (reference_exchanges)"));
        const bool cpu_column = runs->front().cpu_microseconds.has_value();
        if (cpu_column != context->run_cpu_time.value_or(false))
            throw InputError(path.string() + ": " +
                             (cpu_column ? "four columns, but " : "no CPU-time column, but ") +
                             (sweep.folder / kContextFileName).string() +
                             (cpu_column ? " does not say run_cpu_time: yes"
                                         : " says run_cpu_time: yes (a fourth column)"));
        readings.counts.emplace(result.parties, std::move(*runs));
    }
    return readings;
}

}  // namespace kexbench::report
