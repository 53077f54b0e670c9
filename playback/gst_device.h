#pragma once
// The GStreamer device: one playbin prepared to PAUSED at open, answering the
// device's commands and status questions from state it keeps. It acts on
// what the bus handler recorded only on the UI thread, measures a length the
// file does not state by parsing it (the prescan), ends a medium that stops
// making progress (the stall watch), and draws its pictures into a child
// window of the host that it can move and take out without the sink noticing.
#include "playback/media_backend.h"

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <memory>

struct _XDisplay;

namespace media::gst {

struct Plan;
using Clock = std::chrono::steady_clock;

// Where the pictures go: a child window of the host on `display` (none: 0),
// its size set on `sinkDisplay` from the sink's thread, `scale` the host's
// pixels per picture pixel.
struct VideoWindow {
    _XDisplay *display = nullptr;
    unsigned long child = 0;
    _XDisplay *sinkDisplay = nullptr;
    double scale = 1.0;
};

// Makes the device for a playbin set up with its sinks and prepares it by
// the deadline: the device, or null and the code in `code`.
std::unique_ptr<Device> openDevice(GstElement *playbin, GstElement *videoSink,
                                   const VideoWindow &window, std::unique_ptr<Plan> plan,
                                   Clock::time_point deadline, uint32_t &code);

} // namespace media::gst
