#include "output/markup_style.hpp"

namespace kexbench::report {

std::string wrapped(const std::string& line, std::size_t width) {
    std::string out, current;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        if (!current.empty() && current.size() + 1 + word.size() > width) {
            out += current + '\n';
            current = "  ";
        } else if (!current.empty() && current != "  ") {
            current += ' ';
        }
        current += word;
        start = end + 1;
    }
    return out + current;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : separator) + part;
    return joined;
}

std::string counts_list(const std::vector<unsigned>& counts) {
    std::vector<std::string> names;
    for (const unsigned n : counts) names.push_back(std::to_string(n));
    return join(names, ", ");
}

}  // namespace kexbench::report
