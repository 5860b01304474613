// The only arguments kexbench knows, --help (-h) and --version, and the texts they print;
// every other argument is ignored, so the sweep itself never depends on the command line.
#pragma once

#include <string>

enum class program_action { sweep, show_help, show_version };

program_action choose_action(int argc, const char* const* argv);
std::string help_text();
std::string version_text();
