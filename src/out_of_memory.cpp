#include "out_of_memory.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace kexbench::bench {

namespace {

std::terminate_handler previous_handler = nullptr;

[[noreturn]] void stop_out_of_memory() {
    report_out_of_memory();
    // No unwinding and no destructors: the state that led here is not to be trusted.
    std::_Exit(1);
}

[[noreturn]] void terminate_handler() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            stop_out_of_memory();
        } catch (...) {
        }
    } else {
        // Without any heap, not even the std::bad_alloc object can be made (the runtime's
        // emergency pool is itself allocated at start-up), and the runtime terminates instead
        // of throwing. A heap that cannot give one small block tells that case apart.
        void* probe = std::malloc(64);
        if (probe == nullptr) stop_out_of_memory();
        std::free(probe);
    }
    if (previous_handler != nullptr) previous_handler();
    std::abort();
}

}  // namespace

void report_out_of_memory() {
    // stderr is unbuffered, so this needs no allocation.
    std::fputs("kexbench: out of memory; stopping\n", stderr);
}

void stop_with_message_when_terminate_sees_bad_alloc() {
    previous_handler = std::set_terminate(terminate_handler);
}

}  // namespace kexbench::bench
