#include "command_line.hpp"

#include <string_view>

#include "crypto.hpp"

#ifndef KEXBENCH_VERSION
#define KEXBENCH_VERSION "unknown"
#endif

action_choice choose_action(int argc, const char* const* argv) {
    // An unknown argument anywhere wins over --help and --version: it may be a mistyped option
    // that the user expected to change the sweep.
    action_choice choice{program_action::sweep, {}};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            if (choice.action == program_action::sweep) choice.action = program_action::show_help;
        } else if (argument == "--version") {
            if (choice.action == program_action::sweep) {
                choice.action = program_action::show_version;
            }
        } else {
            return {program_action::refuse_argument, argument};
        }
    }
    return choice;
}

std::string help_text() {
    return "Usage: kexbench [--help | --version]\n"
           "\n"
           "Measures what an N-party pairwise X25519 key setup costs, for N = 3 to 20 parties,\n"
           "1000 runs each. In every run each party draws a fresh secret key from /dev/urandom,\n"
           "derives its public key, and derives a shared key with every other party.\n"
           "\n"
           "Writes 3.txt ... 20.txt into the current directory (replacing files of those names):\n"
           "the cycle count of each run, comma-terminated; and context.txt: the build, crypto\n"
           "library, CPU, counter frequency and start and end times of the sweep. Prints a\n"
           "summary block per party count on standard output; the run context, warnings and\n"
           "progress go to standard error. A full sweep takes a few minutes of one core (about\n"
           "2 minutes with libsodium on a 2.6 GHz server core). Pin it for steadier figures:\n"
           "taskset -c 2 kexbench. Analyse the results with kexbench-report.\n"
           "\n"
           "Any other argument is refused with exit status 2, before anything is run or\n"
           "written.\n";
}

std::string unknown_argument_text(std::string_view argument) {
    return "kexbench: unknown argument '" + std::string(argument) + "' (see --help)\n";
}

std::string version_text() {
    return std::string("kexbench ") + KEXBENCH_VERSION + " (" + crypto_backend_description() +
           ")\n";
}
