// What must hold for any input to the result parser: it either refuses the input with a
// ResultParseError or returns values that reproduce the input exactly. Offers check_parse().
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kexbench::report {

// Nothing when the parser behaved; otherwise what went wrong. Shared by the fuzzer (which
// aborts on a finding) and the unit test that replays the kept inputs.
std::optional<std::string> check_parse(std::string_view input);

}  // namespace kexbench::report
