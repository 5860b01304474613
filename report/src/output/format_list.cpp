#include "output/format_list.hpp"

namespace kexbench::report {

// Each defined in its own file; adding a format is that file, one line here and its source in
// CMakeLists.txt.
const ReportFormat& text_format();
const ReportFormat& csv_format();
const ReportFormat& json_format();
const ReportFormat& markdown_format();
const ReportFormat& bmf_format();
const ReportFormat& github_benchmark_format();

std::span<const FormatEntry> output_formats() {
    static const FormatEntry entries[] = {
        {"text", "aligned, k/M suffixes", text_format()},
        {"csv", "full precision", csv_format()},
        {"json", "full precision", json_format()},
        {"markdown", "", markdown_format()},
        {"bmf", "Bencher Metric Format", bmf_format()},
        {"github-benchmark", "github-action-benchmark's customSmallerIsBetter",
         github_benchmark_format()},
    };
    return entries;
}

const ReportFormat* find_format(std::string_view name) {
    for (const FormatEntry& entry : output_formats())
        if (name == entry.name) return &entry.format;
    return nullptr;
}

}  // namespace kexbench::report
