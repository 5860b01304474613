// The standard-output lines, the per-count cycle file and readings file, byte for byte, and their
// failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "cycle_file.hpp"
#include "party.hpp"
#include "readings_writer.hpp"
#include "summary_output.hpp"
#include "temp_dir.hpp"

using namespace kexbench::bench;

namespace {

std::string printed(bool (*print)(std::FILE*, const SummaryBlock&), const SummaryBlock& block) {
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

// A shorter sweep, 20 runs of each of 2 counts: Avg over its 20 runs, COV over its 40.
TEST(SummaryBlock, AShorterSweepAveragesOverItsRunsAndCovOverAllItsRuns) {
    EXPECT_EQ(printed(print_summary_block, {3, 1.5, 16777217, 20, 40}),
              "PARTIES: 3.\nThere was 0.000000 percentage failures.\n"
              "Total: 1.500000. Avg 0.075000s on average.\nCycles: 16777217, COV: "
              "419430.406250\n\n");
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
    TempDir dir;
    std::array<std::uint64_t, RUNS> results{};
};

TEST_F(CycleFile, ReplacesAnExistingLongerFile) {
    const std::string old_content(50000, '9');
    std::ofstream(dir.path / "12.txt") << old_content;
    CycleFileResult result{};
    in_directory(dir.path, [&] { result = write_cycle_file(12, results.data()); });
    ASSERT_TRUE(result.ok);
    EXPECT_STREQ(result.name, "12.txt");
    EXPECT_EQ(read_file(dir.path / "12.txt"), expected_content());
}

TEST_F(CycleFile, LeavesOnlyTheResultFileWithTheUsualPermissions) {
    const mode_t previous_mask = umask(022);
    CycleFileResult result{};
    in_directory(dir.path, [&] { result = write_cycle_file(3, results.data()); });
    umask(previous_mask);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(file_names(dir.path), std::set<std::string>{"3.txt"});
    struct stat info {};
    ASSERT_EQ(stat((dir.path / "3.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// A stream over the temporary file's descriptor that fails at one chosen step, as a full disk or
// a network file system can: after a byte budget for writes, or only at the close.
struct PlantedFailure {
    std::size_t write_budget;
    bool fail_close;
    int os_error;
};
PlantedFailure planted{};

std::FILE* open_failing_stream(int fd) {
    cookie_io_functions_t functions{};
    functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        if (size > planted.write_budget) {
            errno = planted.os_error;
            return -1;
        }
        planted.write_budget -= size;
        return write(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)), data, size);
    };
    functions.close = [](void* cookie) {
        close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)));
        if (!planted.fail_close) return 0;
        errno = planted.os_error;
        return -1;
    };
    return fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
}

TEST_F(CycleFile, AFailedWriteOrCloseKeepsTheEarlierFileAndLeavesNothingElse) {
    const struct {
        const char* name;
        PlantedFailure failure;
    } cases[] = {
        {"first_write", {0, false, ENOSPC}},
        // The stream buffers 8 KiB: the first block is stored, the rest fails at the flush.
        {"the_final_flush", {8192, false, ENOSPC}},
        // Every write succeeds: only checking the close notices that the data is not stored.
        {"only_the_close", {SIZE_MAX, true, EIO}},
    };
    const std::string earlier = "17,18,19,";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir.path / "5.txt") << earlier;
        planted = c.failure;
        CycleFileResult result{};
        in_directory(dir.path,
                     [&] { result = write_cycle_file(5, results.data(), open_failing_stream); });
        EXPECT_FALSE(result.ok);
        EXPECT_STREQ(result.name, "5.txt");
        EXPECT_STREQ(result.failed_step, "write");
        EXPECT_EQ(result.os_error, c.failure.os_error) << std::strerror(result.os_error);
        EXPECT_EQ(read_file(dir.path / "5.txt"), earlier);
        EXPECT_EQ(file_names(dir.path), std::set<std::string>{"5.txt"});
    }
    // The same stream without a planted failure stores the file, so the cases above fail for
    // the planted reason only.
    planted = {SIZE_MAX, false, 0};
    CycleFileResult result{};
    in_directory(dir.path,
                 [&] { result = write_cycle_file(5, results.data(), open_failing_stream); });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(read_file(dir.path / "5.txt"), expected_content());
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
    CycleFileResult result{};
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

// Line i holds run i's chain, canary and reference ticks and the CPU times of the run and the
// reference; a zero canary (none on this CPU) is written too.
TEST(ReadingsWriter, HoldsOneLinePerRunInRunOrderAndReplacesAnEarlierFile) {
    std::array<kexbench::formats::RunReading, RUNS> readings{};
    for (int i = 0; i < RUNS; ++i) {
        const auto run = static_cast<std::uint64_t>(i);
        readings[i] = {50000u + run, i % 7 == 0 ? 0u : 9000u + run, 12000u + 2 * run, 300u + run,
                       i % 5 == 0 ? 0u : 20u + run};
    }
    readings[RUNS - 1] = {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX};
    std::string expected =
        "50000 0 12000 300 0\n50001 9001 12002 301 21\n50002 9002 12004 302 22\n";
    for (int i = 3; i < RUNS - 1; ++i) {
        expected += std::to_string(50000 + i) + " " +
                    (i % 7 == 0 ? "0" : std::to_string(9000 + i)) + " " +
                    std::to_string(12000 + 2 * i) + " " + std::to_string(300 + i) + " " +
                    (i % 5 == 0 ? "0" : std::to_string(20 + i)) + "\n";
    }
    expected +=
        "18446744073709551615 18446744073709551615 18446744073709551615 "
        "18446744073709551615 18446744073709551615\n";
    EXPECT_EQ(kexbench::formats::format_readings_line({51234, 9470, 12830, 5120, 31}),
              "51234 9470 12830 5120 31\n");
    // The older forms, as the report still reads them; a reference CPU time needs the run's.
    EXPECT_EQ(kexbench::formats::format_readings_line({51234, 9470, 12830, 5120}),
              "51234 9470 12830 5120\n");
    EXPECT_EQ(kexbench::formats::format_readings_line({51234, 9470, 12830}), "51234 9470 12830\n");

    TempDir dir;
    std::ofstream(dir.path / "17.readings.txt") << std::string(100000, '1');
    ReadingsFileResult result{};
    in_directory(dir.path, [&] { result = write_readings_file(17, readings.data()); });
    ASSERT_TRUE(result.ok);
    EXPECT_STREQ(result.name, "17.readings.txt");
    EXPECT_EQ(read_file(dir.path / "17.readings.txt"), expected);
    EXPECT_EQ(file_names(dir.path), std::set<std::string>{"17.readings.txt"});
}

TEST(ReadingsWriter, AFailureKeepsTheEarlierFileAndNamesTheStepAndTheReason) {
    const std::array<kexbench::formats::RunReading, RUNS> readings{};
    TempDir dir;
    const std::string earlier = "1 2 3\n";
    std::ofstream(dir.path / "5.readings.txt") << earlier;
    planted = {0, false, ENOSPC};
    ReadingsFileResult result{};
    in_directory(dir.path,
                 [&] { result = write_readings_file(5, readings.data(), open_failing_stream); });
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.failed_step, "write");
    EXPECT_EQ(result.os_error, ENOSPC);
    EXPECT_EQ(read_file(dir.path / "5.readings.txt"), earlier);
    EXPECT_EQ(file_names(dir.path), std::set<std::string>{"5.readings.txt"});

    std::filesystem::create_directory(dir.path / "20.readings.txt");
    in_directory(dir.path, [&] { result = write_readings_file(20, readings.data()); });
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.name, "20.readings.txt");
    EXPECT_STREQ(result.failed_step, "create");
    EXPECT_EQ(result.os_error, EISDIR);
}

}  // namespace
