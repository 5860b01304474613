// Reads callgrind's output (one file of combined dumps) into the instruction counts of kexbench's
// windows, per party count in run order. Offers WindowCounts, CallgrindError and read_windows().
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kexbench::instructions {

struct WindowCounts {
    std::string valgrind_version;  // from "creator: callgrind-3.19.0"
    unsigned runs = 0;             // per party count, the same for every count
    std::map<unsigned, std::vector<std::uint64_t>> counts;  // party count -> Ir per run, in order
};

class CallgrindError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every dump labelled "kexbench window N=<N> run=<i>" (formats/instructions_format.hpp) gives
// that run's Ir from its "summary:" line, in the column "events:" names Ir; other dumps (the one
// at program termination) are skipped. The windows of each count must be runs 0, 1, ... in order,
// as many for every count, and none may be 0 (counting switched off, --collect-atstart=no).
WindowCounts read_windows(std::string_view callgrind_output);

}  // namespace kexbench::instructions
