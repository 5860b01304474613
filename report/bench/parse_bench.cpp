// Speed of kexbench-report's input side: parsing result files (values per second) and loading
// plus summarising a whole 18-file sweep folder, as the tool does on every run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "result_dir.hpp"
#include "result_parser.hpp"
#include "sweep_report.hpp"

namespace {

using namespace kexbench::report;

// Cycle counts as a 3..20 party sweep produces them: six to nine digits.
std::string result_text(std::int64_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::uint64_t> cycles(500'000, 150'000'000);
    std::string text;
    for (std::int64_t i = 0; i < count; ++i) text += std::to_string(cycles(random)) + ',';
    return text;
}

void BM_ParseResultValues(benchmark::State& state) {
    const std::string text = result_text(state.range(0), 1);
    for (auto _ : state) {
        auto values = parse_result_values(text);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseResultValues)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

class SweepFolder {
  public:
    SweepFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kexbench-report-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        for (unsigned n = 3; n <= 20; ++n)
            std::ofstream(path_ / (std::to_string(n) + ".txt")) << result_text(1000, n);
    }
    ~SweepFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void BM_LoadAndSummariseSweep(benchmark::State& state) {
    const SweepFolder folder;
    for (auto _ : state) {
        const SweepReport report = summarize_sweep(load_sweep(folder.path()));
        benchmark::DoNotOptimize(report.counts.data());
    }
    state.SetItemsProcessed(state.iterations() * 18 * 1000);
}
BENCHMARK(BM_LoadAndSummariseSweep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
