#pragma once
// The window a device's pictures are drawn into: a child window of the host
// (the display panel) that the device can place within it and take out of
// it without the video sink noticing, sized to the picture on the screen
// before the sink first looks at it.
#include "playback/gst_device.h"

#include <cstdint>

struct TRect;

namespace media::gst {

class VideoChild {
  public:
    explicit VideoChild(const VideoWindow &window) : w_(window) {}
    ~VideoChild() { destroy(); }
    VideoChild(const VideoChild &) = delete;
    VideoChild &operator=(const VideoChild &) = delete;

    bool present() const { return w_.display && w_.child; }
    unsigned long id() const { return w_.child; }
    // Into the host window at (x, y) and mapped; 0: out of it, unmapped.
    void showIn(uintptr_t host, int x, int y);
    void place(const TRect &rect);
    // On the sink's streaming thread: the picture's size (w x h in the
    // picture's pixels) on the screen, through the second connection.
    void fitPicture(int w, int h);
    void destroy();

  private:
    VideoWindow w_;
};

} // namespace media::gst
