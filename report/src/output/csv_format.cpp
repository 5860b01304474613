// --format csv: the exact tables, every statistic at full precision, JSON's key names as headers.
#include "output/instruction_tables_format.hpp"
#include "output/table.hpp"
#include "output/unit_tables.hpp"

namespace kexbench::report {
namespace {

class CsvFormat : public InstructionTablesFormat {
  public:
    CsvFormat() : InstructionTablesFormat(OutputFormat::csv) {}
    std::string sweep(const ReportResult& result, bool) const override {
        return render_csv(
            sweep_table_in_unit(result.sides.front().report, CellStyle::exact, result.context));
    }
    std::string comparison(const ReportResult& result) const override {
        return render_csv(
            comparison_table_in_unit(*result.comparison, CellStyle::exact, result.context));
    }
};

}  // namespace

const ReportFormat& csv_format() {
    static const CsvFormat format;
    return format;
}

}  // namespace kexbench::report
