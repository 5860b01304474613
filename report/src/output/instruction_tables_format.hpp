// The formats whose instruction-count reports are instruction_output's tables in their own form
// (text, markdown, csv, json). Offers InstructionTablesFormat.
#pragma once

#include <string>

#include "output/instruction_output.hpp"
#include "output/report_format.hpp"

namespace kexbench::report {

class InstructionTablesFormat : public ReportFormat {
  public:
    explicit InstructionTablesFormat(OutputFormat name) : name_(name) {}
    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override {
        return render_instruction_summary(side, summary, name_);
    }
    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override {
        return render_instruction_comparison(a, b, comparison, name_);
    }

  private:
    OutputFormat name_;
};

}  // namespace kexbench::report
