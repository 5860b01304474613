#include "terminal_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

// Appends what one read gives; false at the end of the stream (for a terminal: EIO once the
// program is gone and everything it wrote has been read).
bool read_some(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return got < 0 && errno == EINTR;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
}

}  // namespace

TerminalOutcome run_on_terminal(const ProcessRequest& request, bool stdout_on_terminal,
                                const std::string& stop_marker, int timeout_seconds) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), request.extra_environment.begin(),
                       request.extra_environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments{request.program};
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Raw mode: the bytes arrive as written, without \n becoming \r\n.
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    int output_pipe[2] = {-1, -1};
    if (!stdout_on_terminal && pipe(output_pipe) != 0) throw std::runtime_error("pipe failed");

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null_input = open("/dev/null", O_RDONLY);
        const int out = stdout_on_terminal ? slave : output_pipe[1];
        if (null_input < 0 || dup2(null_input, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(slave, STDERR_FILENO) < 0 || chdir(request.working_directory.c_str()) != 0) {
            _exit(127);
        }
        closefrom(STDERR_FILENO + 1);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
    if (!stdout_on_terminal) close(output_pipe[1]);

    TerminalOutcome outcome;
    const std::string& watched = stdout_on_terminal ? outcome.terminal : outcome.standard_output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool terminal_open = true;
    bool output_open = !stdout_on_terminal;
    while ((terminal_open || output_open) && !outcome.stop_marker_seen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd streams[2] = {{terminal_open ? master : -1, POLLIN, 0},
                             {output_open ? output_pipe[0] : -1, POLLIN, 0}};
        if (poll(streams, 2, static_cast<int>(left.count())) <= 0) break;
        if (streams[0].revents != 0) terminal_open = read_some(master, outcome.terminal);
        if (streams[1].revents != 0)
            output_open = read_some(output_pipe[0], outcome.standard_output);
        outcome.stop_marker_seen = watched.find(stop_marker) != std::string::npos;
    }
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
    // The program is gone: read what it wrote before, to the end of each stream.
    while (terminal_open) terminal_open = read_some(master, outcome.terminal);
    while (output_open) output_open = read_some(output_pipe[0], outcome.standard_output);
    close(master);
    if (!stdout_on_terminal) close(output_pipe[0]);
    return outcome;
}
