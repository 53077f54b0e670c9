#pragma once
// The desktop around the player: windows, the foreground and the screen.
#include <cstdint>

class QWidget;

namespace plat {

// The native handle of a window (0 where there is none).
uintptr_t windowId(QWidget *window);

// The window the user works in now: the window manager's active window, or
// the input focus where no window manager names one. 0 when unknown.
uintptr_t foregroundWindow();

// Makes that window the one the user works in; nothing for 0.
void setForegroundWindow(uintptr_t window);

// The window's place on the screen and its size, as the display server has
// them now; false when it cannot tell.
bool screenGeometry(uintptr_t window, int &x, int &y, int &width, int &height);

// Bits per pixel of the screen.
int screenDepth();

} // namespace plat
