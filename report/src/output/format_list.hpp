// Every output format kexbench-report offers, in one list that the command line checks against
// and --help shows. Offers FormatEntry, output_formats() and find_format().
#pragma once

#include <span>
#include <string_view>

#include "output/report_format.hpp"

namespace kexbench::report {

struct FormatEntry {
    const char* name;  // --format NAME
    const char* help;  // a few words for --help; empty for none
    const ReportFormat& format;
};

std::span<const FormatEntry> output_formats();

// Nothing for a name not in the list.
const ReportFormat* find_format(std::string_view name);

}  // namespace kexbench::report
