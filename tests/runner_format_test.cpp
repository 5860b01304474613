// runner.txt as compare.sh writes it and as a careless edit leaves it: the fields read, and what
// is wrong, each naming the line and the value.
#include "formats/runner_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fmt = kexbench::formats;

TEST(RunnerFormat, ReadsTheFieldsAndNamesEachProblem) {
    const std::string plan = "1 round(s), A = /x/kexbench and B = /y/kexbench taking turns\n";
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> schedule;
        bool a_first;
        std::vector<std::string> problems;
    } cases[] = {
        {"lockstep",
         plan + "schedule: lockstep\nfirst: A in odd rounds, B in even rounds\n"
                "started: 2026-12-20 10:00:00 UTC\n",
         "lockstep",
         true,
         {}},
        {"duet", plan + "schedule: duet\nstarted: 2026-12-20 10:00:00 UTC\n", "duet", false, {}},
        {"single", "3 sweep(s) of /x on CPU 2\nschedule: single\n", "single", false, {}},
        {"no schedule", plan, std::nullopt, false, {}},
        // Edited on Windows: read the same.
        {"crlf",
         "plan\r\nschedule: lockstep\r\nfirst: A in odd rounds, B in even rounds\r\n",
         "lockstep",
         true,
         {}},
        {"unknown schedule",
         plan + "schedule: banana\n",
         "banana",
         false,
         {"line 2: schedule 'banana' is none of lockstep, duet, alternating, single"}},
        {"two schedules",
         plan + "schedule: lockstep\nschedule: duet\n"
                "first: A in odd rounds, B in even rounds\n",
         "lockstep",
         true,
         {"line 3: a second schedule: line ('duet'); the one on line 2 ('lockstep') counts"}},
        {"lockstep without first",
         plan + "schedule: lockstep\n",
         "lockstep",
         false,
         {"schedule: lockstep without a first: line, so which side ran first in each round is "
          "unknown"}},
        {"lockstep with another first",
         plan + "schedule: lockstep\nfirst: whoever\n",
         "lockstep",
         false,
         {"line 3: first: 'whoever' is not 'A in odd rounds, B in even rounds', so which side "
          "ran first in each round is unknown"}},
        {"two firsts",
         plan + "schedule: lockstep\nfirst: A in odd rounds, B in even rounds\n"
                "first: B\n",
         "lockstep",
         true,
         {"line 4: a second first: line ('B'); the one on line 3 counts"}},
        {"first without turns",
         plan + "schedule: alternating\nfirst: A in odd rounds, B in even rounds\n",
         "alternating",
         true,
         {"line 3: a first: line for schedule 'alternating', whose sides do not take turns"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fmt::RunnerFields fields = fmt::parse_runner_text(c.text);
        EXPECT_EQ(fields.schedule, c.schedule);
        EXPECT_EQ(fields.a_first_in_odd_rounds(), c.a_first);
        EXPECT_EQ(fields.problems, c.problems);
    }
}

// A ring's runner lists its sides; its `first:` is then the ring's order, the pair's A and B
// being no side of it.
TEST(RunnerFormat, ReadsARingsSidesAndNamesEachProblem) {
    const std::string plan = "1 round(s), a = /x, b = /y and c = /z taking turns in a ring\n";
    const std::string ring_first =
        "first: the sides in order in odd rounds, in reverse order in even rounds\n";
    const struct {
        const char* name;
        std::string text;
        bool a_first;
        std::vector<std::string> sides;
        std::vector<std::string> problems;
    } cases[] = {
        {"ring",
         plan + "schedule: lockstep\n" + ring_first + "sides: a, b, c\nstarted: x\n",
         true,
         {"a", "b", "c"},
         {}},
        {"labels",
         plan + "schedule: lockstep\n" + ring_first + "sides: sodium-avx, mono_4.0.2\n",
         true,
         {"sodium-avx", "mono_4.0.2"},
         {}},
        {"the pair's first",
         plan + "schedule: lockstep\nfirst: A in odd rounds, B in even rounds\nsides: a, b, c\n",
         false,
         {"a", "b", "c"},
         {"line 3: first: 'A in odd rounds, B in even rounds' is not 'the sides in order in odd "
          "rounds, in reverse order in even rounds', so which side ran first in each round is "
          "unknown"}},
        {"the ring's first without sides",
         plan + "schedule: lockstep\n" + ring_first,
         false,
         {},
         {"line 3: first: 'the sides in order in odd rounds, in reverse order in even rounds' is "
          "not 'A in odd rounds, B in even rounds', so which side ran first in each round is "
          "unknown"}},
        {"one side",
         plan + "schedule: lockstep\n" + ring_first + "sides: a\n",
         false,
         {},
         {"line 4: sides: names one side, a ring has two or more; the line is ignored",
          "line 3: first: 'the sides in order in odd rounds, in reverse order in even rounds' is "
          "not 'A in odd rounds, B in even rounds', so which side ran first in each round is "
          "unknown"}},
        {"a label twice",
         plan + "schedule: lockstep\n" + ring_first + "sides: a, b, a\n",
         false,
         {},
         {"line 4: sides: names 'a' twice; the line is ignored",
          "line 3: first: 'the sides in order in odd rounds, in reverse order in even rounds' is "
          "not 'A in odd rounds, B in even rounds', so which side ran first in each round is "
          "unknown"}},
        {"no folder",
         plan + "schedule: lockstep\n" + ring_first + "sides: a, incomplete\nsides: a, ../b\n",
         false,
         {},
         {"line 4: sides: 'incomplete' cannot be a side's folder; the line is ignored",
          "line 5: a second sides: line ('a, ../b'); the one on line 4 counts",
          "line 3: first: 'the sides in order in odd rounds, in reverse order in even rounds' is "
          "not 'A in odd rounds, B in even rounds', so which side ran first in each round is "
          "unknown"}},
        {"a ring without turns",
         plan + "schedule: duet\nsides: a, b, c\n",
         false,
         {},
         {"line 3: a sides: line for schedule 'duet', which is not a ring"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fmt::RunnerFields fields = fmt::parse_runner_text(c.text);
        EXPECT_EQ(fields.a_first_in_odd_rounds(), c.a_first);
        EXPECT_EQ(fields.sides, c.sides);
        EXPECT_EQ(fields.problems, c.problems);
    }
}

}  // namespace
