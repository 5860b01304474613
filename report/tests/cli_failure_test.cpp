// The real kexbench-report binary against hostile inputs and outputs: result files too large to
// load, help and version text that cannot be written, and a chart path that is one of the inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/result_file.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

// A file of `size` bytes that takes no space on disk (it reads as NUL bytes).
std::filesystem::path sparse_file(const TempDir& dir, const std::string& name, std::uint64_t size) {
    const auto path = dir.write(name, "");
    std::filesystem::resize_file(path, size);
    return path;
}

TEST(LargeInput, AFileBeyondTheBoundIsRefusedWithItsNameAndSize) {
    const TempDir dir;
    const struct {
        const char* folder;
        std::uint64_t size;
        std::string message;
    } cases[] = {
        {"huge", 100ull << 30, "huge/3.txt: cannot load: 107374182400 bytes, more than the"},
        {"just_over", kMaxLoadedFileBytes + 1, "just_over/3.txt: cannot load: 67108865 bytes"},
        // At the bound the file is loaded, and then refused for what it holds.
        {"at_bound", kMaxLoadedFileBytes, "at_bound/3.txt: at byte offset 0: expected a decimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        sparse_file(dir, std::string(c.folder) + "/3.txt", c.size);
        const auto result = run_program({KEXBENCH_REPORT_BINARY, (dir.path() / c.folder).string()});
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(LargeInput, AFileThatDoesNotFitInTheMemoryLeftIsRefusedWithItsName) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
#endif
    const TempDir dir;
    // Under the size bound, but larger than the whole address space the limit leaves.
    sparse_file(dir, "sweep/3.txt", 60ull << 20);
    const std::string folder = (dir.path() / "sweep").string();
    const auto result = run_program(
        {"/bin/sh", "-c", "ulimit -v 49152 && exec \"$0\" \"$1\"", KEXBENCH_REPORT_BINARY, folder});
    EXPECT_EQ(result.status, 1) << "must end with a message, not abort: " << result.err;
    EXPECT_NE(result.err.find("sweep/3.txt: cannot load: out of memory"), std::string::npos)
        << result.err;
}

TEST(UnwritableStandardOutput, HelpAndVersionFailWithTheReason) {
    const struct {
        const char* name;
        const char* redirection;  // applied by the shell to the program's stdout
        const char* reason;
    } outputs[] = {{"full_device", ">/dev/full", "No space left on device"},
                   {"closed", ">&-", "Bad file descriptor"}};
    for (const char* argument : {"--help", "--version"}) {
        for (const auto& output : outputs) {
            SCOPED_TRACE(std::string(argument) + " " + output.name);
            const auto result = run_program(
                {"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" ") + output.redirection,
                 KEXBENCH_REPORT_BINARY, argument});
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_NE(result.err.find(std::string("kexbench-report: cannot write to standard "
                                                  "output: ") +
                                      output.reason),
                      std::string::npos)
                << result.err;
        }
    }
}

TEST(ChartPath, OneOfTheFilesBeingReadIsRefusedAndLeftAlone) {
    const TempDir dir;
    const auto a = dir.write("a/3.txt", "5,6,7,");
    const auto b = dir.write("b/4.txt", "8,9,");
    const auto in_set = dir.write("set/1/5.txt", "1,2,");
    const auto context = dir.write("a/context.txt", "cpu: Test CPU\n");
    std::filesystem::create_hard_link(context, dir.path() / "context-link.svg");
    std::filesystem::create_hard_link(a, dir.path() / "hard-link.svg");
    std::filesystem::create_symlink(dir.path() / "a", dir.path() / "link-to-a");
    const std::string path_a = (dir.path() / "a").string();
    const std::string path_b = (dir.path() / "b").string();
    const struct {
        const char* name;
        std::vector<std::string> folders;
        std::string chart;
    } cases[] = {
        {"the_file_itself", {path_a}, a.string()},
        {"through_dot_dot", {path_a}, (dir.path() / "b/../a/3.txt").string()},
        {"through_a_linked_folder", {path_a}, (dir.path() / "link-to-a/3.txt").string()},
        {"a_hard_link", {path_a}, (dir.path() / "hard-link.svg").string()},
        {"a_file_of_the_second_folder", {path_a, path_b}, b.string()},
        // Not there yet, but a later report of this folder would read the chart as results.
        {"a_result_name_not_yet_taken", {path_a}, (dir.path() / "a/12.txt").string()},
        {"a_file_of_a_sweep_in_a_set", {(dir.path() / "set").string()}, in_set.string()},
        // The next report of the folder would fail on the chart, or lose what the run said.
        {"the_sweeps_context", {path_a}, context.string()},
        {"a_hard_link_to_the_context", {path_a}, (dir.path() / "context-link.svg").string()},
        {"the_summary_not_yet_written", {path_a}, (dir.path() / "a/summary.txt").string()},
        {"the_context_of_a_sweep_in_a_set",
         {(dir.path() / "set").string()},
         (dir.path() / "set/1/context.txt").string()},
        {"stderr_of_a_sweep_in_a_set",
         {(dir.path() / "set").string()},
         (dir.path() / "set/1/stderr.txt").string()},
        {"a_readings_file_not_yet_written", {path_a}, (dir.path() / "a/3.readings.txt").string()},
        {"the_runners_file_beside_a_set",
         {(dir.path() / "set").string()},
         (dir.path() / "runner.txt").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY};
        arguments.insert(arguments.end(), c.folders.begin(), c.folders.end());
        arguments.insert(arguments.end(), {"--svg", c.chart});
        const auto result = run_program(arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("--svg " + c.chart), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(testing::slurp(a), "5,6,7,");
        EXPECT_EQ(testing::slurp(b), "8,9,");
        EXPECT_EQ(testing::slurp(in_set), "1,2,");
        EXPECT_EQ(testing::slurp(context), "cpu: Test CPU\n");
        for (const char* never :
             {"a/12.txt", "a/summary.txt", "set/1/context.txt", "set/1/stderr.txt", "runner.txt"})
            EXPECT_FALSE(std::filesystem::exists(dir.path() / never)) << never;
    }
    // A chart beside the results, under any other name, is fine.
    const auto result = run_program(
        {KEXBENCH_REPORT_BINARY, path_a, "--svg", (dir.path() / "a/chart.svg").string()});
    EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
}  // namespace kexbench::report
