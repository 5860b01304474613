#include "virtual_cycle_counter.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <ucontext.h>

#include <cerrno>
#include <cstring>

namespace {

volatile std::uint64_t counter_value = 0;
volatile std::uint64_t counter_reads = 0;
volatile std::uint64_t cycles_per_read = 0;
struct sigaction previous_action {};

// RDTSC is 0f 31, RDTSCP 0f 01 f9 (it also sets ecx to the processor id; 0 here).
void serve_counter_read(int, siginfo_t*, void* context) {
    auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    const auto* instruction = reinterpret_cast<const unsigned char*>(registers[REG_RIP]);
    int length = 0;
    if (instruction[0] == 0x0f && instruction[1] == 0x31) length = 2;
    if (instruction[0] == 0x0f && instruction[1] == 0x01 && instruction[2] == 0xf9) {
        length = 3;
        registers[REG_RCX] = 0;
    }
    if (length == 0) {
        // A real fault: let it crash as it would have without the counter.
        sigaction(SIGSEGV, &previous_action, nullptr);
        return;
    }
    const std::uint64_t value = counter_value;
    registers[REG_RAX] = static_cast<greg_t>(value & 0xffffffffu);
    registers[REG_RDX] = static_cast<greg_t>(value >> 32);
    registers[REG_RIP] += length;
    counter_reads = counter_reads + 1;
    counter_value = value + cycles_per_read;
}

}  // namespace

VirtualCycleCounter::VirtualCycleCounter(std::uint64_t start) {
    counter_value = start;
    counter_reads = 0;
    cycles_per_read = 0;
    struct sigaction action {};
    action.sa_sigaction = serve_counter_read;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, &previous_action) != 0) {
        unavailable_reason_ = std::string("sigaction failed: ") + std::strerror(errno);
        return;
    }
    if (prctl(PR_SET_TSC, PR_TSC_SIGSEGV, 0, 0, 0) != 0) {
        unavailable_reason_ = std::string("this kernel cannot trap RDTSC (prctl PR_SET_TSC): ") +
                              std::strerror(errno);
        sigaction(SIGSEGV, &previous_action, nullptr);
        return;
    }
    active_ = true;
}

VirtualCycleCounter::~VirtualCycleCounter() {
    if (!active_) return;
    prctl(PR_SET_TSC, PR_TSC_ENABLE, 0, 0, 0);
    sigaction(SIGSEGV, &previous_action, nullptr);
}

void VirtualCycleCounter::advance(std::uint64_t cycles) { counter_value = counter_value + cycles; }

void VirtualCycleCounter::advance_on_every_read(std::uint64_t cycles) { cycles_per_read = cycles; }

std::uint64_t VirtualCycleCounter::now() { return counter_value; }

std::uint64_t VirtualCycleCounter::reads() { return counter_reads; }
