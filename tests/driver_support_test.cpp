// The pieces around the sweep that users read: command line, progress estimate, run warnings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "context_gathering.hpp"
#include "progress.hpp"

using namespace kexbench::bench;

namespace {

// kexbench's choice for `arguments`: the action and refusal expected of it, checked.
ActionChoice expect_choice(const std::vector<std::string>& arguments, ProgramAction expected,
                           const std::string& refusal) {
    std::vector<const char*> argv{"kexbench"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const ActionChoice choice = choose_action(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(choice.action, expected);
    EXPECT_EQ(choice.refusal, refusal);
    return choice;
}

TEST(CommandLine, OnlyHelpAndVersionAreKnownAndAnythingElseIsRefused) {
    struct {
        std::vector<const char*> arguments;
        ProgramAction expected;
        const char* unknown;  // the argument named in the refusal
    } cases[] = {
        {{"kexbench"}, ProgramAction::sweep, ""},
        {{"kexbench", "--help"}, ProgramAction::show_help, ""},
        {{"kexbench", "-h"}, ProgramAction::show_help, ""},
        {{"kexbench", "--version"}, ProgramAction::show_version, ""},
        {{"kexbench", "--version", "--help"}, ProgramAction::show_version, ""},
        {{"kexbench", "--helpful", "-x", "3"}, ProgramAction::refuse_argument, "--helpful"},
        {{"kexbench", "-V"}, ProgramAction::refuse_argument, "-V"},
        {{"kexbench", "--help", "--rounds"}, ProgramAction::refuse_argument, "--rounds"},
        {{"kexbench", "-h", ""}, ProgramAction::refuse_argument, ""},
        {{"kexbench", "--"}, ProgramAction::refuse_argument, "--"},
    };
    for (const auto& c : cases) {
        const ActionChoice choice =
            choose_action(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(choice.action, c.expected) << c.arguments.back();
        EXPECT_EQ(choice.unknown_argument, c.unknown) << c.arguments.back();
        if (c.expected == ProgramAction::refuse_argument) {
            EXPECT_EQ(choice.refusal, unknown_argument_text(c.unknown));
        }
    }
    EXPECT_EQ(unknown_argument_text("-V"), "kexbench: unknown argument '-V' (see --help)\n");
}

// --runs sets the runs of either sweep: 10 by default when counting instructions, 1000 when timing.
TEST(CommandLine, CountsInstructionsWithRunsFromOneTo1000Only) {
    struct RunsCase {
        std::vector<std::string> arguments;
        ProgramAction expected;
        int runs;
        std::string refusal;
    };
    const std::string outside = "kexbench: --runs wants a whole number from 1 to 1000, not '";
    const RunsCase cases[] = {
        {{"--count-instructions"}, ProgramAction::count_instructions, 10, ""},
        {{"--count-instructions", "--runs", "1"}, ProgramAction::count_instructions, 1, ""},
        {{"--runs=1000", "--count-instructions"}, ProgramAction::count_instructions, 1000, ""},
        {{"--count-instructions", "--help"}, ProgramAction::show_help, 10, ""},
        {{"--runs", "5"}, ProgramAction::sweep, 5, ""},
        {{}, ProgramAction::sweep, 1000, ""},
        {{"--count-instructions", "--runs", "0"},
         ProgramAction::refuse_argument,
         10,
         outside + "0'\n"},
        {{"--count-instructions", "--runs", "1001"},
         ProgramAction::refuse_argument,
         10,
         outside + "1001'\n"},
        {{"--count-instructions", "--runs=010"},
         ProgramAction::refuse_argument,
         10,
         outside + "010'\n"},
        {{"--count-instructions", "--runs", "+5"},
         ProgramAction::refuse_argument,
         10,
         outside + "+5'\n"},
        {{"--count-instructions", "--runs"},
         ProgramAction::refuse_argument,
         10,
         "kexbench: --runs needs a number of runs, 1 to 1000 (see --help)\n"},
        {{"--count-instructions", "--runs", "3", "--runs", "3"},
         ProgramAction::refuse_argument,
         10,
         "kexbench: --runs is given twice\n"},
    };
    for (const RunsCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ActionChoice choice = expect_choice(c.arguments, c.expected, c.refusal);
        if (c.expected != ProgramAction::refuse_argument) {
            EXPECT_EQ(choice.plan.runs, c.runs);
        }
    }
}

// --counts chooses the counts, run in ascending order; anything but counts from 3 to 20, each
// once, is refused before anything runs, and a refusal wins over --help.
TEST(CommandLine, CountsChooseAscendingPartyCountsFrom3To20EachOnce) {
    struct CountsCase {
        std::vector<std::string> arguments;
        ProgramAction expected;
        std::vector<int> counts;
        int runs;
        std::string refusal;
    };
    const std::vector<int> full{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const auto wanted = [](const std::string& value) {
        return "kexbench: --counts wants party counts from 3 to 20, comma separated (such as "
               "3,10,20), not '" +
               value + "'\n";
    };
    const CountsCase cases[] = {
        {{}, ProgramAction::sweep, full, 1000, ""},
        {{"--counts", "3,10,20"}, ProgramAction::sweep, {3, 10, 20}, 1000, ""},
        {{"--counts=20,3,10"}, ProgramAction::sweep, {3, 10, 20}, 1000, ""},
        {{"--counts", "7"}, ProgramAction::sweep, {7}, 1000, ""},
        {{"--runs=20", "--counts", "4,3"}, ProgramAction::sweep, {3, 4}, 20, ""},
        {{"--counts", "3,20", "--count-instructions"},
         ProgramAction::count_instructions,
         {3, 20},
         10,
         ""},
        {{"--counts", "3,4", "--help"}, ProgramAction::show_help, {3, 4}, 1000, ""},
        {{"--counts", "2"}, ProgramAction::refuse_argument, {}, 0, wanted("2")},
        {{"--counts", "21"}, ProgramAction::refuse_argument, {}, 0, wanted("21")},
        {{"--counts", "3,,4"}, ProgramAction::refuse_argument, {}, 0, wanted("3,,4")},
        {{"--counts", "3,4,"}, ProgramAction::refuse_argument, {}, 0, wanted("3,4,")},
        {{"--counts", ",3"}, ProgramAction::refuse_argument, {}, 0, wanted(",3")},
        {{"--counts="}, ProgramAction::refuse_argument, {}, 0, wanted("")},
        {{"--counts", "03"}, ProgramAction::refuse_argument, {}, 0, wanted("03")},
        {{"--counts", "3 4"}, ProgramAction::refuse_argument, {}, 0, wanted("3 4")},
        {{"--counts", "3-20"}, ProgramAction::refuse_argument, {}, 0, wanted("3-20")},
        {{"--counts", "+3"}, ProgramAction::refuse_argument, {}, 0, wanted("+3")},
        {{"--help", "--counts", "1,2"}, ProgramAction::refuse_argument, {}, 0, wanted("1,2")},
        {{"--counts", "3,10,3"},
         ProgramAction::refuse_argument,
         {},
         0,
         "kexbench: --counts names 3 twice\n"},
        {{"--counts"},
         ProgramAction::refuse_argument,
         {},
         0,
         "kexbench: --counts needs a list of party counts, such as 3,10,20 (see --help)\n"},
        {{"--counts", "3", "--counts=4"},
         ProgramAction::refuse_argument,
         {},
         0,
         "kexbench: --counts is given twice\n"},
        {{"--countsx", "3"},
         ProgramAction::refuse_argument,
         {},
         0,
         unknown_argument_text("--countsx")},
    };
    for (const CountsCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ActionChoice choice = expect_choice(c.arguments, c.expected, c.refusal);
        if (c.expected == ProgramAction::refuse_argument) continue;
        EXPECT_EQ(choice.plan.party_counts, c.counts);
        EXPECT_EQ(choice.plan.runs, c.runs);
    }
}

// The descriptors' own checks are tested with the turn module; here, how the option is read.
TEST(CommandLine, TakeTurnsNeedsOneValidValueAndAnyRefusalWinsOverHelp) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string pipe_value = std::to_string(fds[0]) + "," + std::to_string(fds[1]);
    const std::string reversed = std::to_string(fds[1]) + "," + std::to_string(fds[0]);
    const struct {
        std::vector<std::string> arguments;
        ProgramAction expected;
        bool takes_turns;
        std::string refusal;
    } cases[] = {
        {{"--take-turns", pipe_value}, ProgramAction::sweep, true, ""},
        {{"--take-turns=" + pipe_value}, ProgramAction::sweep, true, ""},
        {{"--help", "--take-turns", pipe_value}, ProgramAction::show_help, true, ""},
        {{"--take-turns"},
         ProgramAction::refuse_argument,
         false,
         "kexbench: --take-turns needs IN_FD,OUT_FD (see --help)\n"},
        {{"--take-turns", "--help"},
         ProgramAction::refuse_argument,
         false,
         "kexbench: --take-turns wants IN_FD,OUT_FD, two descriptor numbers, not '--help' (see "
         "--help)\n"},
        {{"--take-turns=3"},
         ProgramAction::refuse_argument,
         false,
         "kexbench: --take-turns wants IN_FD,OUT_FD, two descriptor numbers, not '3' (see "
         "--help)\n"},
        {{"--take-turns", reversed, "--help"},
         ProgramAction::refuse_argument,
         false,
         "kexbench: --take-turns " + reversed + ": fd " + std::to_string(fds[1]) +
             " is not open for reading\n"},
        {{"--take-turns", pipe_value, "--take-turns", pipe_value},
         ProgramAction::refuse_argument,
         false,
         "kexbench: --take-turns is given twice\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ActionChoice choice = expect_choice(c.arguments, c.expected, c.refusal);
        ASSERT_EQ(choice.take_turns.has_value(), c.takes_turns);
        if (c.takes_turns) {
            EXPECT_EQ(choice.take_turns->in_fd, fds[0]);
            EXPECT_EQ(choice.take_turns->out_fd, fds[1]);
        }
    }
    close(fds[0]);
    close(fds[1]);
}

// --ring only sizes the ring of --take-turns: alone it is refused, as is a size that is no ring.
TEST(CommandLine, RingNamesTheSweepsTakingTurnsAndNeedsTakeTurns) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string pipe_value = std::to_string(fds[0]) + "," + std::to_string(fds[1]);
    const auto wanted = [](const std::string& value) {
        return "kexbench: --ring wants a whole number from 2 to 255, not '" + value + "'\n";
    };
    const struct {
        std::vector<std::string> arguments;
        ProgramAction expected;
        int sides;
        std::string refusal;
    } cases[] = {
        {{"--take-turns", pipe_value}, ProgramAction::sweep, 2, ""},
        {{"--take-turns", pipe_value, "--ring", "3"}, ProgramAction::sweep, 3, ""},
        {{"--ring=255", "--take-turns", pipe_value}, ProgramAction::sweep, 255, ""},
        {{"--take-turns", pipe_value, "--ring", "2", "--help"}, ProgramAction::show_help, 2, ""},
        {{"--ring", "3"},
         ProgramAction::refuse_argument,
         0,
         "kexbench: --ring is the number of sweeps taking turns: it needs --take-turns\n"},
        {{"--ring", "3", "--help"},
         ProgramAction::refuse_argument,
         0,
         "kexbench: --ring is the number of sweeps taking turns: it needs --take-turns\n"},
        {{"--take-turns", pipe_value, "--ring", "1"},
         ProgramAction::refuse_argument,
         0,
         wanted("1")},
        {{"--take-turns", pipe_value, "--ring", "256"},
         ProgramAction::refuse_argument,
         0,
         wanted("256")},
        {{"--take-turns", pipe_value, "--ring", "03"},
         ProgramAction::refuse_argument,
         0,
         wanted("03")},
        {{"--take-turns", pipe_value, "--ring"},
         ProgramAction::refuse_argument,
         0,
         "kexbench: --ring needs a number of sweeps, 2 to 255 (see --help)\n"},
        {{"--take-turns", pipe_value, "--ring", "3", "--ring", "3"},
         ProgramAction::refuse_argument,
         0,
         "kexbench: --ring is given twice\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ActionChoice choice = expect_choice(c.arguments, c.expected, c.refusal);
        if (c.expected != ProgramAction::refuse_argument) {
            EXPECT_EQ(choice.turn_sides, c.sides);
        }
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(Progress, WorkGrowsWithTheSquareOfThePartyCount) {
    // 1000 runs of 3^2 + ... + 20^2.
    EXPECT_DOUBLE_EQ(sweep_work_total(), 1000.0 * 2865);
    EXPECT_DOUBLE_EQ(sweep_work_done(3, 0), 0.0);
    EXPECT_DOUBLE_EQ(sweep_work_done(4, 0), 9000.0);
    EXPECT_DOUBLE_EQ(sweep_work_done(4, 500), 9000.0 + 500 * 16);
    EXPECT_DOUBLE_EQ(sweep_work_done(20, 1000), sweep_work_total());
}

// A shorter sweep's work is that of its own counts and runs: 100 runs of 3^2 and of 10^2.
TEST(Progress, AShorterSweepsWorkIsThatOfItsCountsAndRuns) {
    const SweepPlan plan{{3, 10}, 100};
    EXPECT_DOUBLE_EQ(sweep_work_total(plan), 100.0 * (9 + 100));
    EXPECT_DOUBLE_EQ(sweep_work_done(10, 0, plan), 900.0);
    EXPECT_DOUBLE_EQ(sweep_work_done(10, 50, plan), 900.0 + 50 * 100);
    EXPECT_EQ(format_progress_line(10, 50, 1.0, 1.2, plan.runs),
              "kexbench: 10 parties, run 50/100, 0:01 elapsed, about 0:01 left");
}

TEST(Progress, EstimateExtrapolatesByWorkNotByRuns) {
    // After count 3 (9000 of 2865000 units) in 1 s, the rest takes 2856000 / 9000 s; counting runs
    // (1000 of 18000) would say 17 s.
    EXPECT_NEAR(estimate_seconds_left(1.0, 9000.0, sweep_work_total()), 317.333, 0.001);
    EXPECT_DOUBLE_EQ(estimate_seconds_left(250.0, sweep_work_total(), sweep_work_total()), 0.0);
    EXPECT_LT(estimate_seconds_left(0.0, 0.0, sweep_work_total()), 0.0) << "no estimate yet";
}

TEST(Progress, LineShowsCountRunElapsedAndLeft) {
    EXPECT_EQ(format_progress_line(7, 250, 83.4, 3725.0),
              "kexbench: 7 parties, run 250/1000, 1:23 elapsed, about 62:05 left");
    EXPECT_EQ(format_progress_line(3, 0, 0.0, -1.0),
              "kexbench: 3 parties, run 0/1000, 0:00 elapsed, estimating");
}

TEST(Progress, WritesNothingWhenDisabled) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    ProgressMeter meter = progress_start(out, false);
    for (int run = 1; run <= 1000; ++run) progress_after_run(meter, 3, run);
    progress_clear(meter);
    std::fclose(out);
    EXPECT_EQ(size, 0u);
    std::free(buffer);
}

TEST(GatheredContext, WarnsAboutEachConditionThatSkewsFigures) {
    GatheredContext clean;
    clean.governors = {"performance"};
    EXPECT_TRUE(context_warnings(clean).empty());

    struct {
        const char* condition;
        void (*spoil)(GatheredContext&);
        const char* advice;
    } cases[] = {
        {"governor",
         [](GatheredContext& c) {
             c.governors = {"performance", "powersave"};
         },
         "cpupower frequency-set -g performance"},
        {"counter", [](GatheredContext& c) { c.recorded.tsc_invariant = false; }, "not invariant"},
        {"build", [](GatheredContext& c) { c.optimised = false; }, "-DCMAKE_BUILD_TYPE=Release"},
        {"sanitizers", [](GatheredContext& c) { c.instrumented = true; }, "sanitizers"},
        {"affinity", [](GatheredContext& c) { c.usable_cpus = 8; }, "taskset -c"},
    };
    for (const auto& c : cases) {
        GatheredContext context = clean;
        c.spoil(context);
        const auto warnings = context_warnings(context);
        ASSERT_EQ(warnings.size(), 1u) << c.condition;
        EXPECT_NE(warnings[0].find(c.advice), std::string::npos) << warnings[0];
    }
}

TEST(GatheredContext, CollectedContextIsPlausible) {
    const GatheredContext context = gather_context();
    EXPECT_GE(context.usable_cpus, 1);
    // Any x86-64 counter of the last two decades ticks between 0.5 and 10 GHz.
    EXPECT_GT(context.tsc_hz, 0.5e9);
    EXPECT_LT(context.tsc_hz, 10e9);
    const std::string block = format_gathered_context(context);
    for (const char* field : {"kexbench ", "crypto:", "compiler:", "cpu:", "tsc:", "date:"}) {
        EXPECT_NE(block.find(field), std::string::npos) << field;
    }
}

}  // namespace
