#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "parse_check.hpp"
#include "process_runner.hpp"

namespace kexbench::report {
namespace {

// Replays the fuzzer's seed corpus and the inputs it once failed on, so that a normal test run
// catches a parser change that breaks any of them again.
void replay(const std::filesystem::path& folder) {
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string input = testing::slurp(entry.path());
        EXPECT_EQ(check_parse(input), std::nullopt) << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << "no inputs in " << folder;
}

TEST(FuzzInputs, RegressionsStayFixed) { replay(KEXBENCH_REPORT_FUZZ_DIR "/regressions"); }

TEST(FuzzInputs, SeedCorpusPasses) { replay(KEXBENCH_REPORT_FUZZ_DIR "/corpus"); }

}  // namespace
}  // namespace kexbench::report
