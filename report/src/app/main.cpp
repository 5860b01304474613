// kexbench-report: summarises a sweep's result files, or compares two sweeps.
// See --help; exit statuses are in cli.hpp.
#include <cstdio>
#include <iostream>
#include <new>
#include <variant>

#include "app/cli.hpp"
#include "app/report_app.hpp"

int main(int argc, char** argv) {
    using namespace kexbench::report;
    // A file's own allocation failure is reported with its name; this catches the rest.
    try {
        const auto parsed = parse_command_line(argc, argv, std::cout, std::cerr);
        if (const int* status = std::get_if<int>(&parsed)) return *status;
        return run_report(std::get<Options>(parsed), std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::fputs("kexbench-report: out of memory; stopping\n", stderr);
        return kExitBadInput;
    }
}
