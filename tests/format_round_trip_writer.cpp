// Writes format_samples' files with kexbench's own writers into the folder it is given: the
// round-trip test reads them back with kexbench-report's readers.
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "context_file.hpp"
#include "cycle_file.hpp"
#include "format_samples.hpp"
#include "readings_writer.hpp"

using namespace kexbench::bench;

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: format_round_trip_writer FOLDER\n");
        return 2;
    }
    // Every text value written across lines and padded: the file must hold it on one line, as
    // the sample has it.
    GatheredContext context;
    context.recorded = format_samples::sample_context();
    context.recorded.finished.reset();  // appended after the counts
    for (const kexbench::formats::ContextKey& key : kexbench::formats::kContextKeys) {
        if (key.type != kexbench::formats::ContextType::text) continue;
        auto& text =
            *(context.recorded.*
              std::get<std::optional<std::string> kexbench::formats::RunContext::*>(key.member));
        std::replace(text.begin(), text.end(), ' ', '\n');
        text = "  " + text + "\t";
    }

    const auto results = format_samples::sample_results();
    std::vector<kexbench::formats::RunReading> readings;
    for (const auto& [chain, canary, reference, cpu, reference_cpu] :
         format_samples::sample_readings())
        readings.push_back({chain, canary, reference, cpu, reference_cpu});
    const bool written = write_context_header(context).ok &&
                         write_cycle_file(format_samples::kParties, results.data()).ok &&
                         write_readings_file(format_samples::kParties, readings.data()).ok &&
                         append_finished_line(format_samples::kFinished).ok;
    if (!written) std::fprintf(stderr, "format_round_trip_writer: a write failed\n");
    return written ? 0 : 1;
}
