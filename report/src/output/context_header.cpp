#include "context_header.hpp"

#include <map>

#include "table.hpp"

namespace kexbench::report {
namespace {

std::string line(const std::string& key, const std::string& value, bool markdown,
                 bool nested = false) {
    if (!markdown) return std::string(nested ? "  " : "") + key + ": " + value + '\n';
    return std::string(nested ? "  - " : "- ") + escape_markdown(key) + ": " +
           escape_markdown(value) + '\n';
}

}  // namespace

std::string context_header(const std::vector<LabelledContext>& sweeps, bool markdown) {
    // Keys in the file's order, each with the values of the sweeps that have it.
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> values;
    std::string without;
    std::size_t with_context = 0;
    for (const LabelledContext& sweep : sweeps) {
        if (!sweep.context) {
            without += (without.empty() ? "" : ", ") + sweep.label;
            continue;
        }
        ++with_context;
        for (auto& [key, value] : context_entries(*sweep.context)) {
            auto& list = values[key];
            if (list.empty()) keys.push_back(key);
            list.emplace_back(sweep.label, value);
        }
    }
    std::string out;
    for (const std::string& key : keys) {
        const auto& list = values[key];
        // Shared by every sweep that has a context; those without one are named below.
        bool shared = list.size() == with_context;
        for (const auto& entry : list) shared = shared && entry.second == list.front().second;
        if (shared || sweeps.size() == 1) {
            out += line(key, list.front().second, markdown);
            continue;
        }
        out += markdown ? "- " + escape_markdown(key) + ":\n" : key + ":\n";
        for (const auto& [label, value] : list) out += line(label, value, markdown, true);
    }
    if (!without.empty()) {
        const std::string note = "none (no " + std::string(kContextFileName) + ")";
        out += sweeps.size() == 1 ? line("context", note, markdown)
                                  : line("context", note + " for " + without, markdown);
    }
    return out;
}

}  // namespace kexbench::report
