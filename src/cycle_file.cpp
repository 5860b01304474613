#include "cycle_file.hpp"

#include <string>

#include "formats/result_format.hpp"
#include "party.hpp"

namespace kexbench::bench {

bool put_cycle_values(std::FILE* file, const std::uint64_t* cycle_results, int runs) {
    std::string text;
    for (int i = 0; i < runs; ++i) kexbench::formats::append_result_value(text, cycle_results[i]);
    return std::fputs(text.c_str(), file) >= 0;
}

CycleFileResult write_cycle_file(int party_count, const std::uint64_t* cycle_results,
                                 StreamOpener open_stream, int runs) {
    return replace_named_file(
        kexbench::formats::result_file_name(static_cast<unsigned>(party_count)),
        [cycle_results, runs](std::FILE* file) {
            return put_cycle_values(file, cycle_results, runs);
        },
        open_stream);
}

}  // namespace kexbench::bench
