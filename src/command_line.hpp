// The only arguments kexbench knows, --help (-h) and --version, and the texts they print;
// any other argument is refused, so that a typo never starts a sweep that replaces result files.
#pragma once

#include <string>
#include <string_view>

enum class program_action { sweep, show_help, show_version, refuse_argument };

struct action_choice {
    program_action action;
    std::string_view unknown_argument;  // the first one, when action is refuse_argument
};

action_choice choose_action(int argc, const char* const* argv);
std::string help_text();
std::string version_text();
// "kexbench: unknown argument 'ARG' (see --help)\n"
std::string unknown_argument_text(std::string_view argument);
