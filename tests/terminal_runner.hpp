// Runs a program with its standard error on a pseudo-terminal (and standard output too, or on a
// pipe), as a user at a terminal runs it; stops it once a given text appears. For end-to-end tests.
#pragma once

#include <string>

#include "process_runner.hpp"

struct TerminalOutcome {
    std::string terminal;         // every byte written to the terminal, untranslated (raw mode)
    std::string standard_output;  // empty when standard output is the terminal
    bool stop_marker_seen = false;
};

// Standard input is /dev/null. Once stop_marker appears on standard output (on the terminal when
// stdout_on_terminal), or after timeout_seconds, the program is killed; what it wrote before is
// all returned, the terminal drained to its end.
TerminalOutcome run_on_terminal(const ProcessRequest& request, bool stdout_on_terminal,
                                const std::string& stop_marker, int timeout_seconds);
