// The binary on lockstep folders as scripts/compare.sh lays them out: the paired comparison in
// its formats, and the exit statuses of --fail-if-slower.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lockstep_fixture.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;
using testing::write_lockstep_folder;

class LockstepCommandLine : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        write_lockstep_folder(*dir_, "slower", 1, 1.02);
        write_lockstep_folder(*dir_, "faster", 1, 0.97);
        write_lockstep_folder(*dir_, "same", 1, 1.0);
        write_lockstep_folder(*dir_, "untold", 1, 1.02, "lockstep", "no");
    }
    static void TearDownTestSuite() { delete dir_; }

    static testing::ProgramResult run(const std::string& out, std::vector<std::string> options) {
        std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY, path(out + "/a"),
                                           path(out + "/b")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run_program(arguments);
    }
    static std::string path(const std::string& name) { return (dir_->path() / name).string(); }

    static TempDir* dir_;
};
TempDir* LockstepCommandLine::dir_ = nullptr;

TEST_F(LockstepCommandLine, TheGateExitsThreeOnlyWhenBIsProvenSlowerThanAllowed) {
    const std::string kRefused =
        "kexbench-report: --fail-if-slower: expected a percentage of 0 or more (such as 1 or 0.5), "
        "found ";
    struct Case {
        const char* out;
        std::vector<std::string> options;
        int status;
        std::string message;  // part of standard error
    };
    const std::vector<Case> cases{
        {"slower", {"--fail-if-slower", "1"}, 3, "slower: B is slower than A by more than +1.00%"},
        {"slower", {"--fail-if-slower", "5"}, 0, "within: B is not slower than A by more than +5"},
        {"faster", {"--fail-if-slower", "0"}, 0, "below: B is faster than A"},
        {"same", {"--fail-if-slower", "0.5"}, 0, "within:"},
        // A value that would switch the gate off, or that is not a percentage, is refused with
        // a range a user can read, naming the program.
        {"slower", {"--fail-if-slower", "-1"}, 2, kRefused + "'-1'"},
        {"slower", {"--fail-if-slower", "x"}, 2, kRefused + "'x'"},
        {"slower", {"--fail-if-slower", "nan"}, 2, kRefused + "'nan'"},
        {"slower", {"--fail-if-slower", "inf"}, 2, kRefused + "'inf'"},
        {"slower", {"--fail-if-slower", "-inf"}, 2, kRefused + "'-inf'"},
        {"slower", {"--fail-if-slower", "1e999"}, 2, kRefused + "'1e999'"},
        {"slower", {"--fail-if-slower", "1%"}, 2, kRefused + "'1%'"},
        {"slower", {"--fail-if-slower", ""}, 2, kRefused + "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.out) + " " + c.options.back());
        const auto result = run(c.out, c.options);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.status != 2) {
            EXPECT_NE(result.out.find("geomean"), std::string::npos);
        } else {
            EXPECT_EQ(result.err.find("1797"), std::string::npos) << result.err;
            EXPECT_TRUE(result.out.empty());
        }
    }
    const auto one_side =
        run_program({KEXBENCH_REPORT_BINARY, path("slower/a"), "--fail-if-slower", "1"});
    EXPECT_EQ(one_side.status, 2);
    EXPECT_NE(one_side.err.find("--fail-if-slower needs two sides"), std::string::npos)
        << one_side.err;
    EXPECT_TRUE(one_side.out.empty());
}

TEST_F(LockstepCommandLine, JsonSaysHowTheSidesWereRunAndJudged) {
    const auto paired = run("slower", {"--format", "json"});
    ASSERT_EQ(paired.status, 0) << paired.err;
    const auto json = nlohmann::json::parse(paired.out);
    EXPECT_EQ(json["schema"], 3);
    EXPECT_EQ(json["schedule"], "lockstep");
    EXPECT_EQ(json["paired"], true);
    for (const auto& row : json["comparison"]) {
        ASSERT_FALSE(row["change_ci_percent"].is_null());  // one round judges every count
        EXPECT_TRUE(row["significant"].get<bool>()) << row;
    }
    EXPECT_NEAR(json["derivation_ratio"].get<double>(), 1.02, 0.005);
    EXPECT_EQ(json["derivation_ratio_ci"].size(), 2u);
    EXPECT_FALSE(json["key_generation_ratio"].is_null());

    const auto untold = run("untold", {"--format", "json"});
    ASSERT_EQ(untold.status, 0) << untold.err;
    const auto unpaired = nlohmann::json::parse(untold.out);
    EXPECT_EQ(unpaired["schedule"], "lockstep");
    EXPECT_EQ(unpaired["paired"], false);
    bool warned = false;
    for (const auto& warning : unpaired["warnings"])
        warned = warned || warning["kind"] == "not_paired";
    EXPECT_TRUE(warned) << unpaired["warnings"];
    EXPECT_NE(untold.err.find("does not say take_turns: yes"), std::string::npos) << untold.err;
}

// A runner.txt that is wrong or contradicts the contexts is a warning naming the file and the
// value, and --strict stops on it; the sides are still reported.
TEST_F(LockstepCommandLine, AWrongRunnerRecordIsAWarningThatStrictStopsOn) {
    const std::string first = "first: A in odd rounds, B in even rounds\n";
    const struct {
        const char* name;
        std::string runner;
        std::string message;
    } cases[] = {
        {"banana", "plan\nschedule: banana\n",
         "runner.txt: line 2: schedule 'banana' is none of lockstep, duet, alternating, single"},
        {"duet_over_turns", "plan\nschedule: duet\n", "runner.txt says schedule: duet, but "},
        {"no_first", "plan\nschedule: lockstep\n",
         "runner.txt: schedule: lockstep without a first: line"},
        {"bad_first", "plan\nschedule: lockstep\nfirst: B, mostly\n",
         "runner.txt: line 3: first: 'B, mostly' is not"},
        {"two_schedules", "plan\nschedule: lockstep\nschedule: duet\n" + first,
         "runner.txt: line 3: a second schedule: line ('duet'); the one on line 2 ('lockstep') "
         "counts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = std::string("runner_") + c.name;
        write_lockstep_folder(*dir_, out, 1, 1.02);
        dir_->write(out + "/runner.txt", c.runner);
        const auto plain = run(out, {});
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_NE(plain.err.find(c.message), std::string::npos) << plain.err;
        EXPECT_NE(plain.out.find("% more in B"), std::string::npos) << plain.out;  // reported
        const auto json = nlohmann::json::parse(run(out, {"--format", "json"}).out);
        bool warned = false;
        for (const auto& warning : json["warnings"])
            warned = warned || warning["kind"] == "runner_record";
        EXPECT_TRUE(warned) << json["warnings"];
        // The fixture's sweeps have other warnings too; this one must be among the errors.
        const auto strict = run(out, {"--strict"});
        EXPECT_NE(strict.status, 0) << strict.err;
        const std::size_t at = strict.err.find(c.message);
        ASSERT_NE(at, std::string::npos) << strict.err;
        const std::size_t line_start = strict.err.rfind('\n', at) + 1;
        EXPECT_EQ(strict.err.compare(line_start, 24, "kexbench-report: error: "), 0) << strict.err;
    }
    // compare.sh's own record, edited on Windows: nothing to warn about.
    write_lockstep_folder(*dir_, "runner_crlf", 1, 1.02);
    dir_->write("runner_crlf/runner.txt",
                "plan\r\nschedule: lockstep\r\nfirst: A in odd rounds, "
                "B in even rounds\r\n");
    const auto crlf = run("runner_crlf", {"--format", "json"});
    ASSERT_EQ(crlf.status, 0) << crlf.err;
    const auto crlf_json = nlohmann::json::parse(crlf.out);
    EXPECT_EQ(crlf_json["paired"], true);
    EXPECT_EQ(crlf_json["schedule"], "lockstep");
    for (const auto& warning : crlf_json["warnings"]) EXPECT_NE(warning["kind"], "runner_record");
}

TEST_F(LockstepCommandLine, TextSaysWhatThePairsShowWithinOneHundredColumns) {
    for (const char* format : {"text", "markdown"}) {
        SCOPED_TRACE(format);
        const auto result = run("slower", {"--format", format});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("one derivation (b) costs 2."), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("% more in B (95% interval +"), std::string::npos);
        EXPECT_NE(result.out.find("averaged over 1 round"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("not judged"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("compare with scripts/compare.sh"), std::string::npos);
        if (std::string(format) == "markdown") continue;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
    }
}

// Every count of one round is judged: the change panel draws each count's interval, and no
// count is left hollow (not judged).
TEST_F(LockstepCommandLine, TheChartShowsEachCountsIntervalFromThePairs) {
    const std::string chart = path("slower.svg");
    const auto result = run("slower", {"--svg", chart});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string svg = testing::slurp(chart);
    const std::size_t panel = svg.find("class=\"panel change\"");
    ASSERT_NE(panel, std::string::npos);
    const std::string change = svg.substr(panel, svg.find("class=\"panel ", panel + 1) - panel);
    EXPECT_NE(change.find("from the pairs of runs that took turns"), std::string::npos);
    const auto occurrences = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = change.find(what); at != std::string::npos;
             at = change.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(occurrences("<circle"), 6u);  // N = 3..8
    EXPECT_EQ(occurrences("fill=\"#ffffff\""), 0u);
}

}  // namespace
}  // namespace kexbench::report
