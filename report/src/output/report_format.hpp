// What an output format is: one object that renders each kind of report, and the handle by which
// callers name one. Offers ReportFormat and OutputFormat.
#pragma once

#include <string>
#include <string_view>

#include "analysis/instruction_counts.hpp"
#include "analysis/report_result.hpp"
#include "input/instruction_folder.hpp"

namespace kexbench::report {

class ReportFormat {
  public:
    virtual ~ReportFormat() = default;
    // One side's report (result.sides.front()); `details`: the classic statistics too, where
    // the format leaves them out by default.
    virtual std::string sweep(const ReportResult& result, bool details) const = 0;
    // B against A (result.comparison); the sides' folders name them where the format has
    // headings.
    virtual std::string comparison(const ReportResult& result) const = 0;
    // The sides ranked by b (result.ranking).
    virtual std::string ranking(const ReportResult& result) const = 0;
    // Sides of several machines, each build ranked within its machine (result.machines).
    virtual std::string machines(const ReportResult& result) const = 0;
    // --unit instructions.
    virtual std::string instruction_sweep(const InstructionSide& side,
                                          const InstructionSummary& summary) const = 0;
    virtual std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                               const InstructionComparison& comparison) const = 0;
};

// A format by its --format name (format_list.hpp has them all); the four kept by name here are
// the ones code picks itself.
struct OutputFormat {
    std::string_view name;
    static const OutputFormat text, csv, json, markdown;
    friend bool operator==(OutputFormat, OutputFormat) = default;
};
inline constexpr OutputFormat OutputFormat::text{"text"};
inline constexpr OutputFormat OutputFormat::csv{"csv"};
inline constexpr OutputFormat OutputFormat::json{"json"};
inline constexpr OutputFormat OutputFormat::markdown{"markdown"};

}  // namespace kexbench::report
