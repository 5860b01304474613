// The marks an instruction-counting tool sees at the edges of run_protocol's stored window: one
// just before its opening counter read, one just after its closing read. Offers WindowMarks.
#pragma once

namespace kexbench::bench {

// Called outside the cycle window, so that the timed figure never holds them; by default they do
// nothing. What a tool counts between them is the window plus the two counter reads and the
// marks' own few instructions, the same in every run.
struct WindowMarks {
    void (*opens)();
    void (*closes)();
};

// The marks run_protocol calls. The instruction sweep sets the callgrind ones; tests set fakes.
extern WindowMarks current_window_marks;

WindowMarks no_window_marks();

}  // namespace kexbench::bench
