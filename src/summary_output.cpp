#include "summary_output.hpp"

#include <cerrno>
#include <cstring>

namespace kexbench::bench {

namespace {

constexpr double kFailurePercentage = 0.0;

}  // namespace

bool print_wrote_line(std::FILE* out, const char* file_name) {
    return std::fprintf(out, "Wrote to %s\n", file_name) >= 0;
}

bool print_summary_block(std::FILE* out, const SummaryBlock& block) {
    // COV divides by the run count of the whole sweep (18 counts x 1000 runs in the full one), in
    // single precision, so only the last block shows the mean cycles per run.
    const float cov = static_cast<float>(block.cycles_total) / static_cast<float>(block.sweep_runs);
    const double average = block.time_total / static_cast<double>(block.runs);
    return std::fprintf(out,
                        "PARTIES: %d.\nThere was %f percentage failures.\nTotal: %f. Avg %fs on "
                        "average.\nCycles: %lld, COV: %f\n\n",
                        block.parties, kFailurePercentage, block.time_total, average,
                        static_cast<long long>(block.cycles_total), static_cast<double>(cov)) >= 0;
}

int report_stdout_failure() {
    const int os_error = errno;
    std::fprintf(stderr, "kexbench: cannot write to standard output: %s\n",
                 std::strerror(os_error));
    return 1;
}

}  // namespace kexbench::bench
