#pragma once

namespace kestrova {

// Registers the embedded resources (logo, application icon, translations). They live in a
// static library, so the program must call this once, before any window loads one.
void initialiseResources();

} // namespace kestrova
