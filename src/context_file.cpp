#include "context_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Readers split the file at newlines, so a value keeps to one line: control characters (say, a
// newline in a CPU name) become spaces, outer spaces go, and nothing at all reads "unknown".
std::string single_line(std::string value) {
    for (char& c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    const auto first = value.find_first_not_of(' ');
    if (first == std::string::npos) return "unknown";
    return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

std::string line(const char* key, const std::string& value) {
    return std::string(key) + ": " + single_line(value) + "\n";
}

std::string iso_8601_utc(std::time_t when) {
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr) return "unknown";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

long long whole_hz(double hz) { return std::isfinite(hz) && hz > 0 ? std::llround(hz) : 0; }

std::string governor_value(const std::vector<std::string>& governors) {
    if (governors.empty()) return "unavailable";
    std::string value;
    for (const std::string& governor : governors) value += (value.empty() ? "" : ",") + governor;
    return value;
}

// Closes on destruction unless the close was already done (and checked) by close_checked.
class file_descriptor {
  public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;

    bool is_open() const { return fd_ >= 0; }

    // write(2) may write less than asked; carries on until all is written or it fails.
    bool write_all(const std::string& text) const {
        const char* position = text.data();
        std::size_t remaining = text.size();
        while (remaining > 0) {
            const ssize_t written = ::write(fd_, position, remaining);
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            position += written;
            remaining -= static_cast<std::size_t>(written);
        }
        return true;
    }

    bool close_checked() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

context_file_result failed(const char* step, int os_error) { return {false, step, os_error}; }

}  // namespace

std::string format_context_header(const run_context& context) {
    return line("kexbench", context.version) + line("crypto", context.crypto_backend) +
           line("compiler", context.compiler) + line("flags", context.build_flags) +
           line("cpu", context.cpu_model) + line("cpus", context.allowed_cpus) +
           line("tsc_invariant", context.tsc_invariant ? "yes" : "no") +
           line("tsc_hz", std::to_string(whole_hz(context.tsc_hz))) +
           line("governor", governor_value(context.governors)) +
           line("kernel", context.kernel_release) + line("started", iso_8601_utc(context.started));
}

std::string format_finished_line(std::time_t finished) {
    return line("finished", iso_8601_utc(finished));
}

context_file_result write_context_header(const run_context& context) {
    // Everything that allocates comes first, so that no exception leaves the temporary file.
    const std::string header = format_context_header(context);
    const std::string temporary =
        std::string(".") + CONTEXT_FILE_NAME + "." + std::to_string(getpid()) + ".tmp";

    ::unlink(temporary.c_str());  // left by a killed process that had this process id
    file_descriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file.is_open()) return failed("create", errno);
    if (!file.write_all(header) || !file.close_checked()) {
        const int os_error = errno;
        ::unlink(temporary.c_str());
        return failed("write", os_error);
    }
    if (std::rename(temporary.c_str(), CONTEXT_FILE_NAME) != 0) {
        const int os_error = errno;
        ::unlink(temporary.c_str());
        return failed("create", os_error);
    }
    return {true, "", 0};
}

context_file_result append_finished_line(std::time_t finished) {
    const std::string text = format_finished_line(finished);
    // No O_CREAT: a "finished:" line without its header would describe nothing.
    file_descriptor file(::open(CONTEXT_FILE_NAME, O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!file.is_open() || !file.write_all(text) || !file.close_checked()) {
        return failed("write", errno);
    }
    return {true, "", 0};
}

std::string context_file_failure_message(const context_file_result& result) {
    return std::string("kexbench: cannot ") + result.failed_step + " " + CONTEXT_FILE_NAME + ": " +
           std::strerror(result.os_error);
}
