#include "input/instruction_folder.hpp"

#include <string_view>
#include <system_error>

#include "input/result_file.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {
namespace {

// "<N>.instructions.txt" with N a positive decimal without leading zeros.
std::optional<unsigned> parties_of(const std::string& name) {
    constexpr std::string_view suffix = ".instructions.txt";
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return std::nullopt;
    const std::string digits = name.substr(0, name.size() - suffix.size());
    if (digits.size() > 3 || digits.front() == '0') return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    const auto parties = static_cast<unsigned>(std::stoul(digits));
    if (formats::instructions_file_name(parties) != name) return std::nullopt;
    return parties;
}

}  // namespace

InstructionSide load_instruction_folder(const std::filesystem::path& folder) {
    InstructionSide side;
    side.folder = folder.string();
    const std::filesystem::path counting_path = folder / formats::kCountingFileName;
    const std::optional<std::string> counting = read_regular_file_if_present(counting_path);
    if (!counting)
        throw InputError(counting_path.string() +
                         ": no such file: not a folder of instruction counts "
                         "(scripts/count-instructions.sh writes them)");
    try {
        side.counting = formats::parse_counting_context(*counting);
    } catch (const formats::InstructionsParseError& error) {
        throw InputError(counting_path.string() + ": " + error.what());
    }

    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw InputError(folder.string() + ": cannot list: " + error.message());
    for (const std::filesystem::directory_entry& entry : entries) {
        const auto parties = parties_of(entry.path().filename().string());
        if (!parties) continue;
        const std::string text = read_regular_file(entry.path());
        try {
            side.counts[*parties] = formats::parse_instructions(text);
        } catch (const formats::InstructionsParseError& parse_error) {
            throw InputError(entry.path().string() + ": " + parse_error.what());
        }
        if (side.counts[*parties].size() != side.counting.runs)
            throw InputError(entry.path().string() + ": " +
                             std::to_string(side.counts[*parties].size()) + " runs, but " +
                             counting_path.string() + " says " +
                             std::to_string(side.counting.runs));
    }
    if (side.counts.empty()) throw InputError(folder.string() + ": no <N>.instructions.txt file");

    // Read as a sweep's context is: the counts stand without it, so a fault in it is a
    // warning (instruction_warnings), not a refusal.
    try {
        if (const auto context = read_run_context(folder)) side.crypto = context->crypto;
    } catch (const InputError& context_error) {
        side.context_problem = context_error.what();
    }
    return side;
}

}  // namespace kexbench::report
