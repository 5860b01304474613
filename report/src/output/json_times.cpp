#include "output/json_times.hpp"

#include <vector>

#include "output/count_statistics.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

std::optional<double> side_hz(const ReportContext& context, std::size_t side) {
    if (!shows_time(context.unit) || side >= context.sides.size()) return std::nullopt;
    return context.sides[side].counter_hz;
}

// Next to each named cycle figure (a number or a [low, high] pair), its value in seconds.
template <typename Keys>
void add_seconds(Json& object, const Keys& keys, double hz) {
    for (const char* key : keys) {
        if (!object.contains(key)) continue;
        const Json& cycles = object[key];
        Json seconds = nullptr;
        if (cycles.is_number())
            seconds = cycles.get<double>() / hz;
        else if (cycles.is_array())
            seconds = Json::array({cycles[0].get<double>() / hz, cycles[1].get<double>() / hz});
        object[std::string(key) + "_s"] = std::move(seconds);
    }
}

}  // namespace

void add_sweep_times(Json& json, const ReportContext& context) {
    const auto hz = side_hz(context, 0);
    if (!hz) return;
    std::vector<const char*> cycle_keys{"estimate", "estimate_ci"};
    for (const StatisticRow& row : count_statistics())
        if (row.kind == StatisticKind::cycles) cycle_keys.push_back(row.key);
    for (Json& count : json["counts"]) add_seconds(count, cycle_keys, *hz);
    if (json["model"].is_object())
        add_seconds(json["model"],
                    std::initializer_list<const char*>{"key_generation_per_party",
                                                       "key_generation_per_party_ci", "derivation",
                                                       "derivation_ci"},
                    *hz);
}

void add_comparison_times(Json& json, const ReportContext& context) {
    const auto hz_a = side_hz(context, 0), hz_b = side_hz(context, 1);
    if (!hz_a || !hz_b) return;
    for (Json& row : json["comparison"]) {
        add_seconds(row, std::initializer_list<const char*>{"estimate_a", "median_a"}, *hz_a);
        add_seconds(row, std::initializer_list<const char*>{"estimate_b", "median_b"}, *hz_b);
    }
}

}  // namespace kexbench::report
