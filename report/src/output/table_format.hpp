// A table format: every report, instruction counts included, as the tables its kind builds, in
// one renderer of tables; a document one adds headings, contexts and notes (text, markdown), a
// bare one gives the exact tables alone (CSV). Offers TableFormat.
#pragma once

#include <optional>
#include <string>

#include "output/markup_style.hpp"
#include "output/report_format.hpp"
#include "output/table.hpp"

namespace kexbench::report {

class TableFormat : public ReportFormat {
  public:
    using Renderer = std::string (*)(const Table&);
    // A bare format: the exact tables, every figure at full precision, JSON's key names.
    explicit TableFormat(Renderer render) : render_(render) {}
    // A document format: readable tables in `style`, among their headings and notes.
    TableFormat(Renderer render, bool markdown)
        : render_(render), document_(Style{markdown, render}) {}

    std::string sweep(const ReportResult& result, bool details) const override;
    std::string comparison(const ReportResult& result) const override;
    std::string ranking(const ReportResult& result) const override;
    std::string machines(const ReportResult& result) const override;
    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override;
    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override;

  private:
    Renderer render_;
    std::optional<Style> document_;
};

}  // namespace kexbench::report
