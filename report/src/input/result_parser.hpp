// The result file's grammar, as the formats library defines it for kexbench and this tool.
// Offers ResultParseError and parse_result_values() in this tool's namespace.
#pragma once

#include "formats/result_format.hpp"

namespace kexbench::report {

using formats::parse_result_values;
using formats::ResultParseError;

}  // namespace kexbench::report
