// The table across machines: sides grouped by machine and build (an older folder without
// cpu_features, a build in two folders pooled), a missing build an empty cell, each cell the
// figure of its machine's own ranked report, and nothing paired or gated across machines.
#include "analysis/machine_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "machine_fixture.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::json;
using testing::run_program;
using testing::TempDir;

// A side of one empty sweep whose context holds these keys (no context when cpu is empty).
LoadedSide side(const std::string& folder, const std::string& cpu,
                std::optional<std::string> features, const std::string& crypto = "libsodium",
                const std::string& code = "avx") {
    LoadedSide out;
    out.set = SweepSet{folder, {Sweep{folder, {}}}};
    if (!cpu.empty()) {
        RunContext context;
        context.cpu = cpu;
        context.cpu_features = std::move(features);
        context.crypto = crypto;
        context.crypto_code = code;
        out.contexts.push_back(context);
    } else {
        out.contexts.emplace_back();
    }
    out.result_times.emplace_back();
    return out;
}

TEST(MachineGroups, ByCpuAndFeaturesWithOlderFoldersPlacedOnlyWhereUnambiguous) {
    struct Case {
        const char* name;
        std::vector<LoadedSide> sides;
        // Per machine, per build, the sides pooled into it; empty: not a table across machines.
        std::vector<std::vector<std::vector<std::size_t>>> expected;
    };
    const std::vector<Case> cases{
        {"one machine, an older folder of its CPU",
         {side("x/a", "A", "avx2"), side("x/b", "A", std::nullopt)},
         {}},
        {"a folder without context.txt is no second machine",
         {side("x/a", "A", "avx2"), side("x/b", "", std::nullopt)},
         {}},
        {"an older folder joins the one machine of its CPU",
         {side("m/a", "A", "avx2"), side("n/a", "B", "avx2"), side("o/b", "A", std::nullopt)},
         {{{0}, {2}}, {{1}}}},
        {"an older folder of a CPU seen with two sets of features stands alone",
         {side("m/a", "A", "avx2"), side("n/a", "A", "avx2,avx512f"),
          side("o/a", "A", std::nullopt)},
         {{{0}}, {{1}}, {{2}}}},
        {"one build of one machine in two folders pools; another library of that name does not",
         {side("m/a", "A", "avx2"), side("n/a", "B", "avx2"), side("p/a", "A", "avx2"),
          side("q/a", "A", "avx2", "OpenSSL")},
         {{{0, 2}, {3}}, {{1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedSides loaded;
        loaded.sides = c.sides;
        const auto groups = group_by_machine(loaded);
        if (c.expected.empty()) {
            EXPECT_FALSE(groups.has_value());
            continue;
        }
        ASSERT_TRUE(groups.has_value());
        ASSERT_EQ(groups->machines.size(), c.expected.size());
        for (std::size_t m = 0; m < c.expected.size(); ++m)
            EXPECT_EQ(groups->machines[m].sides, c.expected[m]) << "machine " << m;
    }
}

// A row is one library and code on every machine, whatever its folders are named there, unless a
// machine ran two builds of it: then the folder names tell them apart.
TEST(MachineGroups, RowsAreLibraryAndCodeWithFolderNamesWhereAMachineRanTwo) {
    struct Case {
        const char* name;
        std::vector<LoadedSide> sides;
        std::vector<std::string> labels;             // of the rows
        std::vector<std::vector<std::size_t>> rows;  // per machine, its builds' rows
    };
    const std::vector<Case> cases{
        {"one name everywhere",
         {side("m/avx", "A", "x"), side("n/avx", "B", "x"),
          side("n/ref", "B", "x", "libsodium", "ref10")},
         {"avx", "ref"},
         {{0}, {0, 1}}},
        {"another name on another machine",
         {side("m/avx", "A", "x"), side("n/sodium", "B", "x")},
         {"libsodium, avx"},
         {{0}, {0}}},
        {"two builds of one library and code on one machine",
         {side("m/mono-O2", "A", "x", "Mono", "C"), side("m/mono-O3", "A", "x", "Mono", "C"),
          side("n/mono-O3", "B", "x", "Mono", "C")},
         {"mono-O2", "mono-O3"},
         {{0, 1}, {1}}},
        {"one name over two libraries",
         {side("m/lib", "A", "x"), side("n/lib", "B", "x", "OpenSSL", "fiat")},
         {"lib (libsodium, avx)", "lib (OpenSSL, fiat)"},
         {{0}, {1}}},
        // A code named with its reasons is named by its name alone, while that tells rows apart.
        {"one name over two codes, named by their names",
         {side("m/openssl", "A", "x", "OpenSSL", "fe64 (MULX/ADX assembly); public keys: table"),
          side("n/openssl", "B", "x", "OpenSSL", "fe51 (no MULX/ADX); public keys: table")},
         {"openssl (OpenSSL, fe64)", "openssl (OpenSSL, fe51)"},
         {{0}, {1}}},
        {"codes alike by name, told apart whole",
         {side("m/openssl", "A", "x", "OpenSSL", "fe64 (MULX/ADX assembly)"),
          side("n/openssl", "B", "x", "OpenSSL", "fe64 (chosen by hand)")},
         {"openssl (OpenSSL, fe64 (MULX/ADX assembly))",
          "openssl (OpenSSL, fe64 (chosen by hand))"},
         {{0}, {1}}},
        {"another name on another machine, the code by its name",
         {side("m/mono-a", "A", "x", "Mono", "portable C (no other)"),
          side("n/mono-b", "B", "x", "Mono", "portable C (no other)")},
         {"Mono, portable C"},
         {{0}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedSides loaded;
        loaded.sides = c.sides;
        const auto groups = group_by_machine(loaded);
        ASSERT_TRUE(groups.has_value());
        std::vector<std::string> labels;
        for (const BuildRow& row : groups->rows) labels.push_back(row.label);
        EXPECT_EQ(labels, c.labels);
        ASSERT_EQ(groups->machines.size(), c.rows.size());
        for (std::size_t m = 0; m < c.rows.size(); ++m)
            EXPECT_EQ(groups->machines[m].rows, c.rows[m]) << "machine " << m;
    }
}

// A machine's builds keep the runner's record of their folders (their lockstep pairs are
// judged as pairs there), and a build pooled from two folders has none.
TEST(MachineGroups, EachMachineKeepsItsRunnersRecordsAndPoolsItsSetsSweeps) {
    LoadedSides loaded;
    loaded.sides = {side("ring/a", "A", "avx2"), side("n/a", "B", "avx2"),
                    side("ring/b", "A", "avx2", "OpenSSL"), side("ring/c", "A", "avx2", "Mono")};
    PairRunner ring{"ring", {}};
    loaded.pair_runners = {{0, 2, ring}, {0, 1, ring}, {2, 3, ring}};
    const auto groups = group_by_machine(loaded);
    ASSERT_TRUE(groups.has_value());
    LoadedSides machine = pooled_sides(loaded, groups->machines[0]);
    ASSERT_EQ(machine.sides.size(), 3u);
    ASSERT_EQ(machine.pair_runners.size(), 2u);
    EXPECT_EQ(machine.pair_runners[0].a, 0u);
    EXPECT_EQ(machine.pair_runners[0].b, 1u);
    EXPECT_EQ(machine.pair_runners[1].a, 1u);
    EXPECT_EQ(machine.pair_runners[1].b, 2u);

    // Two sides of a machine: the record of their pair is the pair's own.
    loaded.sides.pop_back();
    loaded.pair_runners.pop_back();
    machine = pooled_sides(loaded, group_by_machine(loaded)->machines[0]);
    EXPECT_TRUE(machine.runner.has_value());
    EXPECT_TRUE(machine.pair_runners.empty());

    // ring/a and another folder of its build pool: their sweeps in order, no record.
    loaded.sides = {side("ring/a", "A", "avx2"), side("n/a", "B", "avx2"),
                    side("other/a", "A", "avx2"), side("ring/b", "A", "avx2", "OpenSSL")};
    loaded.pair_runners = {{0, 3, ring}, {2, 3, ring}};
    machine = pooled_sides(loaded, group_by_machine(loaded)->machines[0]);
    ASSERT_EQ(machine.sides.size(), 2u);
    ASSERT_EQ(machine.sides[0].set.sweeps.size(), 2u);
    EXPECT_EQ(machine.sides[0].set.sweeps[1].folder, "other/a");
    EXPECT_EQ(machine.sides[0].contexts.size(), 2u);
    EXPECT_FALSE(machine.runner.has_value());
}

// The fixture's folders, in the order a gather step lists them.
std::vector<std::string> fixture_folders(const std::filesystem::path& root) {
    std::vector<std::string> folders;
    for (const testing::MachineSweep& sweep : testing::kMachineSweeps)
        folders.push_back((root / std::filesystem::path(sweep.folder).parent_path()).string());
    return folders;
}

Json report_json(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {KEXBENCH_REPORT_BINARY, "--format", "json"});
    const auto result = run_program(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return Json::parse(result.out);
}

class Fleet : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        testing::write_machine_fixture(dir->path());
    }
    static void TearDownTestSuite() { delete dir; }
    static inline TempDir* dir = nullptr;
};

TEST_F(Fleet, GroupsByMachineAndBuildWithAMissingBuildLeftOut) {
    const Json json = report_json(fixture_folders(dir->path()));
    ASSERT_FALSE(json.contains("comparison") || json.contains("ranking"));
    const Json& machines = json["machines"];
    ASSERT_EQ(machines.size(), 3u);
    EXPECT_EQ(machines[0]["cpu"], testing::kLaptopCpu);
    EXPECT_EQ(machines[0]["cpu_features"], "adx,avx,avx2,bmi2");
    EXPECT_EQ(machines[1]["cpu"], testing::kCloudCpu);
    EXPECT_EQ(machines[1]["virtual_machine"], true);
    EXPECT_EQ(machines[2]["cpu"], testing::kOldCpu);
    EXPECT_TRUE(machines[2]["cpu_features"].is_null());
    EXPECT_EQ(machines[2]["machine"], "Old CPU 100 (features unknown)");
    const auto labels = [&](const Json& machine) {
        std::vector<std::string> out;
        for (const Json& build : machine["builds"]) out.push_back(build["label"]);
        return out;
    };
    // Each machine's own builds, cheapest first: no zero, no stand-in for the missing ones.
    EXPECT_EQ(labels(machines[0]),
              (std::vector<std::string>{"sodium-avx", "openssl", "sodium-portable"}));
    EXPECT_EQ(labels(machines[1]),
              (std::vector<std::string>{"sodium-avx", "openssl", "monocypher"}));
    EXPECT_EQ(labels(machines[2]),
              (std::vector<std::string>{"sodium-avx", "sodium-portable", "monocypher"}));
    const Json& pooled = machines[1]["builds"][0];
    EXPECT_EQ(pooled["sweeps"], 2);
    ASSERT_EQ(pooled["folders"].size(), 2u);
    EXPECT_NE(pooled["folders"][1].get<std::string>().find("cloud-again"), std::string::npos);
    EXPECT_EQ(json["builds"], (Json{"sodium-avx", "openssl", "sodium-portable", "monocypher"}));
    EXPECT_EQ(json["warnings"][0]["kind"], "machines");
    EXPECT_EQ(json["warnings"][0]["severity"], "note");

    // CSV: every build on every machine, a missing one with empty figures.
    const auto csv = run_program([&] {
        std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY, "--format", "csv"};
        for (const std::string& folder : fixture_folders(dir->path())) arguments.push_back(folder);
        return arguments;
    }());
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::string missing = "sodium-portable,libsodium 1.0.18,\"" +
                                std::string(testing::kPortable) + "\",\"Cloud CPU 7000 (";
    const std::size_t at = csv.out.find(missing);
    ASSERT_NE(at, std::string::npos) << csv.out;
    const std::string row = csv.out.substr(at, csv.out.find("\r\n", at) - at);
    EXPECT_TRUE(row.ends_with(",yes" + std::string(15, ','))) << row;  // rank..sweeps empty
}

// The figures equal those of each machine's own ranked report: its folders alone, the pooled
// build as one set of its two sweeps.
TEST_F(Fleet, EachCellIsTheFigureOfItsMachinesOwnRankedReport) {
    const Json table = report_json(fixture_folders(dir->path()));
    const std::filesystem::path root = dir->path();
    const std::filesystem::path set = root / "pooled" / "sodium-avx";
    std::filesystem::create_directories(set);
    std::filesystem::create_directory_symlink(root / "cloud/sodium-avx/1", set / "1");
    std::filesystem::create_directory_symlink(root / "cloud-again/sodium-avx/1", set / "2");
    const std::vector<std::vector<std::string>> own{
        {"laptop/sodium-avx", "laptop/sodium-portable", "laptop/openssl"},
        {"pooled/sodium-avx", "cloud/openssl", "cloud/monocypher"},
        {"old/sodium-avx", "old/sodium-portable", "old/monocypher"}};
    for (std::size_t m = 0; m < own.size(); ++m) {
        std::vector<std::string> arguments{"--rank"};
        for (const std::string& folder : own[m]) arguments.push_back((root / folder).string());
        const Json ranked = report_json(arguments);
        const Json& builds = table["machines"][m]["builds"];
        ASSERT_EQ(builds.size(), ranked["ranking"].size());
        for (std::size_t r = 0; r < builds.size(); ++r) {
            const Json& cell = builds[r];
            const Json& build = ranked["ranking"][r];
            SCOPED_TRACE(cell["label"].get<std::string>());
            EXPECT_EQ(cell["label"], build["label"]);
            for (const char* key : {"derivation", "derivation_ci", "ratio_to_cheapest",
                                    "ratio_to_cheapest_ci", "judged", "clock_hz"})
                EXPECT_EQ(cell[key], build[key]) << key;
            EXPECT_DOUBLE_EQ(cell["seconds_per_derivation"].get<double>(),
                             build["derivation"].get<double>() / build["clock_hz"].get<double>());
        }
    }
}

TEST_F(Fleet, NothingIsPairedOrGatedAcrossMachines) {
    const std::string root = dir->path().string();
    const std::string laptop = root + "/laptop/sodium-avx", cloud = root + "/cloud/sodium-avx";
    // The same build on two machines is a table of two columns, never B against A.
    const Json two = report_json({laptop, cloud});
    EXPECT_FALSE(two.contains("comparison") || two.contains("geomean_ratio"));
    ASSERT_EQ(two["machines"].size(), 2u);
    EXPECT_NE(two["warnings"][0]["message"].get<std::string>().find(
                  "a table across machines instead of B against A"),
              std::string::npos);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a gate across machines",
         {"--fail-if-slower", "1", laptop, cloud},
         "--fail-if-slower: the two sides ran on different machines, and nothing is gated"},
        {"too few machine names",
         {"--machine-names", "laptop", laptop, cloud},
         "--machine-names gives 1 names for 2 machines (in the order they first appear: Test CPU "
         "9000 (adx,avx,avx2,bmi2) and Cloud CPU 7000"},
        {"machine names for one machine",
         {"--machine-names", "a,b", laptop, root + "/laptop/openssl"},
         "--machine-names names the machines of a table across machines; these sides ran on "
         "one machine"},
        {"counter ticks across machines", {"--unit", "cycles", laptop, cloud}, "leave out --unit"},
        {"predicted setups across machines",
         {"--at", "50", laptop, cloud, root + "/old/sodium-avx"},
         "--at: the sides ran on 3 machines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = run_program(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // Without readings there are no core cycles, and counter ticks of two machines do not meet.
    const std::filesystem::path bare = dir->path() / "bare" / "sodium-avx";
    std::filesystem::create_directories(bare);
    for (unsigned n = 3; n <= 20; ++n)
        std::filesystem::copy_file(
            dir->path() / "laptop/sodium-avx/1" / (std::to_string(n) + ".txt"),
            bare / (std::to_string(n) + ".txt"));
    std::string context = testing::slurp(dir->path() / "laptop/sodium-avx/1/context.txt");
    context.erase(context.find("clock_chain_adds"),
                  context.find("canary:") - context.find("clock_chain_adds"));
    std::ofstream(bare / "context.txt") << context;
    const auto ticks = run_program({KEXBENCH_REPORT_BINARY, bare.string(), cloud});
    EXPECT_EQ(ticks.status, 1);
    EXPECT_NE(ticks.err.find("whose table is in core cycles, but core cycles are not available"),
              std::string::npos)
        << ticks.err;
    // Named machines name the columns, BMF's benchmarks included.
    const auto named = run_program({KEXBENCH_REPORT_BINARY, "--format", "bmf", "--machine-names",
                                    "laptop,cloud", laptop, cloud});
    ASSERT_EQ(named.status, 0) << named.err;
    const Json bmf = Json::parse(named.out);
    EXPECT_TRUE(bmf.contains("kexbench/laptop/sodium-avx") &&
                bmf.contains("kexbench/cloud/sodium-avx"))
        << named.out;
}

// The chart: the answer first, then one panel per machine with only the builds it ran.
TEST_F(Fleet, ChartOpensWithEachMachinesCheapestAndHasAPanelPerMachine) {
    const std::filesystem::path chart = dir->path() / "fleet.svg";
    std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY, "--svg", chart.string(),
                                       "--machine-names", "laptop,cloud,old"};
    for (const std::string& folder : fixture_folders(dir->path())) arguments.push_back(folder);
    ASSERT_EQ(run_program(arguments).status, 0);
    ASSERT_STRNE(KEXBENCH_XMLLINT, "") << "xmllint not found: install libxml2-utils";
    EXPECT_EQ(run_program({KEXBENCH_XMLLINT, "--noout", chart.string()}).status, 0);
    const std::string svg = testing::slurp(chart);
    const std::size_t answer = svg.find("Cheapest one derivation (b): laptop sodium-avx ");
    const std::size_t laptop = svg.find(">laptop<"), cloud = svg.find(">cloud<"),
                      old = svg.find(">old<");
    ASSERT_NE(answer, std::string::npos);
    EXPECT_LT(answer, laptop);
    EXPECT_LT(laptop, cloud);
    EXPECT_LT(cloud, old);
    ASSERT_NE(old, std::string::npos);
    // sodium-portable did not run on the cloud machine: no row for it in that panel.
    const std::string cloud_panel = svg.substr(cloud, old - cloud);
    EXPECT_EQ(cloud_panel.find("sodium-portable"), std::string::npos);
    EXPECT_NE(cloud_panel.find("3. monocypher"), std::string::npos);
}

}  // namespace
}  // namespace kexbench::report
