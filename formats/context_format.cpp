#include "context_format.hpp"

#include <charconv>
#include <cstdio>

namespace kexbench::formats {
namespace {

std::optional<unsigned> digits(std::string_view text) {
    unsigned value = 0;
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string context_line(std::string_view key, std::string_view value) {
    // Readers split the file at newlines, so a value keeps to one line.
    std::string flat(value);
    for (char& c : flat)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    const auto first = flat.find_first_not_of(' ');
    flat = first == std::string::npos ? std::string("unknown")
                                      : flat.substr(first, flat.find_last_not_of(' ') - first + 1);
    return std::string(key) + ": " + flat + '\n';
}

std::optional<std::pair<std::string_view, std::string_view>> split_context_line(
    std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t separator = line.find(": ");
    if (separator == std::string_view::npos || separator == 0) return std::nullopt;
    return std::pair{line.substr(0, separator), line.substr(separator + 2)};
}

std::string_view yes_no(bool value) { return value ? "yes" : "no"; }

std::optional<bool> parse_yes_no(std::string_view text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

std::string format_utc_time(UtcSeconds time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(time - day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                  static_cast<long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    return buffer;
}

std::optional<UtcSeconds> parse_utc_time(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    const auto year = digits(text.substr(0, 4)), month = digits(text.substr(5, 2)),
               day = digits(text.substr(8, 2)), hour = digits(text.substr(11, 2)),
               minute = digits(text.substr(14, 2)), second = digits(text.substr(17, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                           std::chrono::month(*month), std::chrono::day(*day)};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

std::optional<std::vector<unsigned>> parse_party_counts(std::string_view text) {
    std::vector<unsigned> counts;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        if (item.empty() || item.size() > 3 || item.front() == '0') return std::nullopt;
        const auto count = digits(item);
        if (!count) return std::nullopt;
        if (!counts.empty() && *count <= counts.back()) return std::nullopt;
        counts.push_back(*count);
        if (comma == std::string_view::npos) return counts;
        text.remove_prefix(comma + 1);
    }
}

std::string format_party_counts(const std::vector<unsigned>& counts) {
    std::string text;
    for (const unsigned count : counts) {
        if (!text.empty()) text += ',';
        text += std::to_string(count);
    }
    return text;
}

std::optional<ContextValue> parse_context_value(ContextType type, std::string_view text) {
    // Built in place: gcc 12 warns (maybe-uninitialized) of a variant moved into an optional.
    using Parsed = std::optional<ContextValue>;
    switch (type) {
        case ContextType::text:
            return Parsed(std::in_place, std::in_place_type<std::string>, text);
        case ContextType::yes_no:
            if (const auto value = parse_yes_no(text))
                return Parsed(std::in_place, std::in_place_type<bool>, *value);
            return std::nullopt;
        case ContextType::whole:
        case ContextType::whole_above_0:
        case ContextType::hz: {
            const auto value = whole_number(text);
            if (!value || (type == ContextType::whole_above_0 && *value == 0)) return std::nullopt;
            return Parsed(std::in_place, std::in_place_type<std::uint64_t>, *value);
        }
        case ContextType::utc_time:
            if (const auto value = parse_utc_time(text))
                return Parsed(std::in_place, std::in_place_type<UtcSeconds>, *value);
            return std::nullopt;
        case ContextType::party_counts:
            if (parse_party_counts(text))
                return Parsed(std::in_place, std::in_place_type<std::string>, text);
            return std::nullopt;
    }
    return std::nullopt;
}

std::string context_value_text(const ContextValue& value) {
    struct Text {
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(bool yes) const { return std::string(yes_no(yes)); }
        std::string operator()(std::uint64_t whole) const { return std::to_string(whole); }
        std::string operator()(UtcSeconds time) const { return format_utc_time(time); }
    };
    return std::visit(Text{}, value);
}

std::string_view context_value_form(ContextType type) {
    switch (type) {
        case ContextType::text:
            return "one line of text";
        case ContextType::yes_no:
            return "yes or no";
        case ContextType::whole:
            return "a whole number";
        case ContextType::whole_above_0:
            return "a whole number above 0";
        case ContextType::hz:
            return "a whole number of Hz";
        case ContextType::party_counts:
            return "party counts above 0, ascending, comma separated, such as 3,10,20";
        case ContextType::utc_time:
            break;
    }
    return "a UTC time such as 2026-12-20T09:43:28Z";
}

bool RunContext::counter_hz_implausible() const {
    return tsc_hz && *tsc_hz != 0 &&
           (*tsc_hz < kMinPlausibleCounterHz || *tsc_hz > kMaxPlausibleCounterHz);
}

std::optional<double> RunContext::counter_hz() const {
    if (!tsc_hz || *tsc_hz == 0 || counter_hz_implausible()) return std::nullopt;
    return static_cast<double>(*tsc_hz);
}

std::vector<unsigned> RunContext::party_counts() const {
    // A value of another form never gets here: a reader refuses it.
    if (counts)
        if (auto parsed = parse_party_counts(*counts)) return std::move(*parsed);
    std::vector<unsigned> full;
    for (unsigned n = kFullSweepFirstCount; n <= kFullSweepLastCount; ++n) full.push_back(n);
    return full;
}

std::uint64_t RunContext::runs_of_each_count() const {
    return runs_per_count.value_or(kFullSweepRuns);
}

bool RunContext::partial_sweep() const {
    return runs_of_each_count() != kFullSweepRuns || party_counts() != RunContext{}.party_counts();
}

std::optional<ContextValue> context_value(const RunContext& context, const ContextKey& key) {
    return std::visit(
        [&context]<class T>(std::optional<T> RunContext::*member) -> std::optional<ContextValue> {
            if (!(context.*member)) return std::nullopt;
            // Built in place: gcc 12 warns (maybe-uninitialized) of a variant moved into an
            // optional.
            return std::optional<ContextValue>(std::in_place, std::in_place_type<T>,
                                               *(context.*member));
        },
        key.member);
}

void set_context_value(RunContext& context, const ContextKey& key, const ContextValue& value) {
    std::visit([&]<class T>(
                   std::optional<T> RunContext::*member) { context.*member = std::get<T>(value); },
               key.member);
}

std::string context_text(const RunContext& context) {
    std::string text;
    for (const ContextKey& key : kContextKeys)
        if (const auto value = context_value(context, key))
            text += context_line(key.name, context_value_text(*value));
    return text;
}

}  // namespace kexbench::formats
