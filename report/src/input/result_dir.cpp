#include "input/result_dir.hpp"

#include <algorithm>
#include <system_error>

namespace kexbench::report {

std::optional<unsigned> party_count_from_file_name(std::string_view name) {
    constexpr std::string_view suffix = ".txt";
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - suffix.size());
    if (digits.size() > 3 || digits.front() == '0') return std::nullopt;
    unsigned count = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    if (count > kMaxPartyCount) return std::nullopt;
    return count;
}

Sweep load_sweep(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw InputError(folder.string() + ": cannot open folder: " + error.message());

    Sweep sweep{folder, {}};
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const std::filesystem::path& path = entries->path();
        const auto parties = party_count_from_file_name(path.filename().string());
        if (!parties) continue;
        sweep.results.push_back({*parties, read_result_file(path)});
    }
    if (error) throw InputError(folder.string() + ": cannot list folder: " + error.message());
    if (sweep.results.empty()) {
        // A folder that scripts/count-instructions.sh filled holds counts, not timed runs.
        const bool counted = std::filesystem::exists(folder / "counting.txt", error);
        throw InputError(folder.string() +
                         ": no result files (expected files named <N>.txt, N = 1.." +
                         std::to_string(kMaxPartyCount) + ")" +
                         (counted ? "; it holds instruction counts: use --unit instructions" : ""));
    }

    std::sort(sweep.results.begin(), sweep.results.end(),
              [](const PartyResult& x, const PartyResult& y) { return x.parties < y.parties; });
    return sweep;
}

std::filesystem::path absolute_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    if (error) resolved = std::filesystem::absolute(folder).lexically_normal();
    // "OUT/a/" names the same folder as "OUT/a".
    if (resolved.filename().empty()) resolved = resolved.parent_path();
    return resolved;
}

std::string folder_name(const std::filesystem::path& folder) {
    std::filesystem::path path = folder;
    if (path.filename().empty()) path = path.parent_path();
    return path.filename().string();
}

}  // namespace kexbench::report
