// --format csv: the exact tables, every statistic at full precision, JSON's key names as headers.
#include "output/instruction_output.hpp"
#include "output/report_format.hpp"
#include "output/table.hpp"
#include "output/unit_tables.hpp"

namespace kexbench::report {
namespace {

class CsvFormat : public ReportFormat {
  public:
    std::string sweep(const SweepReport& report, bool,
                      const ReportContext& context) const override {
        return render_csv(sweep_table_in_unit(report, CellStyle::exact, context));
    }
    std::string comparison(const SweepComparison& comparison, const std::string&,
                           const std::string&, const ReportContext& context) const override {
        return render_csv(comparison_table_in_unit(comparison, CellStyle::exact, context));
    }
    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override {
        return render_instruction_summary(side, summary, OutputFormat::csv);
    }
    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override {
        return render_instruction_comparison(a, b, comparison, OutputFormat::csv);
    }
};

}  // namespace

const ReportFormat& csv_format() {
    static const CsvFormat format;
    return format;
}

}  // namespace kexbench::report
