#include "run_context.hpp"

#include <cpuid.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string_view>

#include "crypto.hpp"
#include "cycle_counter.hpp"
#include "monotonic_clock.hpp"

#ifndef KEXBENCH_VERSION
#define KEXBENCH_VERSION "unknown"
#endif
#ifndef KEXBENCH_BUILD_TYPE
#define KEXBENCH_BUILD_TYPE "unknown"
#endif

namespace {

constexpr double FREQUENCY_PROBE_SECONDS = 0.1;

std::string compiler_name() {
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("g++ ") + __VERSION__;
#else
    return "unknown compiler";
#endif
}

std::string build_flags() {
    std::string flags;
#ifdef __AVX__
    flags += "AVX on";
#else
    flags += "AVX off";
#endif
#ifdef __AVX2__
    flags += ", AVX2 on";
#else
    flags += ", AVX2 off";
#endif
#ifdef __OPTIMIZE__
    flags += ", optimised";
#else
    flags += ", not optimised";
#endif
    return flags + " (" KEXBENCH_BUILD_TYPE " build)";
}

std::string cpu_brand() {
    unsigned int words[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        unsigned int* w = words + 4 * leaf;
        if (__get_cpuid(0x80000002 + leaf, &w[0], &w[1], &w[2], &w[3]) == 0) return "unknown CPU";
    }
    std::string brand(reinterpret_cast<const char*>(words), sizeof words);
    brand.erase(std::find(brand.begin(), brand.end(), '\0'), brand.end());
    const auto first = brand.find_first_not_of(' ');
    const auto last = brand.find_last_not_of(' ');
    return first == std::string::npos ? "unknown CPU" : brand.substr(first, last - first + 1);
}

bool tsc_is_invariant() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0x80000007, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (edx & (1u << 8)) != 0;
}

double estimate_tsc_hz() {
    const double start_s = monotonic_seconds();
    const std::uint64_t start_cycles = cycle_count();
    double now_s = start_s;
    while (now_s - start_s < FREQUENCY_PROBE_SECONDS) now_s = monotonic_seconds();
    const std::uint64_t end_cycles = cycle_count();
    return static_cast<double>(end_cycles - start_cycles) / (now_s - start_s);
}

int usable_cpu_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

// With plain system calls rather than std::filesystem: parts of directory_iterator are noexcept
// and allocate, so an allocation failure there ended the program by std::terminate instead of
// reaching the out-of-memory message.
std::vector<std::string> cpufreq_governors() {
    const std::string cpu_folder = "/sys/devices/system/cpu/";
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(cpu_folder.c_str()), closedir);
    if (folder == nullptr && errno == ENOMEM) throw std::bad_alloc();
    std::vector<std::string> governors;
    if (folder == nullptr) return governors;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = cpu_folder + std::string(name) + "/cpufreq/scaling_governor";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[64];
        const ssize_t length = read(fd, text, sizeof text);
        close(fd);
        if (length <= 0) continue;
        const std::string_view content(text, static_cast<std::size_t>(length));
        const std::size_t start = content.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) continue;
        const std::size_t end = content.find_first_of(" \t\n", start);
        std::string governor(content.substr(start, end - start));
        if (std::find(governors.begin(), governors.end(), governor) == governors.end()) {
            governors.push_back(std::move(governor));
        }
    }
    std::sort(governors.begin(), governors.end());
    return governors;
}

std::string local_date_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
    return text;
}

}  // namespace

run_context collect_run_context() {
    run_context context;
    context.version = KEXBENCH_VERSION;
    context.crypto_backend = crypto_backend_description();
    context.compiler = compiler_name();
    context.build_flags = build_flags();
#ifndef __OPTIMIZE__
    context.optimised = false;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    context.instrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    context.instrumented = true;
#endif
#endif
    context.cpu_model = cpu_brand();
    context.usable_cpus = usable_cpu_count();
    context.tsc_invariant = tsc_is_invariant();
    context.tsc_hz = estimate_tsc_hz();
    context.governors = cpufreq_governors();
    context.started_at = local_date_time();
    return context;
}

std::string format_run_context(const run_context& context) {
    char frequency[96];
    std::snprintf(frequency, sizeof frequency, "about %.3f GHz (against CLOCK_MONOTONIC, %.0f ms)",
                  context.tsc_hz / 1e9, FREQUENCY_PROBE_SECONDS * 1000);
    std::string governors;
    for (const std::string& governor : context.governors) {
        governors += (governors.empty() ? "" : ", ") + governor;
    }
    return "kexbench " + context.version + "\n" +           //
           "crypto:    " + context.crypto_backend + "\n" +  //
           "compiler:  " + context.compiler + "; " + context.build_flags + "\n" +
           "cpu:       " + context.cpu_model + ", " + std::to_string(context.usable_cpus) +
           " usable CPU(s)" + (governors.empty() ? "" : ", governor " + governors) + "\n" +
           "tsc:       " + (context.tsc_invariant ? "invariant" : "NOT invariant") + ", " +
           frequency + "\n" +  //
           "date:      " + context.started_at + "\n";
}

std::vector<std::string> run_context_warnings(const run_context& context) {
    std::vector<std::string> warnings;
    const bool other_governor =
        std::any_of(context.governors.begin(), context.governors.end(),
                    [](const std::string& governor) { return governor != "performance"; });
    if (other_governor) {
        warnings.push_back(
            "warning: the CPU frequency governor is not 'performance', so the clock speed may "
            "change during the sweep; set it with 'cpupower frequency-set -g performance'");
    }
    if (!context.tsc_invariant) {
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
