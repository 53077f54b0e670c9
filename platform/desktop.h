#pragma once
// The desktop around the player: windows, the foreground and the screen.
#include <cstdint>
#include <functional>

class QWidget;

namespace plat {

// The native handle of a window (0 where there is none).
uintptr_t windowId(QWidget *window);

// The window the user works in now: the window manager's active window, or
// the input focus where no window manager names one. 0 when unknown.
uintptr_t foregroundWindow();

// Calls `changed` (on the UI thread, while the toolkit dispatches the
// server's events) whenever the window manager announces another active
// window, or stops or starts naming one.
void onForegroundChange(std::function<void()> changed);

// Whether changes of the foreground window are announced: a window manager
// names the active window. Where none does, foregroundWindow() must be asked
// again to see a change.
bool foregroundAnnounced();

// Makes that window the one the user works in; nothing for 0.
void setForegroundWindow(uintptr_t window);

// The window's place on the screen and its size, as the display server has
// them now; false when it cannot tell.
bool screenGeometry(uintptr_t window, int &x, int &y, int &width, int &height);

// Where the pointer is on the screen, in the display server's pixels; false
// when it cannot tell.
bool pointerPosition(int &x, int &y);

// Moves the window's top-left corner to this place on the screen, in the
// display server's pixels. On a scaled screen the toolkit's own places are
// coarser than the server's pixels; this one is exact.
void moveWindow(uintptr_t window, int x, int y);

// Bits per pixel of the screen.
int screenDepth();

} // namespace plat
