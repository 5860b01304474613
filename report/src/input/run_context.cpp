#include "input/run_context.hpp"

#include <cstdio>

#include "input/result_file.hpp"

namespace kexbench::report {
namespace {

using formats::ContextType;
using formats::ContextValue;

// A RunContext member for each of ContextValue's alternatives, in its order.
template <class Value>
struct MemberFor;
template <class... T>
struct MemberFor<std::variant<T...>> {
    using type = std::variant<std::optional<T> RunContext::*...>;
};
using Member = MemberFor<ContextValue>::type;

// The known keys, in the file's order, and where each value is kept; the key's type, and so
// how its value is read, comes from the format.
struct Field {
    std::string_view key;
    Member member;
};

constexpr Field kFields[] = {
    {formats::context_key("kexbench"), &RunContext::kexbench},
    {formats::context_key("crypto"), &RunContext::crypto},
    {formats::context_key("crypto_library"), &RunContext::crypto_library},
    {formats::context_key("crypto_library_sha256"), &RunContext::crypto_library_sha256},
    {formats::context_key("crypto_code"), &RunContext::crypto_code},
    {formats::context_key("compiler"), &RunContext::compiler},
    {formats::context_key("flags"), &RunContext::flags},
    {formats::context_key("cpu"), &RunContext::cpu},
    {formats::context_key("cpus"), &RunContext::cpus},
    {formats::context_key("tsc_invariant"), &RunContext::tsc_invariant},
    {formats::context_key("tsc_hz"), &RunContext::tsc_hz},
    {formats::context_key("governor"), &RunContext::governor},
    {formats::context_key("kernel"), &RunContext::kernel},
    {formats::context_key("take_turns"), &RunContext::take_turns},
    {formats::context_key("clock_chain_adds"), &RunContext::clock_chain_adds},
    {formats::context_key("canary"), &RunContext::canary},
    {formats::context_key("canary_ops"), &RunContext::canary_ops},
    {formats::context_key("reference_exchanges"), &RunContext::reference_exchanges},
    {formats::context_key("run_cpu_time"), &RunContext::run_cpu_time},
    {formats::context_key("counts"), &RunContext::counts},
    {formats::context_key("runs_per_count"), &RunContext::runs_per_count},
    {formats::context_key("started"), &RunContext::started},
    {formats::context_key("finished"), &RunContext::finished},
};

// The table follows the formats library's list: every key kexbench writes, in its order, each
// kept in a member that holds its type's values.
consteval bool fields_follow_the_format() {
    if (std::size(kFields) != formats::kContextKeys.size()) return false;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const formats::ContextKey& key = formats::kContextKeys[i];
        if (kFields[i].key != key.name ||
            kFields[i].member.index() != formats::context_value_index(key.type))
            return false;
    }
    return true;
}
static_assert(fields_follow_the_format(),
              "context.txt's keys or their types differ from formats/context_format.hpp");

template <class T>
void keep(RunContext& context, std::optional<T> RunContext::*member, const ContextValue& value) {
    context.*member = std::get<T>(value);
}

template <class T>
std::optional<ContextValue> kept(const RunContext& context, std::optional<T> RunContext::*member) {
    if (!(context.*member)) return std::nullopt;
    // Built in place: gcc 12 warns (maybe-uninitialized) of a variant moved into an optional.
    return std::optional<ContextValue>(std::in_place, std::in_place_type<T>, *(context.*member));
}

}  // namespace

std::vector<unsigned> RunContext::party_counts() const {
    // A value of another form never gets here: parse_run_context() refuses it.
    if (counts)
        if (auto parsed = formats::parse_party_counts(*counts)) return std::move(*parsed);
    std::vector<unsigned> full;
    for (unsigned n = formats::kFullSweepFirstCount; n <= formats::kFullSweepLastCount; ++n)
        full.push_back(n);
    return full;
}

bool RunContext::partial_sweep() const {
    return runs_of_each_count() != formats::kFullSweepRuns ||
           party_counts() != RunContext{}.party_counts();
}

std::vector<ContextEntry> context_entries(const RunContext& context) {
    std::vector<ContextEntry> entries;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        auto value =
            std::visit([&](auto member) { return kept(context, member); }, kFields[i].member);
        if (!value) continue;
        std::string text = formats::context_value_text(*value);
        entries.push_back({std::string(kFields[i].key), formats::kContextKeys[i].type,
                           std::move(*value), std::move(text)});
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
        for (std::size_t i = 0; i < std::size(kFields); ++i) {
            const Field& field = kFields[i];
            if (field.key != key) continue;
            for (const auto& [earlier_key, earlier_line] : given)
                if (earlier_key == field.key)
                    throw InputError(source + ": lines " + std::to_string(earlier_line) + " and " +
                                     std::to_string(line_number) + " both give " +
                                     std::string(key) + " (a key is given once)");
            given.emplace_back(field.key, line_number);
            const ContextType type = formats::kContextKeys[i].type;
            const auto parsed = formats::parse_context_value(type, value);
            if (!parsed)
                throw InputError(where + std::string(key) + " should be " +
                                 std::string(formats::context_value_form(type)) + ", not '" +
                                 std::string(value) + "'");
            std::visit([&](auto member) { keep(context, member, *parsed); }, field.member);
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
