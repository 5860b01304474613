#include "output/svg_writer.hpp"

#include <cmath>
#include <cstdio>

#include "output/escaped_text.hpp"

namespace kexbench::report {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Of the well-formed characters above ASCII, XML 1.0 refuses only U+FFFE and U+FFFF.
bool xml_allows(char32_t code_point) { return code_point != 0xFFFE && code_point != 0xFFFF; }

}  // namespace

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::optional<Utf8Sequence> sequence = utf8_sequence_at(text, i);
            if (!sequence || !xml_allows(sequence->code_point)) {
                out += kReplacementCharacter;
                ++i;
            } else if (is_c1_control(sequence->code_point)) {
                // A C1 control shows as its escape too.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x",
                              static_cast<unsigned>(sequence->code_point));
                out += escape;
                i += sequence->length;
            } else {
                out += text.substr(i, sequence->length);
                i += sequence->length;
            }
            continue;
        }
        switch (byte) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // A control character shows as its escape, as in every other format.
                if (byte < 0x20 || byte == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
                    out += escape;
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++i;
    }
    return out;
}

std::string svg_number(double value) {
    if (!std::isfinite(value)) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

SvgWriter::SvgWriter(double width, double height, const Attributes& root_attributes) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Attributes attributes{{"xmlns", "http://www.w3.org/2000/svg"},
                          {"width", svg_number(width)},
                          {"height", svg_number(height)},
                          {"viewBox", "0 0 " + svg_number(width) + ' ' + svg_number(height)}};
    attributes.insert(attributes.end(), root_attributes.begin(), root_attributes.end());
    open("svg", attributes);
}

void SvgWriter::start_tag(std::string_view tag, const Attributes& attributes) {
    out_ += std::string(open_tags_.size() * 2, ' ');
    out_ += '<';
    out_ += tag;
    for (const auto& [name, value] : attributes) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"" + escape_xml(value) + '"';
    }
}

void SvgWriter::open(std::string_view tag, const Attributes& attributes) {
    start_tag(tag, attributes);
    out_ += ">\n";
    open_tags_.emplace_back(tag);
}

void SvgWriter::close() {
    if (open_tags_.empty()) return;
    const std::string tag = std::move(open_tags_.back());
    open_tags_.pop_back();
    out_ += std::string(open_tags_.size() * 2, ' ') + "</" + tag + ">\n";
}

void SvgWriter::element(std::string_view tag, const Attributes& attributes) {
    start_tag(tag, attributes);
    out_ += "/>\n";
}

void SvgWriter::text_element(std::string_view tag, const Attributes& attributes,
                             std::string_view text) {
    start_tag(tag, attributes);
    out_ += '>' + escape_xml(text) + "</";
    out_ += tag;
    out_ += ">\n";
}

std::string SvgWriter::finish() {
    while (!open_tags_.empty()) close();
    return std::move(out_);
}

}  // namespace kexbench::report
