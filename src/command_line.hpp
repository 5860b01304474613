// kexbench's arguments: --help (-h), --version, --take-turns IN_FD,OUT_FD, --ring S,
// --counts LIST, --runs R and --count-instructions, and the texts they print; any other argument is
// refused, so that a typo never starts a sweep that replaces files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sweep_plan.hpp"
#include "turn_taking.hpp"

namespace kexbench::bench {

enum class ProgramAction { sweep, count_instructions, show_help, show_version, refuse_argument };

// Runs per party count of --count-instructions without --runs, and the most --runs accepts: the
// full sweep's, which the sweep's buffers hold; more would not make a quicker sweep.
constexpr int kDefaultCountedRuns = 10;
constexpr int kMaxRuns = RUNS;

struct ActionChoice {
    ProgramAction action;
    std::string_view unknown_argument;  // the first unknown one, when refusing for that reason
    std::string refusal;                // when refuse_argument: the message, newline included
    std::optional<TurnFds> take_turns;  // checked: open, distinct, readable and writable
    // The counts (--counts, ascending) and runs (--runs, 1 .. kMaxRuns) to run: by default the
    // full sweep, with kDefaultCountedRuns runs when counting instructions.
    SweepPlan plan = full_sweep();
    int turn_sides = kPairSides;  // --ring: the sweeps taking turns, this one included
};

ActionChoice choose_action(int argc, const char* const* argv);
std::string help_text();
std::string version_text();
// "kexbench: unknown argument 'ARG' (see --help)\n"
std::string unknown_argument_text(std::string_view argument);

}  // namespace kexbench::bench
