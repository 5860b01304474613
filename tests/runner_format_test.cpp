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

}  // namespace
