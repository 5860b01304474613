// Writes format_samples' files with kexbench's own writers into the folder it is given: the
// round-trip test reads them back with kexbench-report's readers.
#include <unistd.h>

#include <cstdio>

#include "context_file.hpp"
#include "cycle_file.hpp"
#include "format_samples.hpp"
#include "readings_file.hpp"

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: format_round_trip_writer FOLDER\n");
        return 2;
    }
    run_context context;
    context.version = "0.1.0";
    context.crypto_backend = "libsodium 1.0.18";
    context.crypto_library = "/usr/lib/x86_64-linux-gnu/libsodium.so.23.3.0";
    context.crypto_library_sha256 =
        "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0";
    context.crypto_code = "sandy2x (AVX, chosen at run time)";
    context.compiler = "g++ 12.2.0";
    context.build_flags = "Release, -mavx (AVX on, AVX2 off)";
    context.cpu_model = "  AMD EPYC 7B13\n64-Core\tProcessor\t";
    context.allowed_cpus = "0-3,7";
    context.tsc_invariant = false;
    context.tsc_hz = 2596123456.6;
    context.governors = {"performance", "schedutil"};
    context.kernel_release = "6.1.0-18-amd64";
    context.take_turns = true;
    context.clock_chain_adds = 65536;
    context.canary = "unavailable (the CPU has no AVX)";
    context.canary_ops = 0;
    context.reference_exchanges = 1;
    context.run_cpu_time = true;
    context.plan = {{static_cast<int>(format_samples::kParties)},
                    static_cast<int>(format_samples::kRuns)};
    context.started = format_samples::kStarted;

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
