// How text and markdown differ: a paragraph, a list item and a heading; and the word helpers
// both use. Offers Style, wrapped(), join() and counts_list().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "output/table.hpp"

namespace kexbench::report {

inline constexpr std::size_t kTextWidth = 100;

// Words of `line` in lines of at most `width` columns, continuation lines indented by two.
std::string wrapped(const std::string& line, std::size_t width = kTextWidth);

// Text and markdown differ only in how a heading, a list item, a paragraph and a table look.
struct Style {
    bool markdown = false;
    std::string (*table)(const Table&) = render_text;  // how its tables look
    // A whole paragraph: wrapped for text, escaped for markdown (which wraps by itself).
    std::string text(const std::string& s) const {
        return markdown ? escape_markdown(s) : wrapped(s);
    }
    std::string bullet() const { return markdown ? "- " : ""; }
};

std::string join(const std::vector<std::string>& parts, const std::string& separator);

// "3, 4, 5"
std::string counts_list(const std::vector<unsigned>& counts);

}  // namespace kexbench::report
