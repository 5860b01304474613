#include "replaced_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace kexbench::bench {

namespace {

// The temporary name is not a "<N>.txt" name, so no reader of result folders picks it up.
constexpr const char kTemporarySuffix[] = ".partial-XXXXXX";

ReplaceResult failed(const char* step, int os_error) { return {false, step, os_error}; }

// The content, then the flush, the sync and the close, each checked; closes the stream in every
// case.
ReplaceResult fill_stream(std::FILE* file, const std::function<bool(std::FILE*)>& fill) {
    bool written = fill(file) && std::fflush(file) == 0;
    if (written) {
        // A file complete in the page cache can still be lost if the machine stops before it
        // reaches the disk, so the data is synced before the rename makes it the real file.
        // Devices and pipes cannot be synced (EINVAL); a stream without a descriptor has nothing
        // to sync.
        const int fd = fileno(file);
        written = fd < 0 || fsync(fd) == 0 || errno == EINVAL;
    }
    if (!written) {
        const int os_error = errno;
        std::fclose(file);
        return failed("write", os_error);
    }
    if (std::fclose(file) != 0) return failed("write", errno);
    return {true, "", 0};
}

mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A file written but not yet in place: `temporary` is renamed over `name` to finish it; empty
// when the name is a device or pipe, which was written in place.
struct PreparedFile {
    ReplaceResult result;
    std::string name;
    std::string temporary;
};

// Everything of replace_file but the rename, without the translation of ENOMEM; on failure
// nothing is left behind.
PreparedFile prepare_or_fail(const char* name, const std::function<bool(std::FILE*)>& fill,
                             StreamOpener open_stream) {
    PreparedFile prepared{{}, name, ""};
    struct stat existing {};
    if (stat(name, &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            prepared.result = failed("create", EISDIR);
            return prepared;
        }
        if (!S_ISREG(existing.st_mode)) {
            // A device or a pipe holds no earlier content to protect and cannot be renamed over.
            const int fd = open(name, O_WRONLY | O_TRUNC | O_CLOEXEC);
            std::FILE* file = fd >= 0 ? open_stream(fd) : nullptr;
            if (file == nullptr) {
                const int os_error = errno;
                if (fd >= 0) close(fd);
                prepared.result = failed("create", os_error);
                return prepared;
            }
            prepared.result = fill_stream(file, fill);
            return prepared;
        }
    }

    // On the stack: the names replaced here are short ("20.txt", "context.txt").
    char temporary_name[64];
    const int length =
        std::snprintf(temporary_name, sizeof temporary_name, "%s%s", name, kTemporarySuffix);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof temporary_name) {
        prepared.result = failed("create", ENAMETOOLONG);
        return prepared;
    }
    const int fd = mkstemp(temporary_name);
    if (fd < 0) {
        prepared.result = failed("create", errno);
        return prepared;
    }
    // mkstemp creates the file private to its owner; the file gets the usual permissions.
    std::FILE* file = nullptr;
    if (fchmod(fd, 0666 & ~current_umask()) != 0 || (file = open_stream(fd)) == nullptr) {
        const int os_error = errno;
        close(fd);
        unlink(temporary_name);
        prepared.result = failed("create", os_error);
        return prepared;
    }
    prepared.result = fill_stream(file, fill);
    if (!prepared.result.ok) {
        unlink(temporary_name);
        return prepared;
    }
    prepared.temporary = temporary_name;
    return prepared;
}

// Puts a prepared file in place; on failure removes its temporary file.
ReplaceResult finish(const PreparedFile& prepared) {
    if (prepared.temporary.empty()) return prepared.result;
    if (rename(prepared.temporary.c_str(), prepared.name.c_str()) != 0) {
        const int os_error = errno;
        unlink(prepared.temporary.c_str());
        return failed("create", os_error);
    }
    return prepared.result;
}

void discard(const PreparedFile& prepared) {
    if (!prepared.temporary.empty()) unlink(prepared.temporary.c_str());
}

NamedReplaceResult named(const std::string& name, const ReplaceResult& replaced) {
    NamedReplaceResult result{};
    std::snprintf(result.name, sizeof result.name, "%s", name.c_str());
    result.ok = replaced.ok;
    result.failed_step = replaced.failed_step;
    result.os_error = replaced.os_error;
    return result;
}

}  // namespace

std::FILE* open_write_stream(int fd) { return fdopen(fd, "w"); }

ReplaceResult replace_file(const char* name, const std::function<bool(std::FILE*)>& fill,
                           StreamOpener open_stream) {
    const PreparedFile prepared = prepare_or_fail(name, fill, open_stream);
    const ReplaceResult result = prepared.result.ok ? finish(prepared) : prepared.result;
    // A stream that cannot allocate its buffer or itself is the program running out of memory,
    // which ends the program one way wherever it happens.
    if (!result.ok && result.os_error == ENOMEM) throw std::bad_alloc();
    return result;
}

NamedReplaceResult replace_named_file(const std::string& name,
                                      const std::function<bool(std::FILE*)>& fill,
                                      StreamOpener open_stream) {
    return named(name, replace_file(name.c_str(), fill, open_stream));
}

NamedReplaceResult replace_named_files_together(const std::vector<FileToReplace>& files,
                                                StreamOpener open_stream) {
    std::vector<PreparedFile> prepared;
    prepared.reserve(files.size());
    // Named after the last file when all land: for a count, "<N>.txt".
    NamedReplaceResult outcome = named(files.empty() ? "" : files.back().name, {true, "", 0});
    for (const FileToReplace& file : files) {
        prepared.push_back(prepare_or_fail(file.name.c_str(), file.fill, open_stream));
        if (!prepared.back().result.ok) {
            outcome = named(file.name, prepared.back().result);
            break;
        }
    }
    if (outcome.ok) {
        // Renames within one folder fail only when a name changed kind since it was checked;
        // then the new files already in place go again, so that none stands alone.
        for (std::size_t i = 0; i < prepared.size() && outcome.ok; ++i) {
            const ReplaceResult done = finish(prepared[i]);
            if (done.ok) continue;
            outcome = named(prepared[i].name, done);
            for (std::size_t j = 0; j < i; ++j) {
                if (!prepared[j].temporary.empty()) unlink(prepared[j].name.c_str());
            }
            for (std::size_t j = i + 1; j < prepared.size(); ++j) discard(prepared[j]);
        }
    } else {
        for (const PreparedFile& file : prepared) discard(file);
    }
    if (!outcome.ok && outcome.os_error == ENOMEM) throw std::bad_alloc();
    return outcome;
}

}  // namespace kexbench::bench
