// kexbench-report --unit instructions: one folder of instruction counts summarised, or two
// compared, and the --fail-if-slower gate on them. Offers run_instruction_report().
#pragma once

#include <iosfwd>

#include "app/cli.hpp"

namespace kexbench::report {

// The exit status, as run_report's.
int run_instruction_report(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kexbench::report
