#include "command_line.hpp"

#include <string_view>

#include "crypto.hpp"

#ifndef KEXBENCH_VERSION
#define KEXBENCH_VERSION "unknown"
#endif

program_action choose_action(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") return program_action::show_help;
        if (argument == "--version") return program_action::show_version;
    }
    return program_action::sweep;
}

std::string help_text() {
    return "Usage: kexbench [--help | --version]\n"
           "\n"
           "Measures what an N-party pairwise X25519 key setup costs, for N = 3 to 20 parties,\n"
           "1000 runs each. In every run each party draws a fresh secret key from /dev/urandom,\n"
           "derives its public key, and derives a shared key with every other party.\n"
           "\n"
           "Writes 3.txt ... 20.txt into the current directory (replacing files of those names):\n"
           "the cycle count of each run, comma-terminated. Prints a summary block per party\n"
           "count on standard output; the run context, warnings and progress go to standard\n"
           "error. A full sweep takes a few minutes of one core (about 4.5 minutes with\n"
           "libsodium on a 2 GHz server core).\n"
           "\n"
           "Other arguments are ignored.\n";
}

std::string version_text() {
    return std::string("kexbench ") + KEXBENCH_VERSION + " (" + crypto_backend_description() +
           ")\n";
}
