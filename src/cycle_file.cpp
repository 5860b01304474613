#include "cycle_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>

#include "party.hpp"

namespace {

// The temporary name is not a "<N>.txt" name, so no reader of result folders picks it up.
constexpr const char TEMPORARY_SUFFIX[] = ".partial-XXXXXX";

cycle_file_result& fail(cycle_file_result& result, const char* step, int os_error) {
    result.ok = false;
    result.failed_step = step;
    result.os_error = os_error;
    return result;
}

// "%lu," for every run, then the flush, the sync and the close, each checked; closes the stream
// in every case.
cycle_file_result& fill_stream(std::FILE* file, const std::uint64_t* cycle_results,
                               cycle_file_result& result) {
    bool written = true;
    for (int i = 0; i < RUNS && written; ++i) {
        written = std::fprintf(file, "%" PRIu64 ",", cycle_results[i]) >= 0;
    }
    written = written && std::fflush(file) == 0;
    if (written) {
        // A file complete in the page cache can still be lost if the machine stops before it
        // reaches the disk, so the data is synced before the rename makes it the result file.
        // Devices and pipes cannot be synced (EINVAL); a stream without a descriptor has nothing
        // to sync.
        const int fd = fileno(file);
        written = fd < 0 || fsync(fd) == 0 || errno == EINVAL;
    }
    if (!written) {
        const int os_error = errno;
        std::fclose(file);
        return fail(result, "write", os_error);
    }
    if (std::fclose(file) != 0) return fail(result, "write", errno);
    result.ok = true;
    return result;
}

mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

std::FILE* open_cycle_stream(int fd) { return fdopen(fd, "w"); }

cycle_file_result write_cycle_file(int party_count, const std::uint64_t* cycle_results,
                                   cycle_stream_opener open_stream) {
    cycle_file_result result{};
    std::snprintf(result.name, sizeof result.name, "%d.txt", party_count);

    struct stat existing {};
    if (stat(result.name, &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return fail(result, "create", EISDIR);
        }
        if (!S_ISREG(existing.st_mode)) {
            // A device or a pipe holds no earlier result to protect and cannot be renamed over.
            const int fd = open(result.name, O_WRONLY | O_TRUNC | O_CLOEXEC);
            std::FILE* file = fd >= 0 ? open_stream(fd) : nullptr;
            if (file == nullptr) {
                const int os_error = errno;
                if (fd >= 0) close(fd);
                return fail(result, "create", os_error);
            }
            return fill_stream(file, cycle_results, result);
        }
    }

    char temporary_name[sizeof result.name + sizeof TEMPORARY_SUFFIX];
    std::snprintf(temporary_name, sizeof temporary_name, "%s%s", result.name, TEMPORARY_SUFFIX);
    const int fd = mkstemp(temporary_name);
    if (fd < 0) return fail(result, "create", errno);
    // mkstemp creates the file private to its owner; a result file gets the usual permissions.
    std::FILE* file = nullptr;
    if (fchmod(fd, 0666 & ~current_umask()) != 0 || (file = open_stream(fd)) == nullptr) {
        const int os_error = errno;
        close(fd);
        unlink(temporary_name);
        return fail(result, "create", os_error);
    }
    if (!fill_stream(file, cycle_results, result).ok) {
        unlink(temporary_name);
        return result;
    }
    if (rename(temporary_name, result.name) != 0) {
        const int os_error = errno;
        unlink(temporary_name);
        return fail(result, "create", os_error);
    }
    return result;
}
