// The context lines above a report, as benchstat prints "cpu:" lines: for one sweep its
// context.txt, for several sweeps the shared values once and the differing ones per sweep.
// Offers LabelledContext and context_header().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run_context.hpp"

namespace kexbench::report {

struct LabelledContext {
    std::string label;  // how the sweep is named in a list: "A", "B/2", a folder
    std::optional<RunContext> context;
};

// Plain "key: value" lines, or markdown list items when `markdown` is set; empty when there is
// nothing to say.
std::string context_header(const std::vector<LabelledContext>& sweeps, bool markdown);

}  // namespace kexbench::report
