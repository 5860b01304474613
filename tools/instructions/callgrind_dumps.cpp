#include "callgrind_dumps.hpp"

#include <charconv>
#include <optional>

#include "formats/instructions_format.hpp"

namespace kexbench::instructions {
namespace {

constexpr std::string_view kCreator = "creator: callgrind-";
constexpr std::string_view kPart = "part: ";
constexpr std::string_view kTrigger = "desc: Trigger: Client Request: ";
constexpr std::string_view kEvents = "events: ";
constexpr std::string_view kSummary = "summary: ";

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const std::size_t end = text.find(' ');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end);
    }
    return result;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// One dump as far as it matters here.
struct Part {
    std::size_t line = 0;  // where it starts
    std::optional<formats::WindowLabel> window;
    std::vector<std::string_view> events;
    std::optional<std::string_view> summary;
    std::size_t summary_line = 0;
};

std::string at(std::size_t line) { return "line " + std::to_string(line) + ": "; }

void take_window(const Part& part, WindowCounts& result) {
    if (!part.window) return;
    const std::string label = formats::window_dump_label(part.window->parties, part.window->run);
    if (!part.summary)
        throw CallgrindError(at(part.line) + "the dump of '" + label + "' has no summary line");
    std::size_t column = 0;
    while (column < part.events.size() && part.events[column] != formats::kCountingEvent) ++column;
    if (column == part.events.size())
        throw CallgrindError(at(part.line) + "the dump of '" + label +
                             "' does not count Ir (its events: line names no Ir)");
    const std::vector<std::string_view> figures = words(*part.summary);
    const auto ir = column < figures.size() ? decimal(figures[column]) : std::nullopt;
    if (!ir)
        throw CallgrindError(at(part.summary_line) + "the summary of '" + label +
                             "' has no Ir figure");
    if (*ir == 0)
        throw CallgrindError(at(part.summary_line) + "'" + label +
                             "' counted 0 instructions: collection was off (run callgrind "
                             "without --collect-atstart=no)");
    std::vector<std::uint64_t>& runs = result.counts[part.window->parties];
    if (part.window->run != runs.size())
        throw CallgrindError(at(part.line) + "'" + label + "' comes after " +
                             std::to_string(runs.size()) + " runs of that count, not " +
                             std::to_string(part.window->run));
    runs.push_back(*ir);
}

}  // namespace

WindowCounts read_windows(std::string_view text) {
    WindowCounts result;
    Part part;
    std::size_t line = 0;
    bool any_part = false;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (row.starts_with(kCreator)) {
            result.valgrind_version = std::string(row.substr(kCreator.size()));
        } else if (row.starts_with(kPart)) {
            if (any_part) take_window(part, result);
            const std::vector<std::string_view> events = part.events;
            part = Part{line, std::nullopt, events, std::nullopt, 0};
            any_part = true;
        } else if (row.starts_with(kTrigger)) {
            part.window = formats::parse_window_dump_label(row.substr(kTrigger.size()));
        } else if (row.starts_with(kEvents)) {
            part.events = words(row.substr(kEvents.size()));
        } else if (row.starts_with(kSummary)) {
            part.summary = row.substr(kSummary.size());
            part.summary_line = line;
        }
    }
    take_window(part, result);
    if (result.valgrind_version.empty())
        throw CallgrindError("not callgrind output: no 'creator: callgrind-<version>' line");
    if (result.counts.empty())
        throw CallgrindError(
            "no dump of a kexbench window: run kexbench --count-instructions under valgrind "
            "--tool=callgrind --combine-dumps=yes, and give the file it wrote");
    for (const auto& [parties, runs] : result.counts) {
        if (result.runs == 0) result.runs = static_cast<unsigned>(runs.size());
        if (runs.size() != result.runs)
            throw CallgrindError(std::to_string(parties) + " parties have " +
                                 std::to_string(runs.size()) + " counted runs, but " +
                                 std::to_string(result.counts.begin()->first) + " parties have " +
                                 std::to_string(result.runs) + ": the sweep did not finish?");
    }
    if (result.runs > formats::kMaxCountedRuns)
        throw CallgrindError("more than " + std::to_string(formats::kMaxCountedRuns) +
                             " runs per count");
    return result;
}

}  // namespace kexbench::instructions
