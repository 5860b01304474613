// The one way kexbench stops when the heap is exhausted outside a measured run: the message
// "kexbench: out of memory; stopping" on stderr and exit status 1, never an abort.
#pragma once

namespace kexbench::bench {

// Prints the message; the caller returns 1.
void report_out_of_memory();

// A std::bad_alloc that escapes through a noexcept function (in a library, say) reaches
// std::terminate; this handler turns it into the message and exit status 1, and leaves every other
// reason for terminate to the previous handler.
void stop_with_message_when_terminate_sees_bad_alloc();

}  // namespace kexbench::bench
