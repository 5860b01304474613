// --format markdown: the markup document in markdown.
#include "output/markup_format.hpp"

namespace kexbench::report {

const ReportFormat& markdown_format() {
    static const MarkupFormat format(Style{true}, OutputFormat::markdown);
    return format;
}

}  // namespace kexbench::report
