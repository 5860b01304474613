#include "process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// The program's argv and environment (ours plus the request's), built before fork.
struct ExecArguments {
    explicit ExecArguments(const ProcessRequest& request) {
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        environment.insert(environment.end(), request.extra_environment.begin(),
                           request.extra_environment.end());
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        argv_storage.push_back(request.program);
        argv_storage.insert(argv_storage.end(), request.arguments.begin(), request.arguments.end());
        for (std::string& argument : argv_storage) argv.push_back(argument.data());
        argv.push_back(nullptr);
    }
    ExecArguments(const ExecArguments&) = delete;  // envp and argv point into the strings
    ExecArguments& operator=(const ExecArguments&) = delete;
    std::vector<std::string> environment;
    std::vector<std::string> argv_storage;
    std::vector<char*> envp;
    std::vector<char*> argv;
};

}  // namespace

ProcessOutcome run_process(const ProcessRequest& request) {
    const auto capture_dir = request.working_directory.parent_path();
    const std::string tag =
        std::to_string(getpid()) + "-" + request.working_directory.filename().string();
    const std::string stdout_path = request.stdout_path.empty()
                                        ? (capture_dir / (tag + ".stdout")).string()
                                        : request.stdout_path;
    const std::string stderr_path = (capture_dir / (tag + ".stderr")).string();

    ExecArguments exec(request);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            chdir(request.working_directory.c_str()) != 0) {
            _exit(127);
        }
        execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");

    ProcessOutcome outcome;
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

ProcessOutcome run_process_until_output(const ProcessRequest& request,
                                        const std::string& stop_marker, int timeout_seconds) {
    const std::string stderr_path = (request.working_directory.parent_path() /
                                     (std::to_string(getpid()) + "-" +
                                      request.working_directory.filename().string() + ".stderr"))
                                        .string();
    ExecArguments exec(request);
    int output_pipe[2];
    if (pipe(output_pipe) != 0) throw std::runtime_error("pipe failed");

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(output_pipe[1], STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            chdir(request.working_directory.c_str()) != 0) {
            _exit(127);
        }
        close(output_pipe[0]);
        close(output_pipe[1]);
        execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        _exit(127);
    }
    close(output_pipe[1]);

    ProcessOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{output_pipe[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(output_pipe[0], buffer, sizeof buffer);
        if (got <= 0) break;
        outcome.standard_output.append(buffer, static_cast<std::size_t>(got));
        if (outcome.standard_output.find(stop_marker) != std::string::npos) break;
    }
    kill(child, SIGKILL);
    close(output_pipe[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
    outcome.exited = WIFEXITED(status);
    outcome.exit_status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.standard_error = slurp(stderr_path);
    std::filesystem::remove(stderr_path);
    return outcome;
}
