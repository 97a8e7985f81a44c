#pragma once

#include <string>
#include <string_view>

namespace kestrova {

// Text from outside (a probe name read from a log or a memory dump, a file name) made safe
// for where it is shown. Clean text comes back unchanged, byte for byte.

// For XML 1.0 in UTF-8: every byte that is not part of valid UTF-8, and every character
// XML 1.0 forbids (controls other than tab, line feed and carriage return; U+FFFE, U+FFFF),
// becomes U+FFFD. C1 controls (U+0080 to U+009F) become U+FFFD as well: they are allowed in
// XML but no viewer shows them as text.
std::string xmlText(std::string_view text);

// For a terminal or a message: controls (C0, DEL and C1, tab and line feed included) and
// bytes that are not valid UTF-8 are written as \xNN escapes, so no byte can move the
// cursor, set the title or clear the screen. A backslash stays as it is.
std::string escapedText(std::string_view text);

} // namespace kestrova
