#include "window_marks.hpp"

namespace kexbench::bench {

namespace {

void nothing() {}

}  // namespace

window_marks no_window_marks() { return {nothing, nothing}; }

window_marks current_window_marks = no_window_marks();

}  // namespace kexbench::bench
