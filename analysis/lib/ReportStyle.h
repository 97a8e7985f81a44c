#pragma once

namespace kestrova {

// The survey report's style sheet: the page on screen, and printed on A4.
extern const char* const reportStyleSheet;

} // namespace kestrova
