// The report as a document with notes, shared by text and markdown, which differ only in
// their Style and name. Offers MarkupFormat.
#pragma once

#include "output/instruction_tables_format.hpp"
#include "output/markup_style.hpp"

namespace kexbench::report {

class MarkupFormat : public InstructionTablesFormat {
  public:
    MarkupFormat(Style style, OutputFormat name) : InstructionTablesFormat(name), style_(style) {}
    std::string sweep(const SweepReport& report, bool details,
                      const ReportContext& context) const override;
    std::string comparison(const SweepComparison& comparison, const std::string& label_a,
                           const std::string& label_b, const ReportContext& context) const override;

  private:
    Style style_;
};

}  // namespace kexbench::report
