#include "context_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

namespace fmt = kexbench::formats;

std::string line(std::string_view key, std::string_view value) {
    return fmt::context_line(key, value);
}

std::string iso_8601_utc(std::time_t when) {
    // The format's years run from 0000 to 9999; a clock outside them has no sensible time.
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr || utc.tm_year < -1900 || utc.tm_year > 9999 - 1900)
        return "unknown";
    return fmt::format_utc_time(fmt::UtcSeconds(std::chrono::seconds(when)));
}

long long whole_hz(double hz) { return std::isfinite(hz) && hz > 0 ? std::llround(hz) : 0; }

std::string governor_value(const std::vector<std::string>& governors) {
    if (governors.empty()) return "unavailable";
    std::string value;
    for (const std::string& governor : governors) value += (value.empty() ? "" : ",") + governor;
    return value;
}

// The readings' setup, only for a sweep that takes readings (the instruction count takes none):
// without these keys a reader sees a folder without readings files, which is what it is.
std::string readings_lines(const run_context& context) {
    using fmt::context_key;
    if (context.clock_chain_adds == 0) return "";
    return line(context_key("clock_chain_adds"), std::to_string(context.clock_chain_adds)) +
           line(context_key("canary"), context.canary) +
           line(context_key("canary_ops"), std::to_string(context.canary_ops)) +
           line(context_key("reference_exchanges"), std::to_string(context.reference_exchanges)) +
           line(context_key("run_cpu_time"), fmt::yes_no(context.run_cpu_time));
}

context_file_result failed(const char* step, int os_error) { return {false, step, os_error}; }

}  // namespace

std::string format_context_header(const run_context& context) {
    using fmt::context_key;
    return line(context_key("kexbench"), context.version) +
           line(context_key("crypto"), context.crypto_backend) +
           line(context_key("crypto_library"), context.crypto_library) +
           line(context_key("crypto_library_sha256"), context.crypto_library_sha256) +
           line(context_key("crypto_code"), context.crypto_code) +
           line(context_key("compiler"), context.compiler) +
           line(context_key("flags"), context.build_flags) +
           line(context_key("cpu"), context.cpu_model) +
           line(context_key("cpus"), context.allowed_cpus) +
           line(context_key("tsc_invariant"), fmt::yes_no(context.tsc_invariant)) +
           line(context_key("tsc_hz"), std::to_string(whole_hz(context.tsc_hz))) +
           line(context_key("governor"), governor_value(context.governors)) +
           line(context_key("kernel"), context.kernel_release) +
           line(context_key("take_turns"), fmt::yes_no(context.take_turns)) +
           readings_lines(context) + line(context_key("counts"), party_counts_text(context.plan)) +
           line(context_key("runs_per_count"), std::to_string(context.plan.runs)) +
           line(context_key("started"), iso_8601_utc(context.started));
}

std::string format_finished_line(std::time_t finished) {
    return line(fmt::context_key("finished"), iso_8601_utc(finished));
}

context_file_result write_context_header(const run_context& context) {
    const std::string header = format_context_header(context);
    return replace_file(CONTEXT_FILE_NAME, [&header](std::FILE* file) {
        return std::fputs(header.c_str(), file) >= 0;
    });
}

context_file_result append_finished_line(std::time_t finished) {
    const std::string text = format_finished_line(finished);
    // No O_CREAT: a "finished:" line without its header would describe nothing.
    const int fd = ::open(CONTEXT_FILE_NAME, O_WRONLY | O_APPEND | O_CLOEXEC);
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

std::string context_file_failure_message(const context_file_result& result) {
    return std::string("kexbench: cannot ") + result.failed_step + " " + CONTEXT_FILE_NAME + ": " +
           std::strerror(result.os_error);
}
