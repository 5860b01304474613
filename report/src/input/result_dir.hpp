// Finds and loads the result files of one sweep folder: "<N>.txt" for party counts N = 1..256.
// Offers load_sweep(), absolute_folder() and folder_name(); other files are ignored, a missing or
// resultless folder is an InputError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/result_file.hpp"

namespace kexbench::report {

inline constexpr unsigned kMaxPartyCount = 256;

struct PartyResult {
    unsigned parties = 0;
    std::vector<std::uint64_t> cycles;  // one figure per run, in file order
};

struct Sweep {
    std::filesystem::path folder;
    std::vector<PartyResult> results;  // ascending party count, each count once
};

// The party count a file name stands for ("7.txt" -> 7), or nothing for any other name,
// including "07.txt", "0.txt" and "257.txt".
std::optional<unsigned> party_count_from_file_name(std::string_view name);

Sweep load_sweep(const std::filesystem::path& folder);

// The folder as one path whatever way it was named: absolute, without "." or "..", and without
// a trailing separator ("OUT/a/" is "OUT/a"), so that two names of one folder compare equal.
std::filesystem::path absolute_folder(const std::filesystem::path& folder);

// The folder's last name, a trailing separator ignored: "a" of "OUT/a/" as of "OUT/a".
std::string folder_name(const std::filesystem::path& folder);

}  // namespace kexbench::report
