#include "analysis/lockstep_pairing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "input/result_file.hpp"
#include "lockstep_fixture.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::TempDir;
using testing::write_lockstep_folder;

std::vector<std::optional<RunContext>> contexts_of(const SweepSet& set) {
    std::vector<std::optional<RunContext>> contexts;
    for (const Sweep& sweep : set.sweeps) contexts.push_back(read_run_context(sweep.folder));
    return contexts;
}

SidePairing pair_folders(const std::filesystem::path& a, const std::filesystem::path& b) {
    const SweepSet set_a = load_sweep_set(a), set_b = load_sweep_set(b);
    return pair_sides(set_a, contexts_of(set_a), set_b, contexts_of(set_b),
                      read_pair_runner(set_a.folder, set_b.folder));
}

TEST(LockstepPairing, TheRunnersLockstepSidesArePairedRoundByRoundWithTheirOrder) {
    const TempDir dir;
    write_lockstep_folder(dir, "out", 2, 1.0);
    const SweepSet a = load_sweep_set(dir.path() / "out/a"),
                   b = load_sweep_set(dir.path() / "out/b");
    const SidePairing pairing =
        pair_sides(a, contexts_of(a), b, contexts_of(b), read_pair_runner(a.folder, b.folder));
    ASSERT_TRUE(pairing.paired());
    EXPECT_EQ(pairing.schedule, "lockstep");
    ASSERT_EQ(pairing.rounds.size(), 2u);
    EXPECT_EQ(pairing.rounds[0].name, "1");
    EXPECT_EQ(pairing.rounds[0].a_first, true);  // A first in odd rounds
    EXPECT_EQ(pairing.rounds[1].a_first, false);
    ASSERT_EQ(pairing.rounds[1].counts.size(), 6u);  // N = 3..8
    EXPECT_EQ(pairing.rounds[1].counts[0].parties, 3u);
    EXPECT_EQ(pairing.rounds[1].counts[0].a.data(), a.sweeps[1].results[0].cycles.data());
    EXPECT_EQ(pairing.rounds[1].counts[0].b.data(), b.sweeps[1].results[0].cycles.data());

    // B against A given the other way round: the runner's b took the first turn in odd rounds.
    const SidePairing reversed =
        pair_sides(b, contexts_of(b), a, contexts_of(a), read_pair_runner(b.folder, a.folder));
    ASSERT_TRUE(reversed.paired());
    EXPECT_EQ(reversed.rounds[0].a_first, false);
    EXPECT_EQ(reversed.rounds[1].a_first, true);

    // A runner that does not say who went first: still paired, the order unknown.
    dir.write("out/runner.txt", "schedule: lockstep\n");
    const SidePairing unordered =
        pair_sides(a, contexts_of(a), b, contexts_of(b), read_pair_runner(a.folder, b.folder));
    ASSERT_TRUE(unordered.paired());
    EXPECT_FALSE(unordered.rounds[0].a_first);
    EXPECT_FALSE(unordered.rounds[1].a_first);
}

// A ring's runner names its sides: any two of them are paired, the one listed earlier going
// first in odd rounds; a folder it does not name, or a c under a pair's runner, is no side.
TEST(LockstepPairing, AnyTwoSidesOfARingArePairedWithTheirOrder) {
    const TempDir dir;
    write_lockstep_folder(dir, "out", 2, 1.0);
    std::filesystem::copy(dir.path() / "out/b", dir.path() / "out/c",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(dir.path() / "out/b", dir.path() / "out/x",
                          std::filesystem::copy_options::recursive);
    const std::string ring_runner =
        "2 round(s), a, b and c taking turns in a ring\nschedule: lockstep\n"
        "first: the sides in order in odd rounds, in reverse order in even rounds\n"
        "sides: a, b, c\n";
    dir.write("out/runner.txt", ring_runner);
    const struct {
        const char* a;
        const char* b;
        bool first_in_odd_rounds;
    } pairs[] = {
        {"a", "b", true}, {"a", "c", true}, {"b", "c", true}, {"c", "a", false}, {"c", "b", false}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " against " + p.b);
        const SidePairing pairing =
            pair_folders(dir.path() / "out" / p.a, dir.path() / "out" / p.b);
        ASSERT_TRUE(pairing.paired());
        EXPECT_TRUE(pairing.runner_problems.empty());
        ASSERT_EQ(pairing.rounds.size(), 2u);
        EXPECT_EQ(pairing.rounds[0].a_first, p.first_in_odd_rounds);
        EXPECT_EQ(pairing.rounds[1].a_first, !p.first_in_odd_rounds);
    }
    const SidePairing outsider = pair_folders(dir.path() / "out/a", dir.path() / "out/x");
    EXPECT_FALSE(outsider.paired());
    EXPECT_FALSE(outsider.schedule);

    write_lockstep_folder(dir, "out", 2, 1.0);  // the pair's runner again
    EXPECT_TRUE(pair_folders(dir.path() / "out/a", dir.path() / "out/b").paired());
    const SidePairing not_a_side = pair_folders(dir.path() / "out/a", dir.path() / "out/c");
    EXPECT_FALSE(not_a_side.paired());
    EXPECT_FALSE(not_a_side.schedule);
}

TEST(LockstepPairing, NothingIsPairedWithoutBothRecords) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        std::optional<std::string> schedule;
        std::string reason;  // part of the note, or empty when none is expected
    };
    const std::vector<Case> cases{
        {"no runner record",
         [](const TempDir& d) {
             write_lockstep_folder(d, "out", 1, 1.0);
             std::filesystem::remove(d.path() / "out/runner.txt");
         },
         std::nullopt, ""},
        {"duet", [](const TempDir& d) { write_lockstep_folder(d, "out", 1, 1.0, "duet"); }, "duet",
         ""},
        {"a sweep that did not take turns",
         [](const TempDir& d) { write_lockstep_folder(d, "out", 1, 1.0, "lockstep", "no"); },
         "lockstep", "out/a/1/context.txt does not say take_turns: yes"},
        {"a sweep without context.txt",
         [](const TempDir& d) {
             write_lockstep_folder(d, "out", 2, 1.0);
             std::filesystem::remove(d.path() / "out/b/2/context.txt");
         },
         "lockstep", "out/b/2/context.txt is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        c.make(dir);
        const SidePairing pairing = pair_folders(dir.path() / "out/a", dir.path() / "out/b");
        EXPECT_FALSE(pairing.paired());
        EXPECT_EQ(pairing.schedule, c.schedule);
        if (c.reason.empty()) {
            EXPECT_FALSE(pairing.not_paired_reason);
        } else {
            ASSERT_TRUE(pairing.not_paired_reason);
            EXPECT_NE(pairing.not_paired_reason->find(c.reason), std::string::npos)
                << *pairing.not_paired_reason;
        }
    }

    // Sides copied out of the runner's folder are no longer its a and b.
    const TempDir dir;
    write_lockstep_folder(dir, "out", 1, 1.0);
    std::filesystem::rename(dir.path() / "out/a", dir.path() / "out/x");
    const SidePairing moved = pair_folders(dir.path() / "out/x", dir.path() / "out/b");
    EXPECT_FALSE(moved.paired());
    EXPECT_FALSE(moved.schedule);

    // An a and a b of two runners' folders, each with its own lockstep record: not one pair.
    const TempDir two;
    write_lockstep_folder(two, "out", 1, 1.0);
    write_lockstep_folder(two, "other", 1, 1.0);
    const SidePairing crossed = pair_folders(two.path() / "out/a", two.path() / "other/b");
    EXPECT_FALSE(crossed.paired());
    EXPECT_FALSE(crossed.schedule);
}

// Only a round named by its plain number says which side went first: "03" is not round 3.
TEST(LockstepPairing, ARoundNotNamedByItsPlainNumberHasNoKnownOrder) {
    for (const char* name : {"03", "0", "x1", "1x"}) {
        SCOPED_TRACE(name);
        const TempDir dir;
        write_lockstep_folder(dir, "out", 1, 1.0);
        std::filesystem::rename(dir.path() / "out/a/1", dir.path() / "out/a" / name);
        std::filesystem::rename(dir.path() / "out/b/1", dir.path() / "out/b" / name);
        const SidePairing pairing = pair_folders(dir.path() / "out/a", dir.path() / "out/b");
        ASSERT_TRUE(pairing.paired());
        EXPECT_FALSE(pairing.rounds[0].a_first.has_value());
    }
}

TEST(LockstepPairing, SidesThatDoNotLineUpAreRefusedNamingTheFiles) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> spoil;
        std::vector<std::string> named;  // parts of the message
    };
    const std::vector<Case> cases{
        {"a round missing on one side",
         [](const TempDir& d) { std::filesystem::remove_all(d.path() / "out/b/2"); },
         {"out/a holds rounds 1, 2", "out/b holds 1"}},
        {"a party count missing in one round",
         [](const TempDir& d) { std::filesystem::remove(d.path() / "out/b/2/8.txt"); },
         {"out/a/2/8.txt has no partner", "out/b/2/8.txt"}},
        // Pairs are matched by the rounds' names, not by their places in each side.
        {"another round in the same place",
         [](const TempDir& d) {
             std::filesystem::rename(d.path() / "out/b/2", d.path() / "out/b/3");
         },
         {"out/a holds rounds 1, 2", "out/b holds 1, 3"}},
        {"another run count",
         [](const TempDir& d) { d.write("out/b/1/5.txt", "100,101,102,"); },
         {"out/a/1/5.txt holds 300 runs", "out/b/1/5.txt 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        write_lockstep_folder(dir, "out", 2, 1.0);
        c.spoil(dir);
        try {
            pair_folders(dir.path() / "out/a", dir.path() / "out/b");
            ADD_FAILURE() << "paired";
        } catch (const InputError& error) {
            for (const std::string& part : c.named)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace kexbench::report
