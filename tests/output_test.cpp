// The standard-output lines and the per-count cycle file, byte for byte, and their failures.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cycle_file.hpp"
#include "party.hpp"
#include "summary_output.hpp"
#include "temp_dir.hpp"

namespace {

std::string printed(bool (*print)(std::FILE*, const summary_block&), const summary_block& block) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    EXPECT_TRUE(print(out, block));
    std::fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST(SummaryBlock, PrintsTheFixedFormatWithSinglePrecisionCov) {
    // 16777217 is not a float: COV shows 932.067566 where double arithmetic would give 932.067611.
    EXPECT_EQ(printed(print_summary_block, {3, 1.5, 16777217}),
              "PARTIES: 3.\nThere was 0.000000 percentage failures.\n"
              "Total: 1.500000. Avg 0.001500s on average.\nCycles: 16777217, COV: 932.067566\n\n");
    EXPECT_EQ(printed(print_summary_block, {20, 0.0, 123456789012}),
              "PARTIES: 20.\nThere was 0.000000 percentage failures.\n"
              "Total: 0.000000. Avg 0.000000s on average.\nCycles: 123456789012, COV: "
              "6858710.500000\n\n");
}

TEST(SummaryBlock, ReportsAFailedWrite) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    errno = 0;
    EXPECT_FALSE(print_summary_block(full, {3, 1.0, 1}));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(print_wrote_line(full, "3.txt"));
    std::fclose(full);
}

class CycleFile : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < RUNS; ++i) results[i] = static_cast<std::uint64_t>(i) * 1000003u;
        results[1] = 0;
        results[RUNS - 1] = UINT64_MAX;
    }
    std::string expected_content() const {
        std::string content;
        for (const std::uint64_t value : results) content += std::to_string(value) + ",";
        return content;
    }
    temp_dir dir;
    std::array<std::uint64_t, RUNS> results{};
};

TEST_F(CycleFile, ReplacesAnExistingLongerFile) {
    const std::string old_content(50000, '9');
    std::ofstream(dir.path / "12.txt") << old_content;
    cycle_file_result result{};
    in_directory(dir.path, [&] { result = write_cycle_file(12, results.data()); });
    ASSERT_TRUE(result.ok);
    EXPECT_STREQ(result.name, "12.txt");
    EXPECT_EQ(read_file(dir.path / "12.txt"), expected_content());
}

struct FailureCase {
    const char* name;
    void (*prepare)(const std::filesystem::path& file);
    const char* failed_step;
    int os_error;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class CycleFileFailure : public CycleFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CycleFileFailure, NamesTheStepAndTheReason) {
    GetParam().prepare(dir.path / "3.txt");
    cycle_file_result result{};
    in_directory(dir.path, [&] { result = write_cycle_file(3, results.data()); });
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.name, "3.txt");
    EXPECT_STREQ(result.failed_step, GetParam().failed_step);
    EXPECT_EQ(result.os_error, GetParam().os_error) << std::strerror(result.os_error);
}

INSTANTIATE_TEST_SUITE_P(Cases, CycleFileFailure,
                         ::testing::Values(FailureCase{"name_taken_by_directory",
                                                       [](const std::filesystem::path& file) {
                                                           std::filesystem::create_directory(file);
                                                       },
                                                       "create", EISDIR},
                                           // The data only reaches the device when the stream is
                                           // flushed, so this is caught by checking the close.
                                           FailureCase{"disk_full",
                                                       [](const std::filesystem::path& file) {
                                                           std::filesystem::create_symlink(
                                                               "/dev/full", file);
                                                       },
                                                       "write", ENOSPC}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
