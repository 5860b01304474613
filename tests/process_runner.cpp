#include "process_runner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

process_outcome run_process(const process_request& request) {
    const auto capture_dir = request.working_directory.parent_path();
    const std::string tag =
        std::to_string(getpid()) + "-" + request.working_directory.filename().string();
    const std::string stdout_path = request.stdout_path.empty()
                                        ? (capture_dir / (tag + ".stdout")).string()
                                        : request.stdout_path;
    const std::string stderr_path = (capture_dir / (tag + ".stderr")).string();

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), request.extra_environment.begin(),
                       request.extra_environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_storage{request.program};
    argv_storage.insert(argv_storage.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            chdir(request.working_directory.c_str()) != 0) {
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");

    process_outcome outcome;
    outcome.exited = WIFEXITED(status);
    outcome.exit_status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.standard_error = slurp(stderr_path);
    std::filesystem::remove(stderr_path);
    // A caller-chosen destination may be a device such as /dev/full, which reads forever.
    if (request.stdout_path.empty()) {
        outcome.standard_output = slurp(stdout_path);
        std::filesystem::remove(stdout_path);
    }
    return outcome;
}
