// kexbench-callgrind-counts CALLGRIND_OUT DIR: turns the dumps of kexbench --count-instructions
// into DIR/<N>.instructions.txt and DIR/counting.txt, each replaced as a whole.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "callgrind_dumps.hpp"
#include "formats/instructions_format.hpp"
#include "replaced_file.hpp"

using namespace kexbench::bench;

namespace {

constexpr const char* kProgram = "kexbench-callgrind-counts";

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

bool write_text(const std::string& name, const std::string& text, std::string& problem) {
    const ReplaceResult result = replace_file(
        name.c_str(), [&text](std::FILE* file) { return std::fputs(text.c_str(), file) >= 0; });
    if (!result.ok)
        problem = std::string("cannot ") + result.failed_step + " " + name + ": " +
                  std::strerror(result.os_error);
    return result.ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "Usage: %s CALLGRIND_OUT DIR\n"
                     "Reads the dumps that kexbench --count-instructions made under valgrind "
                     "--tool=callgrind --combine-dumps=yes and writes DIR/<N>.instructions.txt "
                     "(instructions per run) and DIR/counting.txt.\n",
                     kProgram);
        return 2;
    }
    const std::string input = argv[1];
    const std::string folder = argv[2];
    std::ifstream file(input, std::ios::binary);
    if (!file) return fail("cannot open " + input + ": " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return fail("cannot read " + input + ": " + std::strerror(errno));

    kexbench::instructions::WindowCounts windows;
    try {
        windows = kexbench::instructions::read_windows(text.str());
    } catch (const kexbench::instructions::CallgrindError& error) {
        return fail(input + ": " + error.what());
    }
    // The files are replaced by short names in their folder.
    if (chdir(folder.c_str()) != 0)
        return fail("cannot enter " + folder + ": " + std::strerror(errno));
    std::string problem;
    for (const auto& [parties, counts] : windows.counts) {
        if (!write_text(kexbench::formats::instructions_file_name(parties),
                        kexbench::formats::format_instructions(counts), problem))
            return fail(folder + ": " + problem);
    }
    const kexbench::formats::CountingContext context{kexbench::formats::kCountingTool,
                                                     windows.valgrind_version, windows.runs,
                                                     kexbench::formats::kCountingEvent};
    if (!write_text(kexbench::formats::kCountingFileName,
                    kexbench::formats::format_counting_context(context), problem))
        return fail(folder + ": " + problem);
    return 0;
}
