// The instruction-count files: <N>.instructions.txt (one decimal count per run, in run order),
// counting.txt (how they were counted) and the label of the dump that ends each counted window.
// Offers their names, writers and strict readers, shared by the counting tool and the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/line_error.hpp"

namespace kexbench::formats {

inline constexpr const char* kCountingFileName = "counting.txt";
inline constexpr unsigned kMaxCountedRuns = 1000;
// What counting.txt may say counted: callgrind's instructions executed, nothing else.
inline constexpr const char* kCountingTool = "callgrind";
inline constexpr const char* kCountingEvent = "Ir";

std::string instructions_file_name(unsigned parties);  // "7.instructions.txt" beside "7.txt"

// One count per run: "694596\n" per line, decimal without sign or leading zeros, in run order.
std::string format_instructions(const std::vector<std::uint64_t>& counts);

// A fault on a line (counted from 1); line 0 for a fault of the whole file.
class InstructionsParseError : public LineError {
  public:
    using LineError::LineError;
};

// Accepts exactly what format_instructions() writes: 1 .. kMaxCountedRuns lines, every one
// ended, every count above 0 (a window always executes instructions).
std::vector<std::uint64_t> parse_instructions(std::string_view text);

// counting.txt, "key: value" lines as in context.txt, in this order.
struct CountingContext {
    std::string tool;      // "callgrind"
    std::string valgrind;  // the version that counted, from its output ("3.19.0")
    unsigned runs = 0;     // runs per party count, 1 .. kMaxCountedRuns
    std::string event;     // what was counted: "Ir" (instructions executed)
    bool operator==(const CountingContext&) const = default;
};
std::string format_counting_context(const CountingContext& context);
// Every key present, once, in order; runs in range; tool callgrind and event Ir. Throws
// InstructionsParseError, naming a key it does not know.
CountingContext parse_counting_context(std::string_view text);

// The label of the dump that closes the window of run `run` (from 0) with `parties` parties:
// "kexbench window N=3 run=0".
std::string window_dump_label(unsigned parties, unsigned run);
struct WindowLabel {
    unsigned parties = 0;
    unsigned run = 0;
    bool operator==(const WindowLabel&) const = default;
};
// Nothing for any text that window_dump_label() does not write.
std::optional<WindowLabel> parse_window_dump_label(std::string_view label);

}  // namespace kexbench::formats
