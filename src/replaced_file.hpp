// Replaces a file in the working directory as a whole, for the result files and context.txt:
// a reader sees the old file or the complete new one, never a part. Offers replace_file(),
// replace_named_file(), which also keeps the name for the error message, and
// replace_named_files_together() for files that only mean something as a set.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kexbench::bench {

struct ReplaceResult {
    bool ok = false;
    const char* failed_step = "";  // "create" or "write" when !ok
    int os_error = 0;              // errno of the failed step
};

// How the descriptor of the file being written becomes a stream; the default is fdopen. The
// stream owns the descriptor. Tests pass streams that fail at a chosen step.
using StreamOpener = std::FILE* (*)(int fd);
std::FILE* open_write_stream(int fd);

// `fill` writes the content and returns false at the first failed write. It writes to a
// temporary file next to `name` that is renamed over it once every write, the flush, the sync and
// the close have succeeded; on failure the temporary file is removed and an earlier file stays
// as it was. A name taken by a device or pipe is written in place; a folder is EISDIR at "create".
// Throws std::bad_alloc, after cleaning up, when a step fails for lack of memory (ENOMEM).
ReplaceResult replace_file(const char* name, const std::function<bool(std::FILE*)>& fill,
                           StreamOpener open_stream = open_write_stream);

// ReplaceResult with the name of the file, for one party count's files.
struct NamedReplaceResult {
    char name[24];  // "3.txt" ... "20.readings.txt"
    bool ok;
    const char* failed_step;  // "create" or "write" when !ok
    int os_error;             // errno of the failed step
};

// replace_file() on `name`, which the result keeps.
NamedReplaceResult replace_named_file(const std::string& name,
                                      const std::function<bool(std::FILE*)>& fill,
                                      StreamOpener open_stream = open_write_stream);

struct FileToReplace {
    std::string name;
    std::function<bool(std::FILE*)> fill;
};

// Replaces `files` as one: each is written to its temporary file first, and only when all are
// complete are they renamed over their names, in order. On failure no new file stays (the
// temporaries and any new file already renamed are removed) and the result names the file that
// failed (the last file when all succeed); a failure before the renames leaves every earlier file
// as it was.
NamedReplaceResult replace_named_files_together(const std::vector<FileToReplace>& files,
                                                StreamOpener open_stream = open_write_stream);

}  // namespace kexbench::bench
