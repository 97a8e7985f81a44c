#pragma once

class QWidget;

namespace kestrova {

// Moves a top-level window so that its frame is centred on the owner's frame: a window
// that follows another's task shows where the user is looking, not where the window
// system puts a new window.
void centreOver(QWidget& window, const QWidget& owner);

} // namespace kestrova
