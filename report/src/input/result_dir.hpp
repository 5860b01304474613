// Finds and loads the result files of one sweep folder: "<N>.txt" for party counts N = 1..256.
// Offers load_sweep(); other files are ignored, a missing or resultless folder is an InputError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

}  // namespace kexbench::report
