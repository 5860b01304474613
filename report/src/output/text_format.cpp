// --format text: the markup document, wrapped at 100 columns.
#include "output/markup_format.hpp"

namespace kexbench::report {

const ReportFormat& text_format() {
    static const MarkupFormat format(Style{false}, OutputFormat::text);
    return format;
}

}  // namespace kexbench::report
