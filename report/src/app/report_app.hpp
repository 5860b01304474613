// Runs kexbench-report: loads one or two result folders, prints the report in the chosen format
// and writes the optional chart. Offers run_report().
#pragma once

#include <iosfwd>

#include "app/cli.hpp"

namespace kexbench::report {

// Returns the exit status; problems are explained on `err`.
int run_report(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kexbench::report
