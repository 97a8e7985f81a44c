#pragma once

#include <QSize>

namespace kestrova::test {

// The smallest screen the windows are made for: a laptop's 1366 x 768, under the top bar of
// Debian's default desktop (32 pixels), with a window manager's title bar (about 37) above
// each window. The offscreen platform draws no title bar, so there a window's frame, and the
// least size its layout allows, must fit in this room.
constexpr QSize laptopFrameRoom(1366, 768 - 32 - 37);

} // namespace kestrova::test
