// Runs a program in a given working directory with its output sent to files, and returns how it
// ended, or stops it once its standard output shows a given text; for tests that drive the real
// binaries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ProcessOutcome {
    bool exited = false;  // false: killed by a signal
    int exit_status = -1;
    std::string standard_output;  // only when stdout_path was left empty
    std::string standard_error;
};

struct ProcessRequest {
    std::string program;
    std::vector<std::string> arguments;
    std::filesystem::path working_directory;
    std::vector<std::string> extra_environment;  // "NAME=value"
    std::string stdout_path;  // empty: a file in the working directory's parent is used
};

ProcessOutcome run_process(const ProcessRequest& request);

// Like run_process, with standard output read through a pipe: once it contains stop_marker (or
// after timeout_seconds, or at the program's end) the program is killed and what it wrote so far
// is returned; standard_output ends at the read that completed the marker.
ProcessOutcome run_process_until_output(const ProcessRequest& request,
                                        const std::string& stop_marker, int timeout_seconds);
