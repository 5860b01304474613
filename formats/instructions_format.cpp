#include "instructions_format.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "context_format.hpp"

namespace kexbench::formats {
namespace {

constexpr std::string_view kLabelPrefix = "kexbench window N=";
constexpr std::string_view kLabelRun = " run=";

// A decimal integer without sign or leading zeros filling all of `text`.
template <typename Integer>
std::optional<Integer> whole_decimal(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

constexpr std::string_view kCountingKeys[] = {"tool", "valgrind", "runs", "event"};

}  // namespace

std::string instructions_file_name(unsigned parties) {
    return std::to_string(parties) + ".instructions.txt";
}

std::string format_instructions(const std::vector<std::uint64_t>& counts) {
    std::string text;
    for (const std::uint64_t count : counts) text += std::to_string(count) + '\n';
    return text;
}

std::vector<std::uint64_t> parse_instructions(std::string_view text) {
    if (text.empty()) throw InstructionsParseError(0, "empty (expected one count per run)");
    if (text.back() != '\n') throw InstructionsParseError(0, "the last line is not ended");
    std::vector<std::uint64_t> counts;
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        const std::string_view field = text.substr(0, end);
        text.remove_prefix(end + 1);
        const auto count = whole_decimal<std::uint64_t>(field);
        if (!count)
            throw InstructionsParseError(
                line, "expected a decimal count without sign or leading zeros, found '" +
                          std::string(field.substr(0, 40)) + "'");
        if (*count == 0)
            throw InstructionsParseError(line,
                                         "a count of 0: a window always executes "
                                         "instructions");
        if (counts.size() == kMaxCountedRuns)
            throw InstructionsParseError(line,
                                         "more than " + std::to_string(kMaxCountedRuns) + " runs");
        counts.push_back(*count);
    }
    return counts;
}

std::string format_counting_context(const CountingContext& context) {
    return context_line("tool", context.tool) + context_line("valgrind", context.valgrind) +
           context_line("runs", std::to_string(context.runs)) +
           context_line("event", context.event);
}

CountingContext parse_counting_context(std::string_view text) {
    CountingContext context;
    std::size_t line = 0;
    // A key that is not one of the four is named, wherever it stands: a file from another
    // tool or version must not read as a missing or misplaced key.
    const auto unknown_key = [&line](std::string_view key) {
        return InstructionsParseError(
            line, "unknown key '" + std::string(key.substr(0, 40)) +
                      "' (counting.txt holds tool, valgrind, runs and event, in this order)");
    };
    const auto known = [](std::string_view key) {
        return std::find(std::begin(kCountingKeys), std::end(kCountingKeys), key) !=
               std::end(kCountingKeys);
    };
    for (const std::string_view key : kCountingKeys) {
        ++line;
        if (text.empty())
            throw InstructionsParseError(
                line, "expected '" + std::string(key) + ": ...', found the end of the file");
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            throw InstructionsParseError(line, "the line is not ended");
        const auto split = split_context_line(text.substr(0, end));
        text.remove_prefix(end + 1);
        if (split && !known(split->first)) throw unknown_key(split->first);
        if (!split || split->first != key)
            throw InstructionsParseError(
                line, "expected '" + std::string(key) + ": ...'" +
                          (split ? ", found '" + std::string(split->first) + "'" : std::string()));
        const std::string value(split->second);
        if (key == "tool") {
            // Only callgrind's requests mark and dump the windows; another tool's figures are
            // not these counts.
            if (value != kCountingTool)
                throw InstructionsParseError(line, "tool must be " + std::string(kCountingTool) +
                                                       ", not '" + value.substr(0, 40) + "'");
            context.tool = value;
        }
        if (key == "valgrind") context.valgrind = value;
        if (key == "event") {
            // Ir is instructions executed; any other event (Dr, data reads) is not.
            if (value != kCountingEvent)
                throw InstructionsParseError(line, "event must be " + std::string(kCountingEvent) +
                                                       " (instructions executed), not '" +
                                                       value.substr(0, 40) + "'");
            context.event = value;
        }
        if (key == "runs") {
            const auto runs = whole_decimal<unsigned>(value);
            if (!runs || *runs == 0 || *runs > kMaxCountedRuns)
                throw InstructionsParseError(line, "runs must be 1 .. " +
                                                       std::to_string(kMaxCountedRuns) + ", not '" +
                                                       value + "'");
            context.runs = *runs;
        }
    }
    if (!text.empty()) {
        ++line;
        const auto split = split_context_line(text.substr(0, text.find('\n')));
        if (split && !known(split->first)) throw unknown_key(split->first);
        throw InstructionsParseError(line, "unexpected text after 'event', the last key");
    }
    return context;
}

std::string window_dump_label(unsigned parties, unsigned run) {
    return std::string(kLabelPrefix) + std::to_string(parties) + std::string(kLabelRun) +
           std::to_string(run);
}

std::optional<WindowLabel> parse_window_dump_label(std::string_view label) {
    if (!label.starts_with(kLabelPrefix)) return std::nullopt;
    label.remove_prefix(kLabelPrefix.size());
    const std::size_t middle = label.find(kLabelRun);
    if (middle == std::string_view::npos) return std::nullopt;
    const auto parties = whole_decimal<unsigned>(label.substr(0, middle));
    const auto run = whole_decimal<unsigned>(label.substr(middle + kLabelRun.size()));
    if (!parties || !run) return std::nullopt;
    return WindowLabel{*parties, *run};
}

}  // namespace kexbench::formats
