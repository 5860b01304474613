/*
 * Checks the text that ends up in an SVG document: escape_xml on single strings, SvgWriter on a
 * small document, and svg_number on coordinates. The writer is used in order: construct with width
 * and height, open elements, add text, then finish, which returns the whole document.
 */
#include "output/svg_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kexbench::report {
namespace {

TEST(EscapeXml, KeepsTextReadableAndTheDocumentWellFormed) {
    // U+FFFD in UTF-8. It stands in once for each rejected byte, not once per sequence, so a
    // three-byte surrogate yields three.
    const std::string replacement = "\xEF\xBF\xBD";
    // Pairs of input and expected output. The blanks after \x07 and \x1b are needed, since a C++
    // hex escape swallows the hex digits that follow it, such as e or d.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
        {"tab\tnew\nline", "tab\\x09new\\x0aline"},  // shown, as every format shows them
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bell\x07 esc\x1b del\x7f", "bell\\x07 esc\\x1b del\\x7f"},  // forbidden in XML 1.0
        {"lone\xFF", "lone" + replacement},                           // not UTF-8
        {"csi\xC2\x9B nbsp\xC2\xA0", "csi\\u009b nbsp\xC2\xA0"},      // a C1 control, and none
        {"cut\xE2\x82", "cut" + replacement + replacement},           // truncated sequence
        {"overlong\xC0\x80", "overlong" + replacement + replacement},
        {"surrogate\xED\xA0\x80", "surrogate" + replacement + replacement + replacement},
        {"nonchar\xEF\xBF\xBF", "nonchar" + replacement + replacement + replacement},
        {"nonchar\xEF\xBF\xBE", "nonchar" + replacement + replacement + replacement},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(escape_xml(text), escaped) << text;
}

TEST(SvgWriter, EscapesAttributesAndClosesEverything) {
    SvgWriter svg(100, 50);
    svg.open("g", {{"class", "a\"b"}});
    svg.text_element("text", {{"x", svg_number(1.005)}}, "<&>");
    // The g element is still open here; finish closes it before the svg element.
    const std::string document = svg.finish();
    EXPECT_NE(document.find("<g class=\"a&quot;b\">"), std::string::npos) << document;
    EXPECT_NE(document.find(">&lt;&amp;&gt;</text>"), std::string::npos) << document;
    EXPECT_NE(document.find("</g>\n</svg>\n"), std::string::npos) << document;
    EXPECT_NE(document.find("viewBox=\"0 0 100 50\""), std::string::npos) << document;
}

TEST(SvgWriter, NumbersAreCompact) {
    EXPECT_EQ(svg_number(12), "12");
    EXPECT_EQ(svg_number(3.5), "3.5");
    // Rounding to two decimals leaves a negative zero, whose sign must go as well.
    EXPECT_EQ(svg_number(-0.001), "0");
    EXPECT_EQ(svg_number(2.456), "2.46");
}

}  // namespace
}  // namespace kexbench::report
