// kexbench's arguments: --help (-h), --version, --take-turns IN_FD,OUT_FD and --count-instructions
// [--runs R], and the texts they print; any other argument is refused, so that a typo never starts
// a sweep that replaces files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "turn_taking.hpp"

enum class program_action { sweep, count_instructions, show_help, show_version, refuse_argument };

// Runs per party count of --count-instructions without --runs, and the most --runs accepts.
constexpr int DEFAULT_COUNTED_RUNS = 10;
constexpr int MAX_COUNTED_RUNS = 1000;

struct action_choice {
    program_action action;
    std::string_view unknown_argument;   // the first unknown one, when refusing for that reason
    std::string refusal;                 // when refuse_argument: the message, newline included
    std::optional<turn_fds> take_turns;  // checked: open, distinct, readable and writable
    int counted_runs = DEFAULT_COUNTED_RUNS;  // with count_instructions: 1 .. MAX_COUNTED_RUNS
};

action_choice choose_action(int argc, const char* const* argv);
std::string help_text();
std::string version_text();
// "kexbench: unknown argument 'ARG' (see --help)\n"
std::string unknown_argument_text(std::string_view argument);
