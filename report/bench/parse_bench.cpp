// Speed of kexbench-report: parsing result files (values per second), loading plus summarising
// a whole 18-file sweep folder, and the whole comparison of two sets of five sweeps, intervals
// and the rendered report included, as the tool does on every run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "analysis/comparison.hpp"
#include "analysis/sweep_report.hpp"
#include "input/result_dir.hpp"
#include "input/result_parser.hpp"
#include "input/sweep_set.hpp"
#include "output/report_output.hpp"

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

// A 3..20 sweep folder of 1000 runs per count, or with `sweeps` > 0 a set of that many.
class SweepFolder {
  public:
    explicit SweepFolder(unsigned sweeps = 0) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kexbench-report-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        if (sweeps == 0) {
            write_sweep(path_, 0);
            return;
        }
        for (unsigned i = 1; i <= sweeps; ++i) {
            const std::filesystem::path sweep = path_ / std::to_string(i);
            std::filesystem::create_directory(sweep);
            write_sweep(sweep, 100 * i);
        }
    }
    ~SweepFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    static void write_sweep(const std::filesystem::path& folder, std::uint64_t seed) {
        for (unsigned n = 3; n <= 20; ++n)
            std::ofstream(folder / (std::to_string(n) + ".txt")) << result_text(1000, seed + n);
    }

    std::filesystem::path path_;
};

void BM_LoadAndSummariseSweep(benchmark::State& state) {
    const SweepFolder folder;
    for (auto _ : state) {
        const SweepReport report = summarise_sweep(load_sweep(folder.path()));
        benchmark::DoNotOptimize(report.counts.data());
    }
    state.SetItemsProcessed(state.iterations() * 18 * 1000);
}
BENCHMARK(BM_LoadAndSummariseSweep)->Unit(benchmark::kMillisecond);

// Two sets of five sweeps (180 000 runs): loading, per-count and geomean intervals, steadiness,
// both sides' models with their intervals, and the text report.
void BM_CompareTwoSetsOfFiveSweeps(benchmark::State& state) {
    const SweepFolder a(5), b(5);
    for (auto _ : state) {
        const SweepComparison comparison =
            compare_sides(load_sweep_set(a.path()), load_sweep_set(b.path()));
        const std::string text = render_comparison_report(comparison, "a", "b", OutputFormat::text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * 5 * 18 * 1000);
}
BENCHMARK(BM_CompareTwoSetsOfFiveSweeps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
