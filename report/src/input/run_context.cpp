#include "input/run_context.hpp"

#include <charconv>
#include <cstdio>

#include "input/result_file.hpp"

namespace kexbench::report {
namespace {

std::optional<std::uint64_t> parse_whole(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

using formats::parse_yes_no;

template <std::optional<std::string> RunContext::*member>
std::optional<std::string_view> store_text(RunContext& context, std::string_view value) {
    context.*member = std::string(value);
    return std::nullopt;
}

template <std::optional<std::string> RunContext::*member>
std::optional<std::string> text_of(const RunContext& context) {
    return context.*member;
}

template <std::optional<UtcSeconds> RunContext::*member>
std::optional<std::string_view> store_time(RunContext& context, std::string_view value) {
    context.*member = parse_utc_time(value);
    if (!(context.*member)) return "a UTC time such as 2026-12-20T09:43:28Z";
    return std::nullopt;
}

template <std::optional<UtcSeconds> RunContext::*member>
std::optional<std::string> time_of(const RunContext& context) {
    if (!(context.*member)) return std::nullopt;
    return format_utc_time(*(context.*member));
}

std::optional<std::string_view> store_hz(RunContext& context, std::string_view value) {
    context.tsc_hz = parse_whole(value);
    if (!context.tsc_hz) return "a whole number of Hz";
    return std::nullopt;
}

std::optional<std::string> hz_of(const RunContext& context) {
    if (!context.tsc_hz) return std::nullopt;
    return std::to_string(*context.tsc_hz);
}

template <std::optional<std::uint64_t> RunContext::*member, bool positive>
std::optional<std::string_view> store_count(RunContext& context, std::string_view value) {
    context.*member = parse_whole(value);
    if (!(context.*member) || (positive && *(context.*member) == 0))
        return positive ? "a whole number above 0" : "a whole number";
    return std::nullopt;
}

template <std::optional<std::uint64_t> RunContext::*member>
std::optional<std::string> count_of(const RunContext& context) {
    if (!(context.*member)) return std::nullopt;
    return std::to_string(*(context.*member));
}

template <std::optional<bool> RunContext::*member>
std::optional<std::string_view> store_yes_no(RunContext& context, std::string_view value) {
    context.*member = parse_yes_no(value);
    if (!(context.*member)) return "yes or no";
    return std::nullopt;
}

template <std::optional<bool> RunContext::*member>
std::optional<std::string> yes_no_of(const RunContext& context) {
    if (!(context.*member)) return std::nullopt;
    return std::string(formats::yes_no(*(context.*member)));
}

// The known keys, in the file's order: how each value is read, and written back as text.
struct Field {
    std::string_view key;
    // Stores the value, or returns the form it should have had.
    std::optional<std::string_view> (*store)(RunContext&, std::string_view);
    std::optional<std::string> (*text)(const RunContext&);
};

constexpr Field kFields[] = {
    {formats::context_key("kexbench"), store_text<&RunContext::kexbench>,
     text_of<&RunContext::kexbench>},
    {formats::context_key("crypto"), store_text<&RunContext::crypto>, text_of<&RunContext::crypto>},
    {formats::context_key("crypto_library"), store_text<&RunContext::crypto_library>,
     text_of<&RunContext::crypto_library>},
    {formats::context_key("crypto_library_sha256"), store_text<&RunContext::crypto_library_sha256>,
     text_of<&RunContext::crypto_library_sha256>},
    {formats::context_key("crypto_code"), store_text<&RunContext::crypto_code>,
     text_of<&RunContext::crypto_code>},
    {formats::context_key("compiler"), store_text<&RunContext::compiler>,
     text_of<&RunContext::compiler>},
    {formats::context_key("flags"), store_text<&RunContext::flags>, text_of<&RunContext::flags>},
    {formats::context_key("cpu"), store_text<&RunContext::cpu>, text_of<&RunContext::cpu>},
    {formats::context_key("cpus"), store_text<&RunContext::cpus>, text_of<&RunContext::cpus>},
    {formats::context_key("tsc_invariant"), store_yes_no<&RunContext::tsc_invariant>,
     yes_no_of<&RunContext::tsc_invariant>},
    {formats::context_key("tsc_hz"), store_hz, hz_of},
    {formats::context_key("governor"), store_text<&RunContext::governor>,
     text_of<&RunContext::governor>},
    {formats::context_key("kernel"), store_text<&RunContext::kernel>, text_of<&RunContext::kernel>},
    {formats::context_key("take_turns"), store_yes_no<&RunContext::take_turns>,
     yes_no_of<&RunContext::take_turns>},
    // Divides every run's chain reading, so 0 is refused here rather than at the conversion.
    {formats::context_key("clock_chain_adds"), store_count<&RunContext::clock_chain_adds, true>,
     count_of<&RunContext::clock_chain_adds>},
    {formats::context_key("canary"), store_text<&RunContext::canary>, text_of<&RunContext::canary>},
    {formats::context_key("canary_ops"), store_count<&RunContext::canary_ops, false>,
     count_of<&RunContext::canary_ops>},
    {formats::context_key("reference_exchanges"),
     store_count<&RunContext::reference_exchanges, true>,
     count_of<&RunContext::reference_exchanges>},
    {formats::context_key("run_cpu_time"), store_yes_no<&RunContext::run_cpu_time>,
     yes_no_of<&RunContext::run_cpu_time>},
    {formats::context_key("started"), store_time<&RunContext::started>,
     time_of<&RunContext::started>},
    {formats::context_key("finished"), store_time<&RunContext::finished>,
     time_of<&RunContext::finished>},
};

// The table follows the formats library's list: every key kexbench writes, in its order.
consteval bool fields_follow_the_format() {
    if (std::size(kFields) != formats::kContextKeys.size()) return false;
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        if (kFields[i].key != formats::kContextKeys[i].name) return false;
    return true;
}
static_assert(fields_follow_the_format(),
              "context.txt's keys differ from formats/context_format.hpp");

}  // namespace

std::vector<std::pair<std::string, std::string>> context_entries(const RunContext& context) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Field& field : kFields)
        if (auto value = field.text(context)) entries.emplace_back(field.key, std::move(*value));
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
        for (const Field& field : kFields) {
            if (field.key != key) continue;
            for (const auto& [earlier_key, earlier_line] : given)
                if (earlier_key == field.key)
                    throw InputError(source + ": lines " + std::to_string(earlier_line) + " and " +
                                     std::to_string(line_number) + " both give " +
                                     std::string(key) + " (a key is given once)");
            given.emplace_back(field.key, line_number);
            if (const auto expected = field.store(context, value))
                throw InputError(where + std::string(key) + " should be " + std::string(*expected) +
                                 ", not '" + std::string(value) + "'");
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
