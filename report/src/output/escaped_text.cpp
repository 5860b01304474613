/*
 * Copies text while replacing control characters and malformed UTF-8 with visible hex escapes. The
 * plain-text walk tests ASCII bytes directly and asks the UTF-8 decoder about any higher byte: the
 * decoded length says how far to advance, and a refusal turns the byte itself into an escape. The
 * JSON walk does no decoding, since its input is already valid UTF-8, and matches just the byte
 * patterns of DEL and the C1 controls. No state is kept between calls.
 */
#include "output/escaped_text.hpp"

#include <cstdio>

namespace kexbench::report {
namespace {

void append_escape(std::string& out, const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

std::string escaped(std::string_view text, bool keep_line_feeds) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && !(keep_line_feeds && byte == '\n')) || byte == 0x7F)
                append_escape(out, "\\x%02x", byte);
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const std::optional<Utf8Sequence> sequence = utf8_sequence_at(text, i);
        // Moving on by a single byte lets the walk find its place again: a stray E2 before "A"
        // gives \xe2 and then a plain A.
        if (!sequence) {
            append_escape(out, "\\x%02x", byte);
            ++i;
            continue;
        }
        if (is_c1_control(sequence->code_point))
            append_escape(out, "\\u%04x", static_cast<unsigned>(sequence->code_point));
        else
            out += text.substr(i, sequence->length);
        i += sequence->length;
    }
    return out;
}

}  // namespace

std::optional<Utf8Sequence> utf8_sequence_at(std::string_view text, std::size_t at) {
    // Needs at < text.size(), which also keeps the length subtraction below from wrapping.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    char32_t code_point, smallest;
    if (lead < 0x80) return Utf8Sequence{1, lead};
    if ((lead & 0xE0) == 0xC0)
        length = 2, code_point = lead & 0x1Fu, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, code_point = lead & 0x0Fu, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, code_point = lead & 0x07u, smallest = 0x10000;
    else
        return std::nullopt;
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    // C0 AF decodes to 0x2F, below the 0x80 that a two-byte sequence must reach, so it counts as
    // overlong.
    const bool overlong = code_point < smallest;
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (overlong || surrogate || code_point > 0x10FFFF) return std::nullopt;
    return Utf8Sequence{length, code_point};
}

std::string escaped(std::string_view text) { return escaped(text, false); }

std::string escaped_lines(std::string_view text) { return escaped(text, true); }

std::string escaped_json(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        if (byte == 0x7F) {
            out += "\\u007f";
        } else if (byte == 0xC2 && i + 1 < json.size() &&
                   static_cast<unsigned char>(json[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(json[i + 1]) < 0xA0) {
            append_escape(out, "\\u%04x", static_cast<unsigned char>(json[i + 1]));
            ++i;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace kexbench::report
