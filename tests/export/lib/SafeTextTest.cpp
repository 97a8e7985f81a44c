/*
 * Checks how arbitrary bytes become text fit for XML or for display. xmlText() puts U+FFFD in
 * place of what it does not keep, while escapedText() writes control characters and bad bytes as
 * hex escapes. Both leave valid accented letters unchanged.
 */
#include "SafeText.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

const std::string fffd = "\xEF\xBF\xBD";

} // namespace

TEST(SafeText, XmlTextReplacesWhatXmlForbidsAndKeepsTheRest) {
    // Invalid UTF-8 gets one mark per byte, so the three bytes of a surrogate give three. A
    // well-formed but unwanted character such as U+FFFE gives one mark for its whole sequence.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"EZ-4K-72", "EZ-4K-72"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {"caf\xC3\xA9 \xE2\x89\xA4 \xF0\x9F\x93\xA1", "caf\xC3\xA9 \xE2\x89\xA4 \xF0\x9F\x93\xA1"},
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"\x1b]0;title\x07", fffd + "]0;title" + fffd},
        {"del\x7F", "del" + fffd},
        {"c1 \xC2\x9B", "c1 " + fffd},                   // U+009B, a terminal's CSI
        {"\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},       // U+FFFE, U+FFFF
        {"\xFF\xFE", fffd + fffd},                       // not UTF-8 at all
        {"\xC3", fffd},                                  // cut sequence
        {"\xC0\xAF", fffd + fffd},                       // overlong '/'
        {"\xED\xA0\x80", fffd + fffd + fffd},            // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // past U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlText(c.in), c.out) << c.in;
}

TEST(SafeText, EscapedTextShowsControlsAndBadBytesAsEscapes) {
    // Unlike in xmlText(), tabs and line feeds are replaced too, so the result stays on one line.
    // Backslashes are not doubled.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/data/run 1/log.txt", "/data/run 1/log.txt"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\x1b[2J", "\\x1b[2J"},
        {"a\nb\tc", "a\\x0ab\\x09c"},
        {"\xC2\x9B"
         "31m",
         "\\xc2\\x9b31m"},
        {"\xFF", "\\xff"},
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapedText(c.in), c.out) << c.in;
}
