#include "analysis/machine_table.hpp"

#include <algorithm>
#include <set>

#include "input/result_dir.hpp"

namespace kexbench::report {
namespace {

// What an implementation is called, without the library's reasons in brackets or after a ';':
// "fe64" of "fe64 (MULX/ADX assembly, ...); public keys: ...".
std::string code_name(const std::string& code) {
    const std::size_t end = code.find_first_of("(;");
    std::string name = code.substr(0, end);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? code : name;
}

const std::optional<RunContext>& first_context(const LoadedSide& side) {
    return side.contexts.front();
}

template <typename T>
std::size_t index_of(std::vector<T>& list, const T& value) {
    const auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end()) return static_cast<std::size_t>(found - list.begin());
    list.push_back(value);
    return list.size() - 1;
}

}  // namespace

std::string machine_name(const MachineKey& key) {
    return key.cpu.value_or("unknown CPU") + " (" + key.cpu_features.value_or("features unknown") +
           ")";
}

std::optional<MachineGroups> group_by_machine(const LoadedSides& loaded) {
    // The machines whose features are known, to place older folders of the same CPU.
    std::vector<MachineKey> known;
    for (const LoadedSide& side : loaded.sides)
        if (const auto& context = first_context(side); context && context->cpu_features)
            index_of(known, MachineKey{context->cpu, context->cpu_features});
    std::vector<MachineKey> keys;
    for (const LoadedSide& side : loaded.sides) {
        const auto& context = first_context(side);
        MachineKey key;
        if (context) key = {context->cpu, context->cpu_features};
        if (key.cpu && !key.cpu_features) {
            // An older folder is its CPU's machine when that CPU ran with one set of features.
            const auto same_cpu = [&](const MachineKey& k) { return k.cpu == key.cpu; };
            if (std::count_if(known.begin(), known.end(), same_cpu) == 1)
                key = *std::find_if(known.begin(), known.end(), same_cpu);
        }
        keys.push_back(std::move(key));
    }
    std::vector<MachineKey> distinct;
    for (const MachineKey& key : keys)
        if (key.cpu) index_of(distinct, key);
    if (distinct.size() < 2) return std::nullopt;

    MachineGroups groups;
    std::vector<MachineKey> order;
    for (std::size_t i = 0; i < loaded.sides.size(); ++i) {
        const std::size_t m = index_of(order, keys[i]);
        if (m == groups.machines.size()) {
            MachineGroup group;
            group.key = keys[i];
            if (const auto& context = first_context(loaded.sides[i]))
                group.virtual_machine = context->virtual_machine;
            groups.machines.push_back(std::move(group));
        }
        MachineGroup& machine = groups.machines[m];
        const auto& context = first_context(loaded.sides[i]);
        BuildKey build{folder_name(loaded.sides[i].set.folder), std::nullopt, std::nullopt};
        if (context) {
            build.crypto = context->crypto;
            build.crypto_code = context->crypto_code;
        }
        const std::size_t b = index_of(machine.builds, build);
        if (b == machine.sides.size()) machine.sides.emplace_back();
        machine.sides[b].push_back(i);
    }

    // A library and code is one row unless a machine ran it under two names (or it is unknown):
    // then each name is a row of its own.
    const auto same_code = [](const BuildKey& x, const BuildKey& y) {
        return x.crypto == y.crypto && x.crypto_code == y.crypto_code;
    };
    const auto by_name = [&](const BuildKey& key) {
        if (!key.crypto) return true;
        for (const MachineGroup& machine : groups.machines)
            if (std::count_if(machine.builds.begin(), machine.builds.end(),
                              [&](const BuildKey& k) { return same_code(k, key); }) > 1)
                return true;
        return false;
    };
    std::vector<BuildKey> row_keys;  // the name empty for a row of one library and code
    std::vector<std::vector<std::string>> row_names;
    for (MachineGroup& machine : groups.machines)
        for (const BuildKey& build : machine.builds) {
            BuildKey row = build;
            if (!by_name(build)) row.name.clear();
            const std::size_t r = index_of(row_keys, row);
            if (r == row_names.size()) row_names.emplace_back();
            index_of(row_names[r], build.name);
            machine.rows.push_back(r);
        }
    const auto library_and_code = [](const BuildRow& row, bool whole_code) {
        const std::string code = row.crypto_code.value_or("code unknown");
        return row.crypto.value_or("crypto unknown") + ", " + (whole_code ? code : code_name(code));
    };
    for (std::size_t r = 0; r < row_keys.size(); ++r) {
        const BuildKey& key = row_keys[r];
        groups.rows.push_back({row_names[r].size() == 1 ? row_names[r].front() : std::string(),
                               key.crypto, key.crypto_code});
    }
    // A row named by its folders where they agree, else by its library and code; two rows of one
    // label (one name over two libraries or codes) get theirs added. The code by its name alone
    // ("fe64"), unless that still leaves two rows alike.
    for (const bool whole_code : {false, true}) {
        std::vector<std::string> labels;
        for (const BuildRow& row : groups.rows)
            labels.push_back(row.label.empty() ? library_and_code(row, whole_code) : row.label);
        std::vector<std::string> unique = labels;
        for (std::size_t r = 0; r < labels.size(); ++r)
            if (std::count(labels.begin(), labels.end(), labels[r]) > 1)
                unique[r] += " (" + library_and_code(groups.rows[r], whole_code) + ")";
        if (whole_code ||
            std::set<std::string>(unique.begin(), unique.end()).size() == unique.size()) {
            for (std::size_t r = 0; r < unique.size(); ++r) groups.rows[r].label = unique[r];
            break;
        }
    }
    return groups;
}

LoadedSides pooled_sides(const LoadedSides& loaded, const MachineGroup& machine) {
    LoadedSides out;
    // Where each side of one folder went, for the runner's records.
    std::vector<std::optional<std::size_t>> placed(loaded.sides.size());
    for (const std::vector<std::size_t>& sides : machine.sides) {
        LoadedSide pooled = loaded.sides[sides.front()];
        for (std::size_t k = 1; k < sides.size(); ++k) {
            const LoadedSide& more = loaded.sides[sides[k]];
            pooled.set.sweeps.insert(pooled.set.sweeps.end(), more.set.sweeps.begin(),
                                     more.set.sweeps.end());
            pooled.contexts.insert(pooled.contexts.end(), more.contexts.begin(),
                                   more.contexts.end());
            pooled.result_times.insert(pooled.result_times.end(), more.result_times.begin(),
                                       more.result_times.end());
            pooled.readings.insert(pooled.readings.end(), more.readings.begin(),
                                   more.readings.end());
        }
        if (sides.size() == 1) placed[sides.front()] = out.sides.size();
        out.sides.push_back(std::move(pooled));
    }
    // A pooled build has no one runner: its folders ran in different rings, if any.
    std::vector<SidePairRunner> pairs;
    if (loaded.runner && loaded.sides.size() == 2) pairs.push_back({0, 1, *loaded.runner});
    pairs.insert(pairs.end(), loaded.pair_runners.begin(), loaded.pair_runners.end());
    for (const SidePairRunner& pair : pairs)
        if (placed[pair.a] && placed[pair.b])
            out.pair_runners.push_back({*placed[pair.a], *placed[pair.b], pair.runner});
    if (out.sides.size() == 2) {
        if (!out.pair_runners.empty()) out.runner = out.pair_runners.front().runner;
        out.pair_runners.clear();
    }
    return out;
}

}  // namespace kexbench::report
