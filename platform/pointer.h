#pragma once
// The pointer and its left button as the display server has them at the
// moment of asking, not as the toolkit's past events left them: a loop that
// runs no events must still see a press.
namespace plat {

struct PointerState {
    int x = 0; // screen coordinates
    int y = 0;
    bool leftDown = false;
};

class PointerDevice {
  public:
    virtual ~PointerDevice() = default;
    virtual PointerState state() = 0;
    // Moves the pointer by this many pixels, right and down.
    virtual void moveBy(int dx, int dy) = 0;
};

// The device in use: the display server's, unless replaced.
PointerDevice &pointerDevice();

// Replaces the device (tests simulate one); nullptr restores the real one.
void setPointerDevice(PointerDevice *device);

} // namespace plat
