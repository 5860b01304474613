// The report as a document with notes, shared by text and markdown, which differ only in
// their Style. Offers MarkupFormat.
#pragma once

#include "output/markup_style.hpp"
#include "output/report_format.hpp"

namespace kexbench::report {

class MarkupFormat : public ReportFormat {
  public:
    explicit MarkupFormat(Style style) : style_(style) {}
    std::string sweep(const SweepReport& report, bool details,
                      const ReportContext& context) const override;
    std::string comparison(const SweepComparison& comparison, const std::string& label_a,
                           const std::string& label_b, const ReportContext& context) const override;

  private:
    Style style_;
};

}  // namespace kexbench::report
