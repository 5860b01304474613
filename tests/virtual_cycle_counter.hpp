// A cycle counter that a test moves by hand: while one is alive, every RDTSC in this thread traps
// and reads the test's value, so the unchanged measured code can be checked window by window.
#pragma once

#include <cstdint>
#include <string>

// One at a time. The kernel makes RDTSC fault (prctl PR_SET_TSC) and a SIGSEGV handler serves
// the value; nothing in the program under test is replaced.
class VirtualCycleCounter {
  public:
    explicit VirtualCycleCounter(std::uint64_t start);
    ~VirtualCycleCounter();
    VirtualCycleCounter(const VirtualCycleCounter&) = delete;
    VirtualCycleCounter& operator=(const VirtualCycleCounter&) = delete;

    // False where the kernel cannot trap RDTSC; unavailable_reason() then says why.
    bool active() const { return active_; }
    const std::string& unavailable_reason() const { return unavailable_reason_; }

    static void advance(std::uint64_t cycles);
    // From now on each read also moves the counter by `cycles` after serving it, as a real
    // counter moves while it is read, so that two reads back to back differ by exactly that.
    static void advance_on_every_read(std::uint64_t cycles);
    static std::uint64_t now();
    static std::uint64_t reads();

  private:
    bool active_ = false;
    std::string unavailable_reason_;
};
