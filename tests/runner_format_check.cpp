// Reads a runner.txt with the format's parser and prints what it found, one "key: value" line
// each (sides: only for a ring), then the problems; exit status 1 when there is a problem. For
// the runner's test, which holds compare.sh's writer to the format: runner_format_check FILE
#include <fstream>
#include <iostream>
#include <sstream>

#include "formats/runner_format.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: runner_format_check FILE\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "runner_format_check: cannot open " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const kexbench::formats::RunnerFields fields = kexbench::formats::parse_runner_text(text.str());
    std::cout << "schedule: " << fields.schedule.value_or("(none)") << "\n"
              << "a_first_in_odd_rounds: " << (fields.a_first_in_odd_rounds() ? "yes" : "no")
              << "\n";
    if (!fields.sides.empty()) {
        std::cout << "sides:";
        for (const std::string& side : fields.sides) std::cout << " " << side;
        std::cout << "\n";
    }
    for (const std::string& problem : fields.problems) std::cout << "problem: " << problem << "\n";
    return fields.problems.empty() ? 0 : 1;
}
