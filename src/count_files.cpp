#include "count_files.hpp"

#include <vector>

#include "cycle_file.hpp"
#include "formats/readings_format.hpp"
#include "formats/result_format.hpp"
#include "readings_writer.hpp"

namespace kexbench::bench {

NamedReplaceResult write_count_files(int party_count, const std::uint64_t* cycle_results,
                                     const kexbench::formats::RunReading* readings, int runs,
                                     StreamOpener open_stream) {
    const auto count = static_cast<unsigned>(party_count);
    std::vector<FileToReplace> files;
    // The readings first, so that a reader who sees "<N>.txt" also finds them.
    if (readings != nullptr) {
        files.push_back(
            {kexbench::formats::readings_file_name(count), [readings, runs](std::FILE* file) {
                 return put_readings_lines(file, readings, runs);
             }});
    }
    files.push_back(
        {kexbench::formats::result_file_name(count), [cycle_results, runs](std::FILE* file) {
             return put_cycle_values(file, cycle_results, runs);
         }});
    return replace_named_files_together(files, open_stream);
}

}  // namespace kexbench::bench
