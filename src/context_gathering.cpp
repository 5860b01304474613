/*
 * Collects the facts about build, crypto library, CPU, kernel and clock that a sweep's figures
 * depend on into one GatheredContext. Small helpers read one source at a time and give a fallback
 * such as "unknown" or an empty list when it cannot be read; gather_context calls them and fills
 * both the record that goes to context.txt and the plain fields beside it. The record_ functions
 * set values that belong together, so a caller that changes the plan or governors should go
 * through them. The summary and the warnings are then derived from the filled context without
 * changing it.
 */
#include "context_gathering.hpp"

#include <cpuid.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "core_clock_probe.hpp"
#include "crypto.hpp"
#include "crypto_identity.hpp"
#include "cycle_counter.hpp"
#include "monotonic_clock.hpp"
#include "reference_exchange.hpp"
#include "wall_clock.hpp"

namespace kexbench::bench {

#ifndef KEXBENCH_VERSION
#define KEXBENCH_VERSION "unknown"
#endif
#ifndef KEXBENCH_BUILD_TYPE
#define KEXBENCH_BUILD_TYPE "unknown"
#endif

namespace {

// Long enough to make the cost of the clock reads small beside it; gather_context blocks for at
// least this long. The summary prints it as "100 ms".
constexpr double kFrequencyProbeSeconds = 0.1;

// Clang also defines __GNUC__, so it has to be tested first or it would be reported as g++.
std::string compiler_name() {
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("g++ ") + __VERSION__;
#else
    return "unknown compiler";
#endif
}

// The -m flags reach kexbench's own code only; the crypto library was compiled elsewhere.
std::string library_code_note(const std::string& crypto_backend) {
    // The first word of the description names the library. Without a space, find gives npos and
    // substr keeps the whole text.
    const std::string library = crypto_backend.substr(0, crypto_backend.find(' '));
    // libsodium checks the CPU in sodium_init and uses its AVX code where the CPU has AVX;
    // OpenSSL chooses by the CPU capabilities it reads at start-up.
    if (library == "libsodium") return "libsodium picks its code at run time";
    if (library == "OpenSSL") return "OpenSSL picks its code at run time";
    return library + " keeps the flags it was built with";
}

// A Release build with -mavx2 gives "Release, -mavx2 (AVX on, AVX2 on in kexbench's own code;
// ...)". AVX2 is tested before AVX because compilers define __AVX__ along with __AVX2__. The
// parenthesis opened in the AVX branch is closed by the return statement, so both branches must
// open one.
std::string build_flags(const std::string& crypto_backend) {
    std::string flags = KEXBENCH_BUILD_TYPE;
#if defined(__AVX2__)
    flags += ", -mavx2";
#elif defined(__AVX__)
    flags += ", -mavx";
#endif
#ifndef __OPTIMIZE__
    flags += ", not optimised";
#endif
#ifdef __AVX__
    flags += " (AVX on";
#else
    flags += " (AVX off";
#endif
#ifdef __AVX2__
    flags += ", AVX2 on";
#else
    flags += ", AVX2 off";
#endif
    return flags + " in kexbench's own code; " + library_code_note(crypto_backend) + ")";
}

// The brand string is spread over three CPUID leaves, 0x80000002 to 0x80000004, with 16 bytes in
// EAX, EBX, ECX and EDX of each: 48 bytes in the order the registers are stored. __get_cpuid
// returns 0 when the CPU lacks the leaf.
std::string cpu_brand() {
    unsigned int words[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        unsigned int* w = words + 4 * leaf;
        if (__get_cpuid(0x80000002 + leaf, &w[0], &w[1], &w[2], &w[3]) == 0) return "unknown CPU";
    }
    std::string brand(reinterpret_cast<const char*>(words), sizeof words);
    // The string was built from all 48 bytes, so it may hold padding NULs; it is cut at the first
    // one before the spaces around the name are trimmed. A blank brand counts as unknown.
    brand.erase(std::find(brand.begin(), brand.end(), '\0'), brand.end());
    const auto first = brand.find_first_not_of(' ');
    const auto last = brand.find_last_not_of(' ');
    return first == std::string::npos ? "unknown CPU" : brand.substr(first, last - first + 1);
}

bool tsc_is_invariant() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Bit 8 of EDX in this leaf is the invariant TSC flag. A CPU without the leaf makes no such
    // promise and counts as not invariant.
    if (__get_cpuid(0x80000007, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (edx & (1u << 8)) != 0;
}

// The features X25519 libraries choose their code by (libsodium: AVX, AVX2; OpenSSL: BMI2 and
// ADX, AVX-512 IFMA), in a fixed sorted order; the vector ones only where the kernel saves their
// registers, as the libraries themselves ask.
std::string cpu_features() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The adx and bmi2 bits are read straight from EBX of leaf 7, and count only if that leaf
    // exists. Both work on general registers, so they need no check of what the kernel saves.
    const bool leaf7 = __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0;
    __builtin_cpu_init();
    const std::pair<const char*, bool> features[] = {
        {"adx", leaf7 && (ebx & (1u << 19)) != 0},
        {"avx", __builtin_cpu_supports("avx") != 0},
        {"avx2", __builtin_cpu_supports("avx2") != 0},
        {"avx512f", __builtin_cpu_supports("avx512f") != 0},
        {"avx512ifma", __builtin_cpu_supports("avx512ifma") != 0},
        {"bmi2", leaf7 && (ebx & (1u << 8)) != 0},
    };
    std::string present;
    for (const auto& [name, has] : features) {
        if (!has) continue;
        if (!present.empty()) present += ',';
        present += name;
    }
    return present.empty() ? "none" : present;
}

// CPUID leaf 1's hypervisor bit, which the kernel shows as the "hypervisor" flag.
bool hypervisor_present() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & (1u << 31)) != 0;
}

// Spins until the probe time has passed, then divides the cycles by the time really elapsed, not
// by the nominal 0.1 s, so overshooting the deadline does not skew the result. For example,
// 300,000,000 cycles in 0.1 s give 3e9 Hz.
double estimate_tsc_hz() {
    const double start_s = monotonic_seconds();
    const std::uint64_t start_cycles = cycle_count();
    double now_s = start_s;
    while (now_s - start_s < kFrequencyProbeSeconds) now_s = monotonic_seconds();
    const std::uint64_t end_cycles = cycle_count();
    return static_cast<double>(end_cycles - start_cycles) / (now_s - start_s);
}

// Empty when the affinity cannot be read. A cpu_set_t covers 1024 CPUs; the kernel refuses a
// set smaller than its own (EINVAL), so a larger machine gets a larger one.
std::vector<int> allowed_cpu_numbers() {
    // Doubling from 1024 to 262,144 CPUs makes nine attempts at most, so a persistent EINVAL ends
    // in an empty list and not in an endless loop.
    constexpr std::size_t kMaxCpus = 1u << 18;
    for (std::size_t capacity = CPU_SETSIZE; capacity <= kMaxCpus; capacity *= 2) {
        // Whole unsigned longs give the storage the alignment the CPU_*_S macros work with, and
        // start zeroed. With 64-bit longs, 1024 CPUs take 16 words, or 128 bytes.
        std::vector<unsigned long> words(capacity / (8 * sizeof(unsigned long)));
        const std::size_t bytes = words.size() * sizeof(unsigned long);
        auto* set = reinterpret_cast<cpu_set_t*>(words.data());
        if (sched_getaffinity(0, bytes, set) != 0) {
            if (errno == EINVAL) continue;
            return {};
        }
        std::vector<int> cpus;
        for (std::size_t cpu = 0; cpu < capacity; ++cpu) {
            if (CPU_ISSET_S(cpu, bytes, set)) cpus.push_back(static_cast<int>(cpu));
        }
        return cpus;
    }
    return {};
}

std::string kernel_release() {
    utsname names{};
    if (uname(&names) != 0) return "unknown";
    return names.release;
}

// With plain system calls rather than std::filesystem: parts of directory_iterator are noexcept
// and allocate, so an allocation failure there ended the program by std::terminate instead of
// reaching the out-of-memory message.
std::vector<std::string> cpufreq_governors() {
    const std::string cpu_folder = "/sys/devices/system/cpu/";
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(cpu_folder.c_str()), closedir);
    // errno must be looked at before another call can change it. Running out of memory is passed
    // on as an exception; any other failure, such as a missing folder, just means no governors.
    if (folder == nullptr && errno == ENOMEM) throw std::bad_alloc();
    std::vector<std::string> governors;
    if (folder == nullptr) return governors;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = cpu_folder + std::string(name) + "/cpufreq/scaling_governor";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The folder also holds entries that are not CPUs, and a CPU may have no cpufreq folder;
        // the open fails for those and they are skipped.
        if (fd < 0) continue;
        char text[64];
        const ssize_t length = read(fd, text, sizeof text);
        close(fd);
        if (length <= 0) continue;
        // read adds no terminating NUL, so the view takes its length from the return value.
        const std::string_view content(text, static_cast<std::size_t>(length));
        const std::size_t start = content.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) continue;
        const std::size_t end = content.find_first_of(" \t\n", start);
        // "performance\n" has start 0 and end 11. With no trailing white space end is npos, and
        // substr limits the oversized length to what is there.
        std::string governor(content.substr(start, end - start));
        if (std::find(governors.begin(), governors.end(), governor) == governors.end()) {
            governors.push_back(std::move(governor));
        }
    }
    // readdir promises no order, so sorting makes the recorded text the same from run to run.
    // Duplicates were dropped above: many CPUs with one governor give one entry.
    std::sort(governors.begin(), governors.end());
    return governors;
}

// The format's years run from 0000 to 9999; a clock outside them records no start.
std::optional<kexbench::formats::UtcSeconds> utc_time(std::time_t when) {
    // gather_context stores the empty result as it is, and local_date_time shows it as "unknown".
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr || utc.tm_year < -1900 || utc.tm_year > 9999 - 1900)
        return std::nullopt;
    return kexbench::formats::UtcSeconds(std::chrono::seconds(when));
}

std::string local_date_time(const std::optional<kexbench::formats::UtcSeconds>& started) {
    if (!started) return "unknown";
    const std::time_t when = started->time_since_epoch().count();
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
    return text;
}

}  // namespace

void record_readings_setup(GatheredContext& context, const CanarySupport& canary) {
    context.recorded.clock_chain_adds = kClockChainAdds;
    context.recorded.canary = canary.description;
    // Without a usable canary the count is 0, while the description is recorded either way.
    context.recorded.canary_ops = canary.available ? kCanaryOps : 0;
    context.recorded.reference_exchanges = kReferenceExchanges;
    context.recorded.run_cpu_time = true;
}

// Keeps the estimate twice: unrounded for the summary and as a whole number for the record.
// llround has no meaningful result for NaN or infinity, so those, like zero and negative values,
// are recorded as 0.
void record_counter_hz(GatheredContext& context, double hz) {
    context.tsc_hz = hz;
    context.recorded.tsc_hz =
        std::isfinite(hz) && hz > 0 ? static_cast<std::uint64_t>(std::llround(hz)) : 0;
}

void record_governors(GatheredContext& context, std::vector<std::string> governors) {
    std::string value;
    // Gives text such as "performance,powersave". The join has to come before the move below,
    // which empties the parameter.
    for (const std::string& governor : governors) value += (value.empty() ? "" : ",") + governor;
    context.recorded.governor = value.empty() ? "unavailable" : value;
    context.governors = std::move(governors);
}

// Sets the plan and its recorded form together. gather_context starts with the full sweep; a later
// call replaces both.
void record_plan(GatheredContext& context, const SweepPlan& plan) {
    context.plan = plan;
    context.recorded.counts = party_counts_text(plan);
    context.recorded.runs_per_count = static_cast<std::uint64_t>(plan.runs);
}

GatheredContext gather_context() {
    GatheredContext context;
    kexbench::formats::RunContext& recorded = context.recorded;
    recorded.kexbench = KEXBENCH_VERSION;
    recorded.crypto = crypto_backend_description();
    const CryptoIdentity identity = identify_code(crypto_x25519_code());
    recorded.crypto_library = identity.library;
    recorded.crypto_library_sha256 = identity.sha256;
    recorded.crypto_code = crypto_x25519_implementation();
    recorded.compiler = compiler_name();
    // Dereferences recorded.crypto, so that field must already be set; the description's first
    // word selects the note on the library's own code.
    recorded.flags = build_flags(*recorded.crypto);
#ifndef __OPTIMIZE__
    context.optimised = false;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    // GCC announces its sanitizers by macros, Clang through __has_feature. That test is nested
    // because a preprocessor without __has_feature could not parse its call in the same #elif.
    context.instrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    context.instrumented = true;
#endif
#endif
    recorded.cpu = cpu_brand();
    const std::vector<int> cpus = allowed_cpu_numbers();
    // An unreadable affinity counts as one CPU, which also keeps context_warnings from advising to
    // pin the process on a guess.
    context.usable_cpus = cpus.empty() ? 1 : static_cast<int>(cpus.size());
    recorded.cpus = cpus.empty() ? "unknown" : format_cpu_list(cpus);
    recorded.tsc_invariant = tsc_is_invariant();
    record_counter_hz(context, estimate_tsc_hz());
    record_governors(context, cpufreq_governors());
    recorded.kernel = kernel_release();
    recorded.cpu_features = cpu_features();
    recorded.virtual_machine = hypervisor_present();
    recorded.take_turns = false;
    record_plan(context, full_sweep());
    recorded.started = utc_time(sweep_start_seconds());
    return context;
}

std::string format_gathered_context(const GatheredContext& context) {
    const kexbench::formats::RunContext& recorded = context.recorded;
    const auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    char frequency[96];
    // 2,995,200,000 Hz is printed as "about 2.995 GHz (against CLOCK_MONOTONIC, 100 ms)".
    std::snprintf(frequency, sizeof frequency, "about %.3f GHz (against CLOCK_MONOTONIC, %.0f ms)",
                  context.tsc_hz / 1e9, kFrequencyProbeSeconds * 1000);
    std::string governors;
    for (const std::string& governor : context.governors) {
        governors += (governors.empty() ? "" : ", ") + governor;
    }
    // The governor part is left out when none could be read, and the "sweep:" line appears only
    // for a plan that differs from the full sweep.
    return "kexbench " + text(recorded.kexbench) + "\n" +  //
           "crypto:    " + text(recorded.crypto) + "\n" +  //
           "compiler:  " + text(recorded.compiler) + "; " + text(recorded.flags) + "\n" +
           "cpu:       " + text(recorded.cpu) + ", " + std::to_string(context.usable_cpus) +
           " usable CPU(s) (" + text(recorded.cpus) + ")" +
           (governors.empty() ? "" : ", governor " + governors) + "\n" +
           "tsc:       " + (recorded.tsc_invariant == false ? "NOT invariant" : "invariant") +
           ", " + frequency + "\n" +                       //
           "kernel:    " + text(recorded.kernel) + "\n" +  //
           (context.plan == full_sweep()
                ? ""
                : "sweep:     counts " + party_counts_text(context.plan) + ", " +
                      std::to_string(context.plan.runs) + " runs each\n") +
           "date:      " + local_date_time(recorded.started) + "\n";
}

// Shortens runs of neighbouring numbers: 0, 1, 2, 3, 8, 10, 11 becomes "0-3,8,10-11", and an empty
// list gives an empty string. The input must be ascending without duplicates, as
// allowed_cpu_numbers delivers it; a repeated number would start a new entry.
std::string format_cpu_list(const std::vector<int>& ascending_cpus) {
    std::string list;
    for (std::size_t first = 0; first < ascending_cpus.size();) {
        std::size_t last = first;
        while (last + 1 < ascending_cpus.size() &&
               ascending_cpus[last + 1] == ascending_cpus[last] + 1) {
            ++last;
        }
        if (!list.empty()) list += ',';
        list += std::to_string(ascending_cpus[first]);
        if (last > first) list += '-' + std::to_string(ascending_cpus[last]);
        first = last + 1;
    }
    return list;
}

// Each condition is tested on its own, so several warnings can come back, in this order; the texts
// carry no newline. An empty governor list raises no warning, since any_of is false for it, and
// one governor other than "performance" is enough to raise it.
std::vector<std::string> context_warnings(const GatheredContext& context) {
    std::vector<std::string> warnings;
    const bool other_governor =
        std::any_of(context.governors.begin(), context.governors.end(),
                    [](const std::string& governor) { return governor != "performance"; });
    if (other_governor) {
        warnings.push_back(
            "warning: the CPU frequency governor is not 'performance', so the clock speed may "
            "change during the sweep; set it with 'cpupower frequency-set -g performance'");
    }
    if (context.recorded.tsc_invariant == false) {
        warnings.push_back(
            "warning: the time-stamp counter is not invariant, so cycle figures drift with the "
            "clock speed; compare CPU times only, or use a machine with an invariant counter");
    }
    if (!context.optimised) {
        warnings.push_back(
            "warning: this build is not optimised; configure with -DCMAKE_BUILD_TYPE=Release");
    }
    if (context.instrumented) {
        warnings.push_back(
            "warning: this build has sanitizers compiled in; its figures say nothing about "
            "normal builds");
    }
    if (context.usable_cpus > 1) {
        warnings.push_back("warning: the process may run on any of " +
                           std::to_string(context.usable_cpus) +
                           " CPUs and migrate between them; pin it for steadier figures, for "
                           "example 'taskset -c 2 kexbench'");
    }
    return warnings;
}

}  // namespace kexbench::bench
