/*
 * Writes the header that says under which conditions a report's sweeps ran, as plain text or
 * Markdown. context_header sets aside the sweeps without a context, then prints a lone sweep entry
 * by entry, or else gathers the keys of all sweeps and gives each to the function for its type.
 * plain_key and frequency_key look for the shortest true statement: one value for all sweeps, else
 * one per side, else one per sweep. Lines collects the output and handles the two formats. The
 * lists in between hold pointers into the caller's sides, which must stay in place until the text
 * is returned.
 */
#include "output/context_header.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <variant>

#include "common/number_format.hpp"
#include "output/table.hpp"

namespace kexbench::report {
namespace {

constexpr std::size_t kMaxColumns = 100;

using Labelled = std::pair<std::string, std::string>;  // a sweep's or a side's name, a value

struct ListedSweep {
    const std::string* label;
    const RunContext* context;
};

struct Side {
    const std::string* name;
    std::vector<ListedSweep> sweeps;  // those with a context
};

// `value` broken at spaces so that no line passes kMaxColumns, continuation lines indented to
// where the value starts (`indent` columns); a word longer than a line stays whole.
std::string wrapped(const std::string& value, std::size_t indent) {
    if (indent + value.size() <= kMaxColumns) return value;
    std::string out;
    std::size_t column = indent, start = 0;
    while (start < value.size()) {
        std::size_t end = value.find(' ', start);
        if (end == std::string::npos) end = value.size();
        const std::size_t length = end - start;
        // The extra 1 is the space before the word: at column 95 a word of 4 ends at 100 and fits,
        // one of 5 moves down. The test against indent keeps the first word of a line where it is,
        // so an overlong word does not leave an empty line before it.
        if (column > indent && column + 1 + length > kMaxColumns) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out.append(value, start, length);
        column += length;
        start = end + 1;
    }
    return out;
}

class Lines {
  public:
    explicit Lines(bool markdown) : markdown_(markdown) {}

    // Only plain text is wrapped, with continuation lines set under the value; Markdown gets one
    // long line, with key and value escaped.
    void line(const std::string& key, const std::string& value, bool nested = false) {
        if (!markdown_) {
            const std::string start = std::string(nested ? "  " : "") + key + ": ";
            out_ += start + wrapped(value, start.size()) + '\n';
            return;
        }
        out_ += std::string(nested ? "  - " : "- ") + escape_markdown(key) + ": " +
                escape_markdown(value) + '\n';
    }

    void list(const std::string& key, const std::vector<Labelled>& values) {
        out_ += markdown_ ? "- " + escape_markdown(key) + ":\n" : key + ":\n";
        for (const auto& [label, value] : values) line(label, value, true);
    }

    // "key: A x, B y" when that reads unambiguously within the width, else a line per side.
    void per_side(const std::string& key, const std::vector<Labelled>& values) {
        std::string joined;
        bool plain = true;
        for (const auto& [name, value] : values) {
            joined += (joined.empty() ? "" : ", ") + name + ' ' + value;
            plain = plain && value.find(',') == std::string::npos;
        }
        // The 2 is the ": " after the key. A comma inside a value would look like the one between
        // sides, so such values go to the list form too.
        if (plain && key.size() + 2 + joined.size() <= kMaxColumns)
            line(key, joined);
        else
            list(key, values);
    }

    std::string take() { return std::move(out_); }

  private:
    bool markdown_;
    std::string out_;
};

std::optional<ContextEntry> entry_of(const RunContext& context, const std::string& key) {
    for (ContextEntry& entry : context_entries(context))
        if (entry.key == key) return std::move(entry);
    return std::nullopt;
}

std::optional<std::string> value_of(const RunContext& context, const std::string& key) {
    if (auto entry = entry_of(context, key)) return std::move(entry->text);
    return std::nullopt;
}

// The keys that say what a sweep ran, shown together as one line under the first of them.
const std::string kCountsKey(formats::context_key("counts"));
const std::string kRunsKey(formats::context_key("runs_per_count"));

// "3, 10, 20 of 3..20, 100 runs each", or "3..20, 1000 runs each" for the full sweep, which a
// context without the keys stands for.
std::optional<std::string> sweep_contents(const RunContext& context) {
    // A default RunContext supplies the full range, so the " of ..." part appears just when this
    // sweep ran a different set of counts. The result is never empty, which one_sweep relies on
    // when it dereferences it.
    const std::vector<unsigned> counts = context.party_counts(), full = RunContext{}.party_counts();
    std::string text = format_count_list(counts);
    if (counts != full) text += " of " + format_count_list(full);
    const std::uint64_t runs = context.runs_of_each_count();
    return text + ", " + std::to_string(runs) + (runs == 1 ? " run" : " runs") + " each";
}

using ValueOf = std::function<std::optional<std::string>(const RunContext&)>;

ValueOf value_of_key(const std::string& key) {
    if (key == kCountsKey) return sweep_contents;
    return [key](const RunContext& context) { return value_of(context, key); };
}

// A frequency's whole Hz.
std::optional<std::uint64_t> hz_of(const RunContext& context, const std::string& key) {
    // std::get throws if the entry holds another type, so the key has to be one of a frequency;
    // frequency_key is called just for keys of type hz.
    if (const auto entry = entry_of(context, key)) return std::get<std::uint64_t>(entry->value);
    return std::nullopt;
}

// Every value of `key` the sweeps have, or nothing when one of them lacks it or they differ.
std::optional<std::string> shared_value(const std::vector<ListedSweep>& sweeps,
                                        const ValueOf& value_of) {
    std::optional<std::string> shared;
    for (const ListedSweep& sweep : sweeps) {
        const auto value = value_of(*sweep.context);
        // One sweep without the value is enough to give up, since a single line would then claim
        // it for that sweep too. An empty list also returns nothing.
        if (!value || (shared && *shared != *value)) return std::nullopt;
        shared = value;
    }
    return shared;
}

std::vector<ListedSweep> all_sweeps(const std::vector<Side>& sides) {
    std::vector<ListedSweep> all;
    for (const Side& side : sides) all.insert(all.end(), side.sweeps.begin(), side.sweeps.end());
    return all;
}

void plain_key(Lines& lines, const std::vector<Side>& sides, const std::string& key) {
    const ValueOf value_of = value_of_key(key);
    if (const auto shared = shared_value(all_sweeps(sides), value_of)) {
        lines.line(key, *shared);
        return;
    }
    std::vector<Labelled> per_side;
    for (const Side& side : sides) {
        const auto shared = shared_value(side.sweeps, value_of);
        // A line per side needs two sides or more, each having sweeps that agree among themselves.
        // One failure discards the sides already gathered: with A x, x and B y, z all four sweeps
        // are listed.
        if (sides.size() < 2 || side.sweeps.empty() || !shared) {
            per_side.clear();
            break;
        }
        per_side.emplace_back(*side.name, *shared);
    }
    if (!per_side.empty()) {
        lines.per_side(key, per_side);
        return;
    }
    std::vector<Labelled> per_sweep;
    for (const ListedSweep& sweep : all_sweeps(sides))
        if (const auto value = value_of(*sweep.context))
            per_sweep.emplace_back(*sweep.label, *value);
    lines.list(key, per_sweep);
}

bool plausible(std::uint64_t hz) {
    return hz >= kMinPlausibleCounterHz && hz <= kMaxPlausibleCounterHz;
}

std::string ghz_text(double hz, const std::string& key) {
    if (hz == 0) return "unknown (" + key + " 0)";
    if (!plausible(static_cast<std::uint64_t>(hz)))
        return "implausible (" + key + " " + std::to_string(static_cast<std::uint64_t>(hz)) + ")";
    return format_ghz(hz);
}

// The frequencies as one figure, their mean, when they agree within kTscAgreement.
std::optional<std::string> agreeing_hz(const std::vector<std::uint64_t>& hz,
                                       const std::string& key) {
    // hz must not be empty, or there would be nothing to dereference; frequency_key checks that
    // before both calls.
    const auto [low, high] = std::minmax_element(hz.begin(), hz.end());
    if (*high == 0) return ghz_text(0, key);
    if (!plausible(*low) || !plausible(*high) ||
        static_cast<double>(*high - *low) > kTscAgreement * *low)
        return std::nullopt;
    // The 0.0 makes the sum a double; an integer 0 would make accumulate add up in int.
    const double mean = std::accumulate(hz.begin(), hz.end(), 0.0) / hz.size();
    std::string text = ghz_text(mean, key);
    if (hz.size() == 1) return text;
    text += " (" + std::to_string(hz.size()) + " sweeps ";
    if (*low == *high) return text + "all equal)";
    // Rounded up, so the figure bounds the spread.
    const double percent = 100.0 * (*high - *low) / *low;
    char buffer[32];
    // Works in hundredths of a percent: 0.123 becomes 12.3, then 13, printed as 0.13. The 1e-9
    // stops an exact 0.12 that the arithmetic puts a hair above 12 from becoming 0.13.
    std::snprintf(buffer, sizeof buffer, "%.2f", std::ceil(percent * 100 - 1e-9) / 100);
    return text + "within " + buffer + " %)";
}

// A frequency in GHz, under the key's name without "_hz" ("tsc" for tsc_hz).
void frequency_key(Lines& lines, const std::vector<Side>& sides, const std::string& key) {
    const std::string label = key.ends_with("_hz") ? key.substr(0, key.size() - 3) : key;
    std::vector<std::uint64_t> all;
    std::vector<Labelled> per_sweep;
    for (const ListedSweep& sweep : all_sweeps(sides)) {
        const auto hz = hz_of(*sweep.context, key);
        if (!hz) continue;
        all.push_back(*hz);
        per_sweep.emplace_back(*sweep.label, ghz_text(static_cast<double>(*hz), key));
    }
    if (all.empty()) return;
    // A shared figure or a mean is allowed just when no sweep lacks the key; otherwise the line
    // would speak for sweeps that said nothing. With a gap the search ends in the list per sweep,
    // as the side with the gap fails its own check below.
    const bool everyone = all.size() == all_sweeps(sides).size();
    // Equal values need no note on the spread, so they get the bare figure; the "all equal" of
    // agreeing_hz is thus left for sides that agree within themselves but not with each other.
    if (everyone && std::adjacent_find(all.begin(), all.end(), std::not_equal_to{}) == all.end()) {
        lines.line(label, ghz_text(static_cast<double>(all.front()), key));
        return;
    }
    if (everyone) {
        if (const auto one = agreeing_hz(all, key)) {
            lines.line(label, *one);
            return;
        }
    }
    std::vector<Labelled> per_side;
    for (const Side& side : sides) {
        std::vector<std::uint64_t> hz;
        for (const ListedSweep& sweep : side.sweeps)
            if (const auto value = hz_of(*sweep.context, key)) hz.push_back(*value);
        const auto figure =
            !hz.empty() && hz.size() == side.sweeps.size() ? agreeing_hz(hz, key) : std::nullopt;
        if (sides.size() < 2 || !figure) {
            per_side.clear();
            break;
        }
        per_side.emplace_back(*side.name, *figure);
    }
    if (!per_side.empty())
        lines.per_side(label, per_side);
    else
        lines.list(label, per_sweep);
}

std::string date_of(const std::string& time) { return time.substr(0, time.find('T')); }

// "2026-12-20T10:24:45Z .. 10:29:59Z (3 sweeps)": the first start to the last finish, naming
// the sweeps that never finished.
std::string span(const std::vector<ListedSweep>& sweeps) {
    std::optional<UtcSeconds> first, last;
    std::string unfinished;
    for (const ListedSweep& sweep : sweeps) {
        const RunContext& context = *sweep.context;
        // Starts and ends are sought separately, so the earliest start and the latest finish may
        // come from different sweeps, and a sweep without a finish still counts for the start.
        if (context.started) first = first ? std::min(*first, *context.started) : *context.started;
        if (context.finished)
            last = last ? std::max(*last, *context.finished) : *context.finished;
        else
            unfinished += (unfinished.empty() ? "" : ", ") + *sweep.label;
    }
    const std::string from = first ? format_utc_time(*first) : "?";
    std::string to = last ? format_utc_time(*last) : "?";
    // On the same day the end loses its date: 2026-12-20T10:29:59Z is cut to 10:29:59Z. The test
    // on both optionals keeps the "?" out of it.
    if (first && last && date_of(from) == date_of(to)) to = to.substr(to.find('T') + 1);
    std::string text = from + " .. " + to + " (" + std::to_string(sweeps.size()) +
                       (sweeps.size() == 1 ? " sweep" : " sweeps");
    if (!unfinished.empty()) text += "; interrupted, no finished line: " + unfinished;
    return text + ")";
}

void time_keys(Lines& lines, const std::vector<Side>& sides) {
    const std::string key = "started .. finished";
    std::vector<Labelled> per_side;
    for (const Side& side : sides)
        if (!side.sweeps.empty()) per_side.emplace_back(*side.name, span(side.sweeps));
    if (per_side.size() == 1)
        lines.line(key, per_side.front().second);
    else if (!per_side.empty())
        lines.list(key, per_side);
}

// What a single sweep's file says, line by line; its counts and runs as one line.
void one_sweep(Lines& lines, const RunContext& context) {
    // The counts and runs keys share one line, shown at whichever comes first and under the counts
    // key; the flag drops the second.
    bool contents_shown = false;
    for (const ContextEntry& entry : context_entries(context)) {
        if (entry.key != kCountsKey && entry.key != kRunsKey) {
            lines.line(entry.key, entry.text);
        } else if (!contents_shown) {
            lines.line(kCountsKey, *sweep_contents(context));
            contents_shown = true;
        }
    }
}

}  // namespace

std::string context_header(const std::vector<ContextSide>& sides, bool markdown) {
    std::vector<Side> present;
    std::string without;
    std::size_t sweep_count = 0;
    for (const ContextSide& side : sides) {
        // A side is kept even when none of its sweeps has a context. It then still counts as a
        // side, and plain_key and frequency_key do not make a line per side that would pass over
        // it.
        Side& kept = present.emplace_back(Side{&side.name, {}});
        for (const LabelledContext& sweep : side.sweeps) {
            ++sweep_count;
            if (sweep.context)
                kept.sweeps.push_back({&sweep.label, &*sweep.context});
            else
                without += (without.empty() ? "" : ", ") + sweep.label;
        }
    }
    Lines lines(markdown);
    const std::vector<ListedSweep> all = all_sweeps(present);
    if (sweep_count == 1 && all.size() == 1) {
        one_sweep(lines, *all.front().context);
    } else if (!all.empty()) {
        // Keys in the file's order, each as its type reads best: a frequency in GHz, the
        // times (started, finished) together as one span where the first of them stood.
        std::vector<std::pair<std::string, formats::ContextType>> keys;
        // Collects each key once, in the order it is first met, with the type of that first entry.
        // The linear search keeps this order, which a sorted or hashed set would lose.
        for (const ListedSweep& sweep : all)
            for (const ContextEntry& entry : context_entries(*sweep.context))
                if (std::find_if(keys.begin(), keys.end(), [&](const auto& known) {
                        return known.first == entry.key;
                    }) == keys.end())
                    keys.emplace_back(entry.key, entry.type);
        bool times_shown = false, contents_shown = false;
        for (const auto& [key, type] : keys) {
            if (key == kCountsKey || key == kRunsKey) {
                if (!contents_shown) plain_key(lines, present, kCountsKey);
                contents_shown = true;
            } else if (type == formats::ContextType::hz) {
                frequency_key(lines, present, key);
            } else if (type == formats::ContextType::utc_time) {
                if (!times_shown) time_keys(lines, present);
                times_shown = true;
            } else {
                plain_key(lines, present, key);
            }
        }
    }
    // Comes last, and also when no sweep has a context; the labels are left out when there is just
    // one sweep to speak of.
    if (!without.empty()) {
        const std::string note = "none (no " + std::string(kContextFileName) + ")";
        if (sweep_count == 1)
            lines.line("context", note);
        else
            lines.line("context", note + " for " + without);
    }
    return lines.take();
}

}  // namespace kexbench::report
