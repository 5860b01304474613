#include "input/run_context.hpp"

#include <utility>

#include "input/result_file.hpp"

namespace kexbench::report {

using formats::ContextKey;
using formats::ContextType;

std::vector<ContextEntry> context_entries(const RunContext& context) {
    std::vector<ContextEntry> entries;
    for (const ContextKey& key : formats::kContextKeys) {
        auto value = formats::context_value(context, key);
        if (!value) continue;
        std::string text = formats::context_value_text(*value);
        entries.push_back({std::string(key.name), key.type, std::move(*value), std::move(text)});
    }
    return entries;
}

RunContext parse_run_context(std::string_view text, const std::string& source) {
    RunContext context;
    std::size_t line_number = 0;
    // Where each known key was given: a second value would silently replace the first.
    std::vector<std::pair<std::string_view, std::size_t>> given;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;

        const std::string where = source + ": line " + std::to_string(line_number) + ": ";
        const auto entry = formats::split_context_line(line);
        if (!entry) throw InputError(where + "expected 'key: value'");
        const auto [key, value] = *entry;
        for (const ContextKey& known : formats::kContextKeys) {
            if (known.name != key) continue;
            for (const auto& [earlier_key, earlier_line] : given)
                if (earlier_key == known.name)
                    throw InputError(source + ": lines " + std::to_string(earlier_line) + " and " +
                                     std::to_string(line_number) + " both give " +
                                     std::string(key) + " (a key is given once)");
            given.emplace_back(known.name, line_number);
            const auto parsed = formats::parse_context_value(known.type, value);
            if (!parsed)
                throw InputError(where + std::string(key) + " should be " +
                                 std::string(formats::context_value_form(known.type)) + ", not '" +
                                 std::string(value) + "'");
            formats::set_context_value(context, known, *parsed);
        }
    }
    return context;
}

std::optional<RunContext> read_run_context(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kContextFileName;
    const std::optional<std::string> content = read_regular_file_if_present(path);
    if (!content) return std::nullopt;
    return parse_run_context(*content, path.string());
}

}  // namespace kexbench::report
