// Runs a program in a given working directory with its output sent to files, and returns how it
// ended; for tests that drive the real binaries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct process_outcome {
    bool exited = false;  // false: killed by a signal
    int exit_status = -1;
    std::string standard_output;  // only when stdout_path was left empty
    std::string standard_error;
};

struct process_request {
    std::string program;
    std::vector<std::string> arguments;
    std::filesystem::path working_directory;
    std::vector<std::string> extra_environment;  // "NAME=value"
    std::string stdout_path;  // empty: a file in the working directory's parent is used
};

process_outcome run_process(const process_request& request);
