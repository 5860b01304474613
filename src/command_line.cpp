#include "command_line.hpp"

#include <charconv>
#include <string_view>

#include "crypto.hpp"

#ifndef KEXBENCH_VERSION
#define KEXBENCH_VERSION "unknown"
#endif

namespace {

constexpr std::string_view TAKE_TURNS = "--take-turns";
constexpr std::string_view RUNS_OPTION = "--runs";

// 1 .. MAX_COUNTED_RUNS written as plain decimal digits, or nothing.
std::optional<int> parse_counted_runs(std::string_view text) {
    if (text.empty() || text.size() > 4 || text.front() == '0') return std::nullopt;
    int runs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), runs);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (runs < 1 || runs > MAX_COUNTED_RUNS) return std::nullopt;
    return runs;
}

action_choice refuse(std::string message) {
    return {program_action::refuse_argument,
            {},
            "kexbench: " + message + "\n",
            std::nullopt,
            DEFAULT_COUNTED_RUNS};
}

}  // namespace

action_choice choose_action(int argc, const char* const* argv) {
    // A refused argument anywhere wins over --help and --version: it may be a mistyped option
    // that the user expected to change the sweep.
    action_choice choice{program_action::sweep, {}, "", std::nullopt, DEFAULT_COUNTED_RUNS};
    bool count_instructions = false;
    std::optional<int> counted_runs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            if (choice.action == program_action::sweep) choice.action = program_action::show_help;
        } else if (argument == "--version") {
            if (choice.action == program_action::sweep) {
                choice.action = program_action::show_version;
            }
        } else if (argument == TAKE_TURNS || argument.starts_with("--take-turns=")) {
            std::string_view value;
            if (argument != TAKE_TURNS) {
                value = argument.substr(TAKE_TURNS.size() + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return refuse("--take-turns needs IN_FD,OUT_FD (see --help)");
            }
            if (choice.take_turns) return refuse("--take-turns is given twice");
            const std::optional<turn_fds> fds = parse_turn_fds(value);
            if (!fds) {
                return refuse("--take-turns wants IN_FD,OUT_FD, two descriptor numbers, not '" +
                              std::string(value) + "' (see --help)");
            }
            const std::string problem = turn_fds_problem(*fds);
            if (!problem.empty())
                return refuse("--take-turns " + std::string(value) + ": " + problem);
            choice.take_turns = fds;
        } else if (argument == "--count-instructions") {
            count_instructions = true;
        } else if (argument == RUNS_OPTION || argument.starts_with("--runs=")) {
            std::string_view value;
            if (argument != RUNS_OPTION) {
                value = argument.substr(RUNS_OPTION.size() + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return refuse("--runs needs a number of runs, 1 to 1000 (see --help)");
            }
            if (counted_runs) return refuse("--runs is given twice");
            counted_runs = parse_counted_runs(value);
            if (!counted_runs)
                return refuse("--runs wants a whole number from 1 to 1000, not '" +
                              std::string(value) + "'");
        } else {
            return {program_action::refuse_argument, argument, unknown_argument_text(argument),
                    std::nullopt, DEFAULT_COUNTED_RUNS};
        }
    }
    if (counted_runs && !count_instructions)
        return refuse(
            "--runs only goes with --count-instructions: the timed sweep always has "
            "1000 runs per count");
    if (count_instructions && choice.take_turns)
        return refuse(
            "--count-instructions does not take turns: counts do not depend on what "
            "else runs");
    if (count_instructions) {
        if (choice.action == program_action::sweep)
            choice.action = program_action::count_instructions;
        choice.counted_runs = counted_runs.value_or(DEFAULT_COUNTED_RUNS);
    }
    return choice;
}

std::string help_text() {
    return "Usage: kexbench [--help | --version] [--take-turns IN_FD,OUT_FD]\n"
           "       kexbench --count-instructions [--runs R]   (under valgrind --tool=callgrind)\n"
           "\n"
           "Measures what an N-party pairwise X25519 key setup costs, for N = 3 to 20 parties,\n"
           "1000 runs each. In every run each party draws a fresh secret key from /dev/urandom,\n"
           "derives its public key, and derives a shared key with every other party.\n"
           "\n"
           "Writes 3.txt ... 20.txt into the current directory (replacing files of those names):\n"
           "the cycle count of each run, comma-terminated; beside each, N.readings.txt: per run,\n"
           "one line \"CHAIN_TICKS CANARY_TICKS REFERENCE_TICKS CPU_US REFERENCE_CPU_US\": the\n"
           "counter ticks of 32768 dependent adds (core clock = 32768 x tsc_hz / CHAIN_TICKS)\n"
           "and of a vector-multiply canary that slows when another thread shares the core\n"
           "(0 without AVX), both taken just before the run, of one key exchange on fixed\n"
           "inputs taken just after it, all outside its windows, and the process CPU time in\n"
           "microseconds of the run and of that key exchange, which tell one that shared its CPU;\n"
           "and context.txt: the build, crypto library, CPU, counter frequency, the readings'\n"
           "lengths and start and end times of the sweep.\n"
           "Prints a summary block per party count on standard output; the run context, warnings\n"
           "and progress go to standard error. A full sweep takes a few minutes of one core\n"
           "(about 2 minutes with libsodium on a 2.6 GHz server core). Pin it for steadier\n"
           "figures: taskset -c 2 kexbench. Analyse the results with kexbench-report.\n"
           "\n"
           "--take-turns IN_FD,OUT_FD\n"
           "    Take turns with a partner process, run by run: before each run wait for one byte\n"
           "    on descriptor IN_FD, after it write one byte to OUT_FD, both outside the measured\n"
           "    windows. Files, summaries and progress are written before the byte goes out, and\n"
           "    the first byte is awaited before anything else. Two sweeps pinned to one CPU and\n"
           "    connected crosswise (scripts/compare.sh --schedule lockstep) then see the same\n"
           "    state of the machine, run for run. The bytes number the turns of the pair: the\n"
           "    one that grants turn k (counted over both sides from 1) holds k mod 256, so a\n"
           "    side reads 1 or 2 first and then 2 more each time, and after turn k it writes\n"
           "    k + 1. If the partner closes its end, a read or write fails, no byte comes for\n"
           "    60 s, a byte is out of that order, a second one waits behind it, or the partner\n"
           "    has not read the byte given to it before, the runs did not alternate: the\n"
           "    sweep stops with exit status 1 and no\n"
           "    result file for the count in progress; a partner gone after the last run is a\n"
           "    clean end. context.txt says take_turns: yes.\n"
           "\n"
           "--count-instructions [--runs R]\n"
           "    Count the instructions of every stored window instead of timing it, under\n"
           "    Valgrind: valgrind --tool=callgrind --combine-dumps=yes kexbench\n"
           "    --count-instructions. R runs per count (1 to 1000, default 10); after each\n"
           "    window, callgrind dumps its count labelled \"kexbench window N=<N> run=<i>\".\n"
           "    Writes context.txt and no result files, and prints \"Counted <N> parties,\n"
           "    <R> runs\" per count; scripts/count-instructions.sh runs it and turns the\n"
           "    dumps into <N>.instructions.txt. Refused outside Valgrind (exit status 1);\n"
           "    --runs without --count-instructions is refused (exit status 2).\n"
           "\n"
           "Any other argument, or a --take-turns value that is not two open, different\n"
           "descriptors (IN_FD readable, OUT_FD writable, neither 1 nor 2), is refused with exit\n"
           "status 2, before anything is run or written.\n";
}

std::string unknown_argument_text(std::string_view argument) {
    return "kexbench: unknown argument '" + std::string(argument) + "' (see --help)\n";
}

std::string version_text() {
    return std::string("kexbench ") + KEXBENCH_VERSION + " (" + crypto_backend_description() +
           ")\n";
}
