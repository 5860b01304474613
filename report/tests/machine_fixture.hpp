// Sweeps of three machines laid out as a fleet's gathered artifacts, <machine>/<label>/<round>/:
// builds that overlap but differ from machine to machine, one build of one machine in two
// artifacts (to pool), and a machine of older folders without cpu_features. Written by the tests
// and by kexbench-machine-fixture OUT for scripts. Offers MachineSweep, kMachineSweeps and
// write_machine_fixture().
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core_readings.hpp"
#include "formats/readings_format.hpp"

namespace kexbench::report::testing {

struct MachineSweep {
    const char* folder;  // <machine>/<label>/<round>
    const char* cpu;
    const char* features;  // nullptr: an older folder without the key
    const char* virtual_machine;
    const char* crypto;
    const char* crypto_code;
    double core_hz;
    double cost_factor;
    std::uint64_t seed;
};

inline constexpr const char* kLaptopCpu = "Test CPU 9000";
inline constexpr const char* kCloudCpu = "Cloud CPU 7000";
inline constexpr const char* kOldCpu = "Old CPU 100";
inline constexpr const char* kSodium = "libsodium 1.0.18";
inline constexpr const char* kAvx = "sandy2x (AVX, chosen at run time)";
inline constexpr const char* kPortable = "ref10 (portable, chosen at run time: no AVX reported)";

// laptop: sodium-avx, sodium-portable, openssl; cloud: sodium-avx (in cloud and cloud-again,
// pooled), openssl, monocypher; old: sodium-avx, sodium-portable, monocypher.
inline constexpr std::array<MachineSweep, 10> kMachineSweeps{{
    {"laptop/sodium-avx/1", kLaptopCpu, "adx,avx,avx2,bmi2", "no", kSodium, kAvx, 3.0e9, 1.0, 31},
    {"laptop/sodium-portable/1", kLaptopCpu, "adx,avx,avx2,bmi2", "no", kSodium, kPortable, 3.0e9,
     1.33, 32},
    {"laptop/openssl/1", kLaptopCpu, "adx,avx,avx2,bmi2", "no", "OpenSSL 3.0.19", "fiat-crypto",
     3.0e9, 1.22, 33},
    {"cloud/sodium-avx/1", kCloudCpu, "adx,avx,avx2,avx512f,bmi2", "yes", kSodium, kAvx, 2.2e9,
     0.95, 41},
    {"cloud-again/sodium-avx/1", kCloudCpu, "adx,avx,avx2,avx512f,bmi2", "yes", kSodium, kAvx,
     2.2e9, 0.95, 42},
    {"cloud/openssl/1", kCloudCpu, "adx,avx,avx2,avx512f,bmi2", "yes", "OpenSSL 3.0.19",
     "fiat-crypto", 2.2e9, 1.1, 43},
    {"cloud/monocypher/1", kCloudCpu, "adx,avx,avx2,avx512f,bmi2", "yes", "Monocypher 4.0.2",
     "portable C (Monocypher has no other)", 2.2e9, 2.6, 44},
    {"old/sodium-avx/1", kOldCpu, nullptr, nullptr, kSodium, kAvx, 2.5e9, 1.1, 51},
    {"old/sodium-portable/1", kOldCpu, nullptr, nullptr, kSodium, kPortable, 2.5e9, 1.4, 52},
    {"old/monocypher/1", kOldCpu, nullptr, nullptr, "Monocypher 4.0.2",
     "portable C (Monocypher has no other)", 2.5e9, 2.9, 53},
}};

inline void write_fixture_file(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// One sweep as kexbench writes it, readings with the reference and the CPU time, its files dated
// inside its context's start and end so that no time check fires.
// The sweep `order` of the fixture runs in the 10 minutes from 09:00 + 10 * order.
inline void write_machine_sweep(const std::filesystem::path& root, const MachineSweep& sweep,
                                int order) {
    ReadingsNoise noise;
    noise.reference = true;
    noise.cpu_time = true;
    noise.drift = 0.05;
    noise.core_hz = sweep.core_hz;
    noise.cost_factor = sweep.cost_factor;
    const ReadingsSweep data = readings_sweep(
        sweep.seed, noise, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 100);
    const std::filesystem::path folder = root / sweep.folder;
    for (const PartyResult& result : data.sweep.results) {
        std::string values, lines;
        for (const std::uint64_t value : result.cycles) values += std::to_string(value) + ',';
        write_fixture_file(folder / (std::to_string(result.parties) + ".txt"), values);
        for (const RunReading& r : data.readings.at(result.parties))
            lines += formats::format_readings_line(r);
        write_fixture_file(folder / (std::to_string(result.parties) + ".readings.txt"), lines);
    }
    std::string context = std::string("kexbench: 0.1.0\ncrypto: ") + sweep.crypto +
                          "\ncrypto_code: " + sweep.crypto_code + "\ncpu: " + sweep.cpu +
                          "\ntsc_invariant: yes\ntsc_hz: 2600000000\n";
    if (sweep.features) context += std::string("cpu_features: ") + sweep.features + '\n';
    if (sweep.virtual_machine)
        context += std::string("virtual_machine: ") + sweep.virtual_machine + '\n';
    context += "take_turns: no\nclock_chain_adds: " + std::to_string(kChainAdds) +
               "\ncanary: test canary\ncanary_ops: 64\nreference_exchanges: 1\n"
               "run_cpu_time: yes\n";
    const auto time = [&](int minutes) {
        const int at = 10 * order + minutes;
        char text[32];
        std::snprintf(text, sizeof text, "2026-12-20T%02d:%02d:00Z", 9 + at / 60, at % 60);
        return std::string(text);
    };
    context += "started: " + (time(0) + "\nfinished: ") + time(5) + '\n';
    write_fixture_file(folder / "context.txt", context);
    const std::chrono::sys_seconds at{std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} +
                                      std::chrono::hours{9} + std::chrono::minutes{10 * order + 2}};
    const auto inside = std::chrono::file_clock::from_sys(at);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::last_write_time(entry.path(), inside);
}

inline void write_machine_fixture(const std::filesystem::path& root) {
    for (std::size_t i = 0; i < kMachineSweeps.size(); ++i)
        write_machine_sweep(root, kMachineSweeps[i], static_cast<int>(i));
}

}  // namespace kexbench::report::testing
