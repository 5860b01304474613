// The sweep's context.txt in the working directory: the run context as "key: value" lines, written
// atomically before the first run, and the "finished:" line appended after the last count.
#pragma once

#include <ctime>
#include <string>

#include "context_gathering.hpp"
#include "formats/context_format.hpp"
#include "replaced_file.hpp"

namespace kexbench::bench {

using kexbench::formats::kContextFileName;

using ContextFileResult = ReplaceResult;

// Every key the record holds, in the format's order ("started:" last: "finished:" is not known
// yet); values are flattened to one line each. The readings' keys only when they were recorded.
std::string format_context_header(const GatheredContext& context);
std::string format_finished_line(std::time_t finished);

// Replaces context.txt through replace_file, so that a reader sees the old file or the whole new
// header, never a part.
ContextFileResult write_context_header(const GatheredContext& context);
// Appends to the context.txt the header created; fails if it is gone.
ContextFileResult append_finished_line(std::time_t finished);

// "kexbench: cannot create context.txt: Is a directory" (no newline).
std::string context_file_failure_message(const ContextFileResult& result);

}  // namespace kexbench::bench
