// Whether a file the report is asked to write is one it reads, or one a sweep folder holds.
// Offers path_is_an_input().
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "input/loaded_side.hpp"

namespace kexbench::report {

// Why `chart` is one of the files the report reads or a sweep folder holds, if it is: such a file
// reached by any path or link, or such a name in a folder being read (a result file may appear
// before a later run, and a second report must not find a chart there).
std::optional<std::string> path_is_an_input(const std::filesystem::path& chart,
                                            const LoadedSides& loaded);

}  // namespace kexbench::report
