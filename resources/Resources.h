#pragma once

namespace kestrova {

// Registers the embedded resources (logo, application icon). They live in a static
// library, so the program must call this once, before any window loads an image.
void initialiseResources();

} // namespace kestrova
