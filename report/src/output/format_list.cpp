#include "output/format_list.hpp"

#include "output/table.hpp"
#include "output/table_format.hpp"

namespace kexbench::report {

// The document formats, each defined in its own file (with its source in CMakeLists.txt).
const ReportFormat& json_format();
const ReportFormat& bmf_format();
const ReportFormat& github_benchmark_format();

std::span<const FormatEntry> output_formats() {
    // A table format is a renderer of tables (table.hpp): a document one, or the exact tables.
    static const TableFormat text(render_text, false), markdown(render_markdown, true),
        csv(render_csv);
    static const FormatEntry entries[] = {
        {"text", "aligned, k/M suffixes", text},
        {"csv", "full precision", csv},
        {"json", "full precision", json_format()},
        {"markdown", "", markdown},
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
