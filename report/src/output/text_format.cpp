// --format text: the markup document, wrapped at 100 columns.
#include "output/instruction_output.hpp"
#include "output/markup_format.hpp"

namespace kexbench::report {
namespace {

class TextFormat : public MarkupFormat {
  public:
    TextFormat() : MarkupFormat(Style{false}) {}
    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override {
        return render_instruction_summary(side, summary, OutputFormat::text);
    }
    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override {
        return render_instruction_comparison(a, b, comparison, OutputFormat::text);
    }
};

}  // namespace

const ReportFormat& text_format() {
    static const TextFormat format;
    return format;
}

}  // namespace kexbench::report
