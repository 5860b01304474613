// --format markdown: the markup document in markdown.
#include "output/instruction_output.hpp"
#include "output/markup_format.hpp"

namespace kexbench::report {
namespace {

class MarkdownFormat : public MarkupFormat {
  public:
    MarkdownFormat() : MarkupFormat(Style{true}) {}
    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override {
        return render_instruction_summary(side, summary, OutputFormat::markdown);
    }
    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override {
        return render_instruction_comparison(a, b, comparison, OutputFormat::markdown);
    }
};

}  // namespace

const ReportFormat& markdown_format() {
    static const MarkdownFormat format;
    return format;
}

}  // namespace kexbench::report
