/*
 * Runs the built report binary as a child process and judges it by what a shell user sees: exit
 * status, standard output and standard error. The fixture fills a temporary folder before each
 * test, path() turns a fixture name into a full path, and run() puts the binary in front of the
 * arguments and hands them to run_program. One table drives the plain cases, with status 0 for
 * success, 1 for input or output that fails and 2 for a refused command line. The remaining tests
 * look closer at the JSON, the chart file and a report that cannot be written.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "output/format_list.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

// Consecutive integers, each followed by a comma, the last one too: values(1000, 5) gives
// "1000,1001,1002,1003,1004,". The closing comma matters, as a file that ends without it is
// refused as truncated.
std::string values(std::uint64_t from, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(from + static_cast<std::uint64_t>(i)) + ',';
    return text;
}

// Two small sweeps, a folder without results and one with a truncated file.
class CommandLine : public ::testing::Test {
  protected:
    // Side b costs 1.1 times side a at each count, for example 9900 against 9000 cycles at N = 3,
    // which is the ratio the JSON test expects back.
    void SetUp() override {
        for (unsigned n = 3; n <= 5; ++n) {
            dir_.write("a/" + std::to_string(n) + ".txt", values(1000 * n * n, 30));
            dir_.write("b/" + std::to_string(n) + ".txt", values(1100 * n * n, 30));
        }
        dir_.write("empty/readme.md", "no results here");
        dir_.write("bad/3.txt", values(1000, 5));
        // Twelve bytes that stop after a number without its comma, so the reader reaches the end
        // at offset 12, the offset the truncated_file cases look for. 3.txt beside it is whole, so
        // the message must name 4.txt.
        dir_.write("bad/4.txt", "1000,1001,10");
    }

    // Takes the arguments by value because it inserts the binary's path in front of them.
    testing::ProgramResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KEXBENCH_REPORT_BINARY);
        return run_program(arguments);
    }

    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

    TempDir dir_;
};

// "text,csv,...": the list --format checks against, as CLI11 names it in a refusal.
std::string format_names() {
    std::string names;
    for (const FormatEntry& entry : output_formats()) {
        // A comma goes between names but not before the first, so the text fits between the braces
        // of the expected message.
        if (!names.empty()) names += ',';
        names += entry.name;
    }
    return names;
}

// One run of the binary and what must come of it; the status also decides which stream is searched
// for the message.
struct Case {
    const char* name;
    std::vector<std::string> arguments;  // "@x" stands for the fixture folder x
    int status;
    std::string message;  // part of stderr (for failures) or stdout (for success)
};

TEST_F(CommandLine, ExitStatusAndMessageForEachKindOfRun) {
    const std::vector<Case> cases{
        {"summary", {"@a"}, 0, "Cost model"},
        {"comparison", {"@a", "@b"}, 0, "geomean"},
        {"version", {"--version"}, 0, "kexbench-report " KEXBENCH_REPORT_VERSION},
        {"help", {"--help"}, 0, "--format"},
        // Every kind of warning --strict stops on, and the note it lets pass.
        {"help_on_strict",
         {"--help"},
         0,
         "an interrupted or mixed sweep, missing or cut-short counts, sweeps from unlike hosts, "
         "sweeps of a set that ran at the same time, the same sweep on both sides, an "
         "inconsistent or empty context.txt, lockstep sides whose sweeps do not record taking "
         "turns; a folder without context.txt is only a note and passes"},
        // Every refusal of the command line names the program and what it takes.
        {"no_folder", {}, 2, "kexbench-report: DIR is required\nRun with --help"},
        {"three_folders",
         {"@a", "@b", "@a"},
         2,
         "kexbench-report: The following argument was not expected: "},
        {"unknown_format",
         {"@a", "--format", "xml"},
         2,
         "kexbench-report: --format: xml not in {" + format_names() + "}"},
        {"unknown_unit",
         {"@a", "--unit", "furlongs"},
         2,
         "kexbench-report: --unit: furlongs not in {"},
        {"unknown_option",
         {"@a", "--bogus"},
         2,
         "kexbench-report: The following argument was not expected: --bogus"},
        {"missing_folder", {"@missing"}, 1, "missing: cannot open folder: No such file"},
        {"folder_without_results", {"@empty"}, 1, "no result files"},
        {"truncated_file", {"@bad"}, 1, "bad/4.txt: at byte offset 12: expected ','"},
        {"truncated_file_in_b", {"@a", "@bad"}, 1, "bad/4.txt: at byte offset 12"},
        {"chart_on_a_full_device",
         {"@a", "--svg", "/dev/full"},
         1,
         "/dev/full: cannot write: No space left on device"},
        {"unwritable_chart",
         {"@a", "--svg", "@missing/chart.svg"},
         1,
         "missing/chart.svg: cannot write: No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        // "@a" becomes the full path of folder a, and "@missing/chart.svg" a path in a folder that
        // SetUp never makes, so that chart cannot be opened. Other arguments pass unchanged.
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument.starts_with('@') ? path(argument.substr(1)) : argument);
        const auto result = run(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        const std::string& stream = c.status == 0 ? result.out : result.err;
        EXPECT_NE(stream.find(c.message), std::string::npos) << stream;
        // A failed run must leave standard output empty, so that a script reading it never takes
        // half a report for a whole one.
        if (c.status != 0) {
            EXPECT_TRUE(result.out.empty()) << "a failed run printed a report: " << result.out;
        }
    }
}

TEST_F(CommandLine, JsonFromTheBinaryParses) {
    const auto summary = run({path("a"), "--format", "json"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    // One entry for each of the party counts 3, 4 and 5.
    EXPECT_EQ(nlohmann::json::parse(summary.out)["counts"].size(), 3u);

    const auto comparison = run({path("a"), path("b"), "--format=json"});
    ASSERT_EQ(comparison.status, 0) << comparison.err;
    const auto json = nlohmann::json::parse(comparison.out);
    // The run index added on both sides pulls the ratio slightly below 1.1: the last runs at N = 3
    // give 9929 / 9029 = 1.0997, still within the tolerance.
    EXPECT_NEAR(json["geomean_ratio"].get<double>(), 1.1, 0.001);
    // One sweep per side: single counts are not judged.
    for (const auto& row : json["comparison"]) EXPECT_FALSE(row["significant"].get<bool>());
}

TEST_F(CommandLine, WritesTheChartFile) {
    const std::string chart = path("chart.svg");
    const auto result = run({path("a"), path("b"), "--svg", chart, "--format", "csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The closing tag shows that the chart was written to its end.
    EXPECT_NE(testing::slurp(chart).find("</svg>"), std::string::npos);
    // rfind with position 0 matches only at the very start, so the CSV header must be the first
    // thing printed even when a chart is asked for.
    EXPECT_EQ(result.out.rfind("parties,estimate_a,", 0), 0u) << result.out;
}

TEST_F(CommandLine, FailsWhenTheReportCannotBeWritten) {
    // Calls run_program directly, since run() has no way to pass on the second argument. Writes to
    // /dev/full fail for want of space.
    const auto result = run_program({KEXBENCH_REPORT_BINARY, path("a")}, "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write the report"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace kexbench::report
