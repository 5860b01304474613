// The report as a document with notes, shared by text and markdown, which differ only in
// their Style and name. Offers MarkupFormat.
#pragma once

#include "output/instruction_tables_format.hpp"
#include "output/markup_style.hpp"

namespace kexbench::report {

class MarkupFormat : public InstructionTablesFormat {
  public:
    MarkupFormat(Style style, OutputFormat name) : InstructionTablesFormat(name), style_(style) {}
    std::string sweep(const ReportResult& result, bool details) const override;
    std::string comparison(const ReportResult& result) const override;

  private:
    Style style_;
};

}  // namespace kexbench::report
