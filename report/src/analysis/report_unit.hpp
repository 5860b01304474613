// The unit a report is shown in, from the one asked for and what the sides allow. Offers
// UsageError and choose_unit().
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "analysis/report_result.hpp"
#include "analysis/reviewed_side.hpp"
#include "analysis/time_units.hpp"

namespace kexbench::report {

// A command line that asks for what the folders cannot give (the program's usage status).
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The unit to show; an InputError names a folder whose frequency is unknown, a UsageError says
// why core cycles cannot be shown. The context learns why core cycles are not available.
Unit choose_unit(std::optional<Unit> requested, ReportContext& context,
                 std::span<const ReviewedSide> sides, std::span<const std::string> folders);

}  // namespace kexbench::report
