// Two-sided Mann-Whitney U test: normal approximation with tie correction, no continuity
// correction, average ranks for ties. Offers mann_whitney_p_value().
#pragma once

#include <cstdint>
#include <span>

namespace kexbench::report {

// 1 when every value is equal (or a sample is empty): nothing tells the samples apart.
double mann_whitney_p_value(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b);

}  // namespace kexbench::report
