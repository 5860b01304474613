// The reports of fixed folders, in every format, byte for byte against the files kept in
// report/tests/golden: a change to what the report prints shows here, file by file, and is either
// a fault or meant (then regenerate them: KEXBENCH_UPDATE_GOLDEN=1 and run this test).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_readings.hpp"
#include "process_runner.hpp"
#include "readings_folder.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

constexpr const char* kGoldenDir = KEXBENCH_REPORT_GOLDEN_DIR;
const std::vector<unsigned> kCounts{3,  4,  5,  6,  7,  8,  9,  10, 11,
                                    12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr std::size_t kRuns = 100;

// A sweep as kexbench writes it, readings with the reference and the CPU time; its files dated
// inside its context's start and end, so that no time check fires.
void write_folder(const TempDir& dir, const std::string& name, std::uint64_t seed,
                  const testing::ReadingsNoise& noise, bool take_turns) {
    testing::write_readings_folder(
        dir, name, testing::readings_sweep(seed, noise, kCounts, kRuns),
        std::string("kexbench: 0.1.0\ncrypto: libsodium 1.0.18\ncpu: Test CPU 9000\n"
                    "tsc_invariant: yes\ntsc_hz: 2600000000\ntake_turns: ") +
            (take_turns ? "yes" : "no") +
            "\nclock_chain_adds: " + std::to_string(testing::kChainAdds) +
            "\ncanary: test canary\ncanary_ops: 64\nreference_exchanges: 1\n"
            "run_cpu_time: yes\nstarted: 2026-12-20T09:00:00Z\n"
            "finished: 2026-12-20T09:05:00Z\n");
    const std::chrono::sys_seconds at{std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} +
                                      std::chrono::hours{9} + std::chrono::minutes{2}};
    const auto inside = std::chrono::file_clock::from_sys(at);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / name))
        std::filesystem::last_write_time(entry.path(), inside);
}

testing::ReadingsNoise noise(double cost_factor = 1, double contended_slowdown = 0.4) {
    testing::ReadingsNoise n;
    n.reference = true;
    n.cpu_time = true;
    n.contended_share = 0.1;
    n.drift = 0.05;
    n.hidden_counts = {12};
    n.preempted_counts = {10};
    n.preempted_share = 0.05;
    n.cost_factor = cost_factor;
    n.contended_slowdown = contended_slowdown;
    return n;
}

class GoldenOutput : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        write_folder(*dir, "one", 1, noise(), false);
        write_folder(*dir, "other", 2, noise(), false);
        write_folder(*dir, "slower", 3, noise(1.3, 0.8), false);
        for (int i = 1; i <= 3; ++i) {
            write_folder(*dir, "set/" + std::to_string(i), 10 + i, noise(), false);
            write_folder(*dir, "set-b/" + std::to_string(i), 20 + i, noise(1.02), false);
        }
        dir->write("round/runner.txt",
                   "schedule: lockstep\nfirst: A in odd rounds, B in even rounds\n");
        write_folder(*dir, "round/a/1", 7, noise(), true);
        write_folder(*dir, "round/b/1", 7, noise(1.3, 0.8), true);
    }
    static void TearDownTestSuite() { delete dir; }
    static inline TempDir* dir = nullptr;
};

// The report with the fixture's folder in place of the temporary one.
std::string report_of(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{KEXBENCH_REPORT_BINARY};
    for (const std::string& argument : arguments) command.push_back(argument);
    const auto result = run_program(command);
    std::string out = "exit " + std::to_string(result.status) + "\n" + result.out +
                      "--- standard error\n" + result.err;
    return out;
}

std::string relative_to(const std::string& text, const std::string& folder) {
    std::string out = text;
    for (std::size_t at = out.find(folder); at != std::string::npos; at = out.find(folder, at))
        out.replace(at, folder.size(), "FIXTURE");
    return out;
}

TEST_F(GoldenOutput, EveryFormatOfEveryKindOfReportIsAsKept) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases{
        {"sweep", {"one"}, {}},
        {"sweep-ticks", {"one"}, {"--unit", "cycles"}},
        {"sweep-time-details", {"one"}, {"--unit", "time", "--details"}},
        {"set", {"set"}, {}},
        {"compare", {"one", "other"}, {}},
        {"compare-code", {"one", "slower"}, {}},
        {"compare-sets", {"set", "set-b"}, {}},
        {"lockstep", {"round/a", "round/b"}, {}},
        {"lockstep-ticks", {"round/a", "round/b"}, {"--unit", "cycles"}},
    };
    const bool update = std::getenv("KEXBENCH_UPDATE_GOLDEN") != nullptr;
    const std::string root = dir->path().string();
    for (const Case& c : cases)
        for (const char* format : {"text", "markdown", "csv", "json"}) {
            std::vector<std::string> arguments{"--format", format};
            for (const std::string& folder : c.folders) arguments.push_back(root + "/" + folder);
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            const std::string got = relative_to(report_of(arguments), root);
            const std::filesystem::path kept =
                std::filesystem::path(kGoldenDir) / (std::string(c.name) + "." + format);
            if (update) {
                std::ofstream(kept, std::ios::binary) << got;
                continue;
            }
            const std::string expected = testing::slurp(kept);
            EXPECT_TRUE(got == expected) << kept << " differs; the report now prints:\n"
                                         << got.substr(0, 4000);
        }
}

}  // namespace
}  // namespace kexbench::report
