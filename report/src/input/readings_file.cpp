#include "input/readings_file.hpp"

#include "input/result_file.hpp"

namespace kexbench::report {

std::vector<RunReading> parse_readings(std::string_view text, const std::string& source) {
    try {
        return formats::parse_readings(text);
    } catch (const formats::ReadingsParseError& error) {
        throw InputError(source + ": " + error.what());
    }
}

std::optional<std::vector<RunReading>> read_readings_file(const std::filesystem::path& path) {
    const std::optional<std::string> content = read_regular_file_if_present(path);
    if (!content) return std::nullopt;
    return parse_readings(*content, path.string());
}

}  // namespace kexbench::report
