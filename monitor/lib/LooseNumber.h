#pragma once

#include <string_view>

namespace kestrova {

// A whole text as a C-locale decimal number, blanks around it allowed; anything else,
// an empty text included, gives 0. This is how the live display reads the instrument's
// numbers: a field it cannot read counts as 0 rather than stopping anything.
float floatOrZero(std::string_view text);
double doubleOrZero(std::string_view text);

} // namespace kestrova
