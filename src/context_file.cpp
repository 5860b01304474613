#include "context_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kexbench::bench {

namespace {

namespace fmt = kexbench::formats;

std::string iso_8601_utc(std::time_t when) {
    // The format's years run from 0000 to 9999; a clock outside them has no sensible time.
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr || utc.tm_year < -1900 || utc.tm_year > 9999 - 1900)
        return "unknown";
    return fmt::format_utc_time(fmt::UtcSeconds(std::chrono::seconds(when)));
}

ContextFileResult failed(const char* step, int os_error) { return {false, step, os_error}; }

}  // namespace

std::string format_context_header(const GatheredContext& context) {
    return fmt::context_text(context.recorded);
}

std::string format_finished_line(std::time_t finished) {
    return fmt::context_line(fmt::context_key("finished"), iso_8601_utc(finished));
}

ContextFileResult write_context_header(const GatheredContext& context) {
    const std::string header = format_context_header(context);
    return replace_file(kContextFileName, [&header](std::FILE* file) {
        return std::fputs(header.c_str(), file) >= 0;
    });
}

ContextFileResult append_finished_line(std::time_t finished) {
    const std::string text = format_finished_line(finished);
    // No O_CREAT: a "finished:" line without its header would describe nothing.
    const int fd = ::open(kContextFileName, O_WRONLY | O_APPEND | O_CLOEXEC);
    std::FILE* file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (file == nullptr) {
        const int os_error = errno;
        if (fd >= 0) ::close(fd);
        return failed("write", os_error);
    }
    const bool written = std::fputs(text.c_str(), file) >= 0 && std::fflush(file) == 0;
    const int write_error = errno;
    if (std::fclose(file) != 0 && written) return failed("write", errno);
    if (!written) return failed("write", write_error);
    return {true, "", 0};
}

std::string context_file_failure_message(const ContextFileResult& result) {
    return std::string("kexbench: cannot ") + result.failed_step + " " + kContextFileName + ": " +
           std::strerror(result.os_error);
}

}  // namespace kexbench::bench
