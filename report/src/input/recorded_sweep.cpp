#include "input/recorded_sweep.hpp"

#include <stdexcept>

#include "formats/result_format.hpp"
#include "input/result_file.hpp"

namespace kexbench::report {

RecordedCount record_count(const PartyResult& result,
                           std::optional<std::span<const RunReading>> readings) {
    if (readings && readings->size() != result.cycles.size())
        throw std::invalid_argument("record_count: one reading per run");
    RecordedCount count{result.parties, {}};
    count.runs.reserve(result.cycles.size());
    for (std::size_t i = 0; i < result.cycles.size(); ++i)
        count.runs.push_back({result.cycles[i],
                              readings ? std::optional<RunReading>((*readings)[i]) : std::nullopt});
    return count;
}

RecordedSweep record_sweep(const Sweep& sweep, const std::optional<RunContext>& context) {
    RecordedSweep recorded{sweep.folder, std::nullopt, {}, {}, {}};
    const bool readings_taken = context && context->readings_taken();
    if (readings_taken) recorded.chain_adds = context->clock_chain_adds;
    for (const PartyResult& result : sweep.results) {
        const auto without_readings = [&] {
            recorded.counts.push_back(record_count(result, std::nullopt));
        };
        if (!readings_taken) {
            without_readings();
            continue;
        }
        const std::filesystem::path path = sweep.folder / readings_file_name(result.parties);
        auto runs = read_readings_file(path);
        if (!runs) {
            recorded.missing.push_back(path);
            without_readings();
            continue;
        }
        if (runs->size() != result.cycles.size()) {
            const std::filesystem::path result_path =
                sweep.folder / formats::result_file_name(result.parties);
            recorded.unmatched.push_back({path, result_path,
                                          path.string() + ": " + std::to_string(runs->size()) +
                                              " line" + (runs->size() == 1 ? "" : "s") + ", but " +
                                              result_path.string() + " has " +
                                              std::to_string(result.cycles.size()) +
                                              " runs (one line per run, in run order)"});
            without_readings();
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
        // The fifth column, the reference's CPU time, goes with the fourth: same key.
        const bool cpu_column = runs->front().cpu_microseconds.has_value();
        const char* cpu_columns =
            runs->front().reference_cpu_microseconds ? "five columns, but " : "four columns, but ";
        if (cpu_column != context->run_cpu_time.value_or(false))
            throw InputError(path.string() + ": " +
                             (cpu_column ? cpu_columns : "no CPU-time column, but ") +
                             (sweep.folder / kContextFileName).string() +
                             (cpu_column ? " does not say run_cpu_time: yes"
                                         : " says run_cpu_time: yes (a fourth column)"));
        recorded.counts.push_back(record_count(result, std::span<const RunReading>(*runs)));
    }
    return recorded;
}

}  // namespace kexbench::report
