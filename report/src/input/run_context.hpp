// Reads a sweep's context.txt: the build, host and time facts kexbench records with its results.
// Offers parse_run_context() and read_run_context() into the formats' RunContext; unknown keys are
// ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/context_format.hpp"

namespace kexbench::report {

using formats::kContextFileName;
using formats::kMaxPlausibleCounterHz;
using formats::kMinPlausibleCounterHz;
using formats::RunContext;
using formats::UtcSeconds;

// A known key that is present: its type, from the format, its value, and the value's text as
// the file has it.
struct ContextEntry {
    std::string key;
    formats::ContextType type;
    formats::ContextValue value;
    std::string text;
    bool operator==(const ContextEntry&) const = default;
};

// The known keys that are present, in the file's order.
std::vector<ContextEntry> context_entries(const RunContext& context);

// "2026-12-20T09:43:28Z" (UTC, whole seconds), or nothing for any other text.
using formats::format_utc_time;
using formats::parse_utc_time;

// `source` names the file in messages. A line that is not "key: value", a known key with a
// value of the wrong form, or a known key given twice, is an InputError naming the file and the
// line numbers.
RunContext parse_run_context(std::string_view text, const std::string& source);

// The folder's context.txt, or nothing when the folder has none.
std::optional<RunContext> read_run_context(const std::filesystem::path& folder);

}  // namespace kexbench::report
