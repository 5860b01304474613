// A folder of instruction counts as scripts/count-instructions.sh writes it: <N>.instructions.txt
// per party count and counting.txt. Offers InstructionSide and load_instruction_folder().
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/instructions_format.hpp"

namespace kexbench::report {

struct InstructionSide {
    std::string folder;
    formats::CountingContext counting;
    std::map<unsigned, std::vector<std::uint64_t>> counts;  // party count -> per run, in order
    std::optional<std::string> crypto;                      // context.txt's, when it has one
    // Why context.txt could not be read as a sweep's (naming the file and line); nothing when it
    // was read or is absent.
    std::optional<std::string> context_problem;
};

// Throws InputError naming the file and the fault: no counting.txt, no count file, a malformed
// one, or one whose runs differ from counting.txt's. context.txt is read by the sweeps' reader.
InstructionSide load_instruction_folder(const std::filesystem::path& folder);

}  // namespace kexbench::report
