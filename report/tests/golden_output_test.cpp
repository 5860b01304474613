// The reports of fixed folders, in every format, byte for byte against the files kept in
// report/tests/golden: a change to what the report prints shows here, file by file, and is either
// a fault or meant (then regenerate them: KEXBENCH_UPDATE_GOLDEN=1 and run this test).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core_readings.hpp"
#include "machine_fixture.hpp"
#include "output/format_list.hpp"
#include "process_runner.hpp"
#include "readings_folder.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

// Runs the report binary as a child process on folders of made-up readings and checks what it
// prints in two ways: as text against kept files, and as JSON whose figures must agree from one
// format to another. noise() and write_folder make the input; SetUpTestSuite writes it once,
// before the first test, and the tests then only read it through the shared dir. report_of and
// relative_to turn a run into text that does not depend on where the temporary folder lies. The
// seeds, dates and noise settings are fixed, because the kept files hold figures that follow from
// them.
constexpr const char* kGoldenDir = KEXBENCH_REPORT_GOLDEN_DIR;
// Eighteen party counts. noise() singles out 10 and 12, and the rank-lockstep case fits over
// 3..12, so a narrower list would take away counts that they name.
const std::vector<unsigned> kCounts{3,  4,  5,  6,  7,  8,  9,  10, 11,
                                    12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr std::size_t kRuns = 100;

// A sweep as kexbench writes it, readings with the reference and the CPU time; its files dated
// inside its context's start and end, so that no time check fires.
void write_folder(const TempDir& dir, const std::string& name, std::uint64_t seed,
                  const testing::ReadingsNoise& noise, bool take_turns) {
    // The folder must be written before its files are dated below, since writing a file sets its
    // time anew. Of the context only take_turns varies between folders; the chain length comes
    // from the constant, so that the text follows if that changes.
    testing::write_readings_folder(
        dir, name, testing::readings_sweep(seed, noise, kCounts, kRuns),
        std::string("kexbench: 0.1.0\ncrypto: libsodium 1.0.18\ncpu: Test CPU 9000\n"
                    "tsc_invariant: yes\ntsc_hz: 2600000000\ntake_turns: ") +
            (take_turns ? "yes" : "no") +
            "\nclock_chain_adds: " + std::to_string(testing::kChainAdds) +
            "\ncanary: test canary\ncanary_ops: 64\nreference_exchanges: 1\n"
            "run_cpu_time: yes\nstarted: 2026-12-20T09:00:00Z\n"
            "finished: 2026-12-20T09:05:00Z\n");
    // 09:02 UTC on the day the context names: two minutes after its start and three before its
    // finish. The three times have to be moved together.
    const std::chrono::sys_seconds at{std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} +
                                      std::chrono::hours{9} + std::chrono::minutes{2}};
    // last_write_time takes a time of the file clock, whose epoch need not be that of the system
    // clock, hence the conversion.
    const auto inside = std::chrono::file_clock::from_sys(at);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / name))
        std::filesystem::last_write_time(entry.path(), inside);
}

// The settings shared by the folders that write_folder makes; only the two parameters differ
// between them. noise(1.02) keeps the default slowdown of 0.4, while noise(1.3, 0.8) changes both.
// Two folders made with the same arguments therefore differ by their seed alone.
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

// The folders are costly to write and the tests do not change them, so they are made once for the
// suite and not once per test. A test that wrote into dir would change the input of the tests that
// run after it.
class GoldenOutput : public ::testing::Test {
  protected:
    // Each folder's seed is part of what the kept files depend on: changing a seed, or the
    // arguments of noise(), changes the figures, and the files then have to be regenerated.
    static void SetUpTestSuite() {
        dir = new TempDir;
        write_folder(*dir, "one", 1, noise(), false);
        write_folder(*dir, "other", 2, noise(), false);
        write_folder(*dir, "slower", 3, noise(1.3, 0.8), false);
        // The seeds run from 11 to 13 for set and from 21 to 23 for set-b, so no two of these six
        // sweeps are made from the same seed, nor from that of another folder here.
        for (int i = 1; i <= 3; ++i) {
            write_folder(*dir, "set/" + std::to_string(i), 10 + i, noise(), false);
            write_folder(*dir, "set-b/" + std::to_string(i), 20 + i, noise(1.02), false);
        }
        // The schedule lies in the parent of the two sides, not in either of them, while the cases
        // pass round/a and round/b as the folders to report on.
        dir->write("round/runner.txt",
                   "schedule: lockstep\nfirst: A in odd rounds, B in even rounds\n");
        // Both sides of the round use seed 7 and have take_turns set, so they differ only in what
        // noise() is given.
        write_folder(*dir, "round/a/1", 7, noise(), true);
        write_folder(*dir, "round/b/1", 7, noise(1.3, 0.8), true);
        // The name fleet has to match the prefix that machine_folders() puts before each folder.
        testing::write_machine_fixture(dir->path() / "fleet");
    }
    static void TearDownTestSuite() { delete dir; }
    // A pointer, so that the folder is made when the suite starts and removed from use when it
    // ends, rather than living from program start to exit.
    static inline TempDir* dir = nullptr;
};

// The report with the fixture's folder in place of the temporary one.
std::string report_of(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{KEXBENCH_REPORT_BINARY};
    for (const std::string& argument : arguments) command.push_back(argument);
    const auto result = run_program(command);
    // The exit status and both streams go into one text, so that a kept file pins all three: a new
    // warning on standard error shows as a difference just as a changed figure does. Paths are
    // still the temporary ones at this point; relative_to replaces them afterwards.
    std::string out = "exit " + std::to_string(result.status) + "\n" + result.out +
                      "--- standard error\n" + result.err;
    return out;
}

// With folder "/tmp/x", the text "/tmp/x/one" becomes "FIXTURE/one". The search resumes where the
// replacement was put, so the loop ends only if folder is not empty and does not occur in
// "FIXTURE" itself.
std::string relative_to(const std::string& text, const std::string& folder) {
    std::string out = text;
    for (std::size_t at = out.find(folder); at != std::string::npos; at = out.find(folder, at))
        out.replace(at, folder.size(), "FIXTURE");
    return out;
}

// The fleet fixture's folders, each build's folder once, as a gather step lists them.
std::vector<std::string> machine_folders() {
    // One entry for each element of kMachineSweeps, in that order, which is also the order of the
    // arguments. The last part of the sweep's path is dropped: "m/build/1" gives "fleet/m/build".
    // The results are relative, so callers put the suite's folder in front.
    std::vector<std::string> folders;
    for (const testing::MachineSweep& sweep : testing::kMachineSweeps)
        folders.push_back("fleet/" + std::filesystem::path(sweep.folder).parent_path().string());
    return folders;
}

TEST_F(GoldenOutput, EveryFormatOfEveryKindOfReportIsAsKept) {
    // The name is the stem of the kept file: "sweep" in a format called json is kept as
    // sweep.json. Two cases of the same name would write over each other's files in an update.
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
        {"rank", {"one", "slower", "set", "other"}, {"--at", "50,1000"}},
        {"rank-lockstep",
         {"round/a", "round/b"},
         {"--rank", "--fit-counts", "3..12", "--at", "20"}},
        // Three machines, as a fleet's artifacts: every build missing on one of them, one build
        // of one machine in two folders.
        {"machines", machine_folders(), {}},
    };
    // Only whether the variable is set counts, not its value: setting it to 0 also starts an
    // update.
    const bool update = std::getenv("KEXBENCH_UPDATE_GOLDEN") != nullptr;
    const std::string root = dir->path().string();
    // Every format in the list, so that a new one gets its files with the next update.
    for (const Case& c : cases)
        for (const FormatEntry& entry : output_formats()) {
            // The format's name serves both as the value of --format and as the extension of the
            // kept file, so renaming a format also asks for new files.
            const std::string format = entry.name;
            std::vector<std::string> arguments{"--format", format};
            for (const std::string& folder : c.folders) arguments.push_back(root + "/" + folder);
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            // The temporary path is replaced before the text is either written or compared;
            // otherwise a kept file would match only the run that wrote it.
            const std::string got = relative_to(report_of(arguments), root);
            const std::filesystem::path kept =
                std::filesystem::path(kGoldenDir) / (std::string(c.name) + "." + format);
            // An update compares nothing, so the test passes whatever the report printed, and the
            // changes have to be read in the files themselves. Binary mode keeps the bytes as they
            // are, without a translation of line ends.
            if (update) {
                std::ofstream(kept, std::ios::binary) << got;
                continue;
            }
            // A missing file ends the test here, whereas a differing one below is only recorded,
            // so that one run names the other differing files too.
            ASSERT_TRUE(std::filesystem::exists(kept))
                << kept
                << " is missing: a new format's files are written by KEXBENCH_UPDATE_GOLDEN=1";
            const std::string expected = testing::slurp(kept);
            // Comparing inside EXPECT_TRUE keeps the test library from printing both whole texts;
            // the message shows at most the first 4000 characters of the new one.
            EXPECT_TRUE(got == expected) << kept << " differs; the report now prints:\n"
                                         << got.substr(0, 4000);
        }
}

// What a continuous-benchmarking service reads: the Bencher Metric Format and
// github-action-benchmark's list, checked key by key against their shapes, with the figures of
// the JSON report itself.
using Json = nlohmann::ordered_json;

// A wrong exit status is recorded but does not stop the function. Output that is not JSON makes
// parse throw, which fails the test. Only standard output is parsed, so warnings on standard error
// do not disturb it.
Json stdout_json(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{KEXBENCH_REPORT_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = run_program(command);
    EXPECT_EQ(result.status, 0) << result.err << result.out;
    return Json::parse(result.out);
}

// {"<benchmark>": {"<measure>": {"value": number, "lower_value"?, "upper_value"?}}}, the bounds
// together and in order.
void expect_bmf_shape(const Json& bmf, const std::string& what) {
    // An ASSERT leaves only this function, not the test that called it: the caller carries on with
    // its own checks after a failure here.
    ASSERT_TRUE(bmf.is_object()) << what;
    ASSERT_FALSE(bmf.empty()) << what;
    for (const auto& [benchmark, measures] : bmf.items()) {
        ASSERT_TRUE(measures.is_object() && !measures.empty()) << what << ' ' << benchmark;
        for (const auto& [measure, metric] : measures.items()) {
            const std::string where = what + ' ' + benchmark + ' ' + measure;
            ASSERT_TRUE(metric.is_object()) << where;
            for (const auto& [key, value] : metric.items()) {
                EXPECT_TRUE(key == "value" || key == "lower_value" || key == "upper_value")
                    << where << ' ' << key;
                EXPECT_TRUE(value.is_number()) << where << ' ' << key;
            }
            ASSERT_TRUE(metric.contains("value")) << where;
            EXPECT_EQ(metric.contains("lower_value"), metric.contains("upper_value")) << where;
            if (metric.contains("lower_value")) {
                // Equal bounds pass, as an interval may have no width. Whether the value lies
                // between them is not asked.
                EXPECT_LE(metric["lower_value"].get<double>(), metric["upper_value"].get<double>())
                    << where;
            }
        }
    }
}

// [{"name": string, "unit": string, "value": number, "range"?: string, "extra"?: string}], one
// per benchmark and measure of the BMF document (in a comparison, B's figures only: the changes
// are words in "extra"), names unique.
void expect_github_shape(const Json& list, const Json& bmf, bool comparison,
                         const std::string& what) {
    // The list is tied to the BMF document in three steps: equal numbers of entries, names that do
    // not repeat, and a lookup of each name. For a single sweep these together mean that each
    // measure has exactly one entry.
    ASSERT_TRUE(list.is_array()) << what;
    std::size_t measures = 0;
    // The condition adds 1 or 0. A benchmark with core_cycles and change_percent counts as two
    // measures in a sweep but as one in a comparison.
    for (const auto& [benchmark, metrics] : bmf.items())
        for (const auto& [measure, metric] : metrics.items())
            measures += !comparison || (measure != "change_percent" && measure != "ratio");
    EXPECT_EQ(list.size(), measures) << what;
    std::set<std::string> names;
    for (const Json& entry : list) {
        ASSERT_TRUE(entry.is_object()) << what;
        for (const auto& [key, value] : entry.items()) {
            EXPECT_TRUE(key == "name" || key == "unit" || key == "value" || key == "range" ||
                        key == "extra")
                << what << ' ' << key;
            EXPECT_TRUE(key == "value" ? value.is_number() : value.is_string())
                << what << ' ' << key;
        }
        // The lines below read these keys without asking again, so the check has to stop the
        // function if one is absent.
        ASSERT_TRUE(entry.contains("name") && entry.contains("unit") && entry.contains("value"))
            << what;
        EXPECT_TRUE(names.insert(entry["name"].get<std::string>()).second) << what;
        const std::string name = entry["name"];
        // A name is the benchmark, a space and the measure: "kexbench/N=3 core_cycles" splits into
        // "kexbench/N=3" and "core_cycles". Searching from the end keeps a benchmark name with
        // spaces in it whole; a measure must therefore have none.
        const auto space = name.rfind(' ');
        ASSERT_NE(space, std::string::npos) << what << ' ' << name;
        // at() throws for a benchmark or measure that the BMF document does not have, which fails
        // the test.
        const Json& metric = bmf.at(name.substr(0, space)).at(name.substr(space + 1));
        EXPECT_EQ(entry["value"], metric["value"]) << what << ' ' << name;
        EXPECT_EQ(entry.contains("range"), metric.contains("lower_value")) << what << ' ' << name;
    }
}

TEST_F(GoldenOutput, ContinuousBenchmarkingFormatsHaveTheirShapeAndTheJsonFigures) {
    const std::string root = dir->path().string();
    struct Case {
        std::vector<std::string> folders;
        const char* unit;
        const char* measure;  // BMF's for the unit's first figure
        const char* json_key;
    };
    // The unit "both" appears twice, once checked by its seconds and once by its cycles. The
    // comparisons read the keys with _b, because the figure a service gets is that of the second
    // folder.
    const std::vector<Case> cases{
        {{"one"}, "core-cycles", "core_cycles", "estimate"},
        {{"one"}, "cycles", "cycles", "estimate"},
        {{"one"}, "time", "seconds", "estimate_s"},
        {{"one"}, "both", "seconds", "estimate_s"},
        {{"set"}, "core-cycles", "core_cycles", "estimate"},
        {{"set"}, "both", "cycles", "estimate"},
        {{"one", "slower"}, "core-cycles", "core_cycles", "estimate_b"},
        {{"one", "slower"}, "time", "seconds", "estimate_b_s"},
        {{"round/a", "round/b"}, "cycles", "cycles", "estimate_b"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> folders;
        for (const std::string& folder : c.folders) folders.push_back(root + "/" + folder);
        // Each format is a run of its own, so the equalities below also need the report to give
        // the same figures from the same folders each time.
        const auto run = [&](const char* format) {
            std::vector<std::string> arguments{"--format", format, "--unit", c.unit};
            arguments.insert(arguments.end(), folders.begin(), folders.end());
            return stdout_json(arguments);
        };
        const std::string what = c.folders.front() + " " + c.unit;
        const Json bmf = run("bmf"), json = run("json");
        expect_bmf_shape(bmf, what);
        // Two folders make a comparison. "set" is a single folder although it holds three sweeps,
        // so it is checked like a sweep.
        const bool comparison = c.folders.size() == 2;
        expect_github_shape(run("github-benchmark"), bmf, comparison, what);
        // Every count the JSON report has, with its figure to the last digit.
        const Json& rows = comparison ? json["comparison"] : json["counts"];
        // With no rows the loop below would check nothing and pass.
        ASSERT_FALSE(rows.empty()) << what;
        for (const Json& row : rows) {
            const Json& bench = bmf.at("kexbench/N=" + std::to_string(row["parties"].get<int>()));
            // Exact equality holds only if both formats print a figure with the same precision;
            // rounding in one of them would fail here.
            EXPECT_EQ(bench.at(c.measure)["value"], row[c.json_key]) << what;
            if (!comparison && row["estimate_ci"].is_array() &&
                std::string(c.measure) != "seconds") {
                EXPECT_EQ(bench.at(c.measure)["lower_value"], row["estimate_ci"][0]) << what;
                EXPECT_EQ(bench.at(c.measure)["upper_value"], row["estimate_ci"][1]) << what;
            }
            // A change that is not a number, or an interval that is not an array, is passed over,
            // because there is then no figure to compare with.
            if (comparison && row["change_percent"].is_number()) {
                EXPECT_EQ(bench.at("change_percent")["value"], row["change_percent"]) << what;
                if (row["change_ci_percent"].is_array()) {
                    EXPECT_EQ(bench.at("change_percent")["lower_value"],
                              row["change_ci_percent"][0])
                        << what;
                }
            }
        }
        if (comparison) {
            EXPECT_EQ(bmf.at("kexbench/geomean").at("ratio")["value"], json["geomean_ratio"])
                << what;
            // B's own geometric mean over the geomean's counts.
            double log_sum = 0;
            // The logarithms are summed over just the rows whose count the report lists for its
            // geometric mean. Figures of 2 and 8 would give (ln 2 + ln 8) / 2 = ln 4, a mean of 4.
            // Since logarithms are compared, the tolerance is a relative one on the figure.
            for (const Json& row : rows)
                for (const Json& parties : json["geomean_counts"])
                    if (row["parties"] == parties)
                        log_sum += std::log(row[c.json_key].get<double>());
            EXPECT_NEAR(std::log(bmf.at("kexbench/geomean").at(c.measure)["value"].get<double>()),
                        log_sum / static_cast<double>(json["geomean_counts"].size()), 1e-12)
                << what;
            if (bmf.contains("kexbench/b")) {
                EXPECT_EQ(bmf.at("kexbench/b").at("ratio")["value"], json["derivation_ratio"])
                    << what;
            }
        } else if (json["model"]["trustworthy"].get<bool>()) {
            // The model's key follows the measure, not the unit: "both" is checked against
            // derivation_s for the sweep and against derivation for the set.
            const char* b_key = std::string(c.measure) == "seconds" ? "derivation_s" : "derivation";
            EXPECT_EQ(bmf.at("kexbench/b").at(c.measure)["value"], json["model"][b_key]) << what;
            EXPECT_EQ(bmf.at("kexbench/a").size(), bmf.at("kexbench/b").size()) << what;
        } else {
            // The report says not to quote them: a service is not given them.
            EXPECT_FALSE(bmf.contains("kexbench/b") || bmf.contains("kexbench/a")) << what;
        }
    }
}

// A table across machines: one benchmark per build and machine, with the JSON report's b.
TEST_F(GoldenOutput, ContinuousBenchmarkingFormatsOfATableAcrossMachines) {
    std::vector<std::string> arguments;
    for (const std::string& folder : machine_folders())
        arguments.push_back(dir->path().string() + "/" + folder);
    const auto run = [&](const char* format) {
        std::vector<std::string> with{"--format", format};
        with.insert(with.end(), arguments.begin(), arguments.end());
        return stdout_json(with);
    };
    const Json bmf = run("bmf"), json = run("json");
    expect_bmf_shape(bmf, "machines");
    // Passed as a comparison, so that change_percent and ratio, should a benchmark have them, are
    // not expected in the list.
    expect_github_shape(run("github-benchmark"), bmf, true, "machines");
    // Counts the builds the JSON report lists under its machines. Since each is looked up in the
    // BMF document by name, an equal total at the end shows that the document holds no further
    // benchmark.
    std::size_t cells = 0;
    for (const Json& machine : json["machines"])
        for (const Json& build : machine["builds"]) {
            const std::string name = "kexbench/" + machine["machine"].get<std::string>() + "/" +
                                     build["label"].get<std::string>();
            EXPECT_EQ(bmf.at(name).at("core_cycles")["value"], build["derivation"]) << name;
            EXPECT_EQ(bmf.at(name).at("seconds")["value"], build["seconds_per_derivation"]) << name;
            ++cells;
        }
    EXPECT_EQ(bmf.size(), cells);  // none for a build a machine did not run
}

}  // namespace
}  // namespace kexbench::report
