// Makes text read from files safe to show on a terminal: control characters (C0, DEL, C1) and
// bytes that are not UTF-8 become visible escapes such as "\x1b". Offers escaped(),
// escaped_lines(), escaped_json() and utf8_sequence_at(), which the SVG escape uses too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kexbench::report {

struct Utf8Sequence {
    std::size_t length;  // in bytes, 1 to 4
    char32_t code_point;
};

// The well-formed UTF-8 sequence that starts at `text[at]`, or nullopt where the byte there
// starts none: a stray continuation byte, a truncated, overlong or surrogate sequence, or one
// beyond U+10FFFF.
std::optional<Utf8Sequence> utf8_sequence_at(std::string_view text, std::size_t at);

// U+0080..U+009F, which some terminals obey as commands.
constexpr bool is_c1_control(char32_t code_point) {
    return code_point >= 0x80 && code_point <= 0x9F;
}

// Every control character escaped, the line feed included: for one-line messages.
std::string escaped(std::string_view text);

// The same, but line feeds kept: for a report of several lines.
std::string escaped_lines(std::string_view text);

// A dumped JSON document (valid UTF-8, C0 controls already escaped by the JSON writer) with DEL
// and the C1 controls escaped as \u00XX too, which JSON reads back as the same characters.
std::string escaped_json(std::string_view json);

}  // namespace kexbench::report
