#include "window_marks.hpp"

namespace kexbench::bench {

namespace {

void nothing() {}

}  // namespace

WindowMarks no_window_marks() { return {nothing, nothing}; }

WindowMarks current_window_marks = no_window_marks();

}  // namespace kexbench::bench
