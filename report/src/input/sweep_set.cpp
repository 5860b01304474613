#include "input/sweep_set.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace kexbench::report {
namespace {

// Digit runs compare as numbers, so that sweep "10" follows sweep "9".
bool natural_less(const std::string& x, const std::string& y) {
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        const bool digit_x = std::isdigit(static_cast<unsigned char>(x[i])) != 0;
        const bool digit_y = std::isdigit(static_cast<unsigned char>(y[j])) != 0;
        if (digit_x && digit_y) {
            std::size_t end_x = i, end_y = j;
            while (end_x < x.size() && std::isdigit(static_cast<unsigned char>(x[end_x]))) ++end_x;
            while (end_y < y.size() && std::isdigit(static_cast<unsigned char>(y[end_y]))) ++end_y;
            std::string_view number_x(x.data() + i, end_x - i), number_y(y.data() + j, end_y - j);
            while (number_x.size() > 1 && number_x.front() == '0') number_x.remove_prefix(1);
            while (number_y.size() > 1 && number_y.front() == '0') number_y.remove_prefix(1);
            if (number_x.size() != number_y.size()) return number_x.size() < number_y.size();
            if (number_x != number_y) return number_x < number_y;
            i = end_x;
            j = end_y;
        } else {
            if (x[i] != y[j]) return x[i] < y[j];
            ++i;
            ++j;
        }
    }
    return x.size() - i < y.size() - j;
}

}  // namespace

SweepSet load_sweep_set(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw InputError(folder.string() + ": cannot open folder: " + error.message());

    bool has_result_files = false;
    std::vector<std::string> subfolders;
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const std::string name = entries->path().filename().string();
        std::error_code type_error;
        if (entries->is_directory(type_error))
            subfolders.push_back(name);
        else if (party_count_from_file_name(name))
            has_result_files = true;
    }
    if (error) throw InputError(folder.string() + ": cannot list folder: " + error.message());

    SweepSet set{folder, {}};
    if (has_result_files && !subfolders.empty())
        throw InputError(folder.string() +
                         ": holds both result files and subfolders (a side is either one sweep, "
                         "its <N>.txt files, or a set of sweeps, one per subfolder); subfolder " +
                         (folder / subfolders.front()).string());
    if (subfolders.empty()) {
        set.sweeps.push_back(load_sweep(folder));
        return set;
    }
    std::sort(subfolders.begin(), subfolders.end(), natural_less);
    for (const std::string& name : subfolders) set.sweeps.push_back(load_sweep(folder / name));
    return set;
}

}  // namespace kexbench::report
