#pragma once
// The GStreamer media back end: each device is a playbin prepared to PAUSED
// when it is opened. Its parts: gst_startup (initialisation, element ranks),
// gst_plan (what a file's bytes say, how it is fed, element quirks), gst_bus
// (what the bus records, errors into our codes), gst_device (the device and
// its stall watch), gst_video_window (the child window its pictures go to),
// gst_prescan (lengths measured by parsing), and here the open that puts
// them together.
//
// Threads. The UI thread opens, commands and questions the device, and owns
// all of the device's own state and its X window on the first display
// connection. GStreamer's streaming threads run the pipeline; they touch only
// what they are handed for it: the bus record (atomics, written by the bus
// sync handler, which runs on whichever thread posts), the plan (read only,
// but for the atomic seek start), the feed's taps (each its own read
// position), and, once, the video window's size on a second display
// connection kept for that thread. The end notice is the one call from a
// streaming thread into the player; it only queues a call to the UI thread.
#include "playback/media_backend.h"

#include <chrono>
#include <cstdint>
#include <string>

struct _XDisplay;

namespace media {

class GstBackend : public Backend {
  public:
    GstBackend();
    ~GstBackend() override;
    GstBackend(const GstBackend &) = delete;
    GstBackend &operator=(const GstBackend &) = delete;

    uint32_t open(const std::string &path, std::unique_ptr<Device> &device) override;
    // An X window id: video of the next open goes to a child window of it
    // (ximagesink); 0 means no display, and video goes to a fake sink.
    void setVideoHost(uintptr_t window) override { videoHost_ = window; }
    void setVideoScale(double scale) override { videoScale_ = scale > 0 ? scale : 1.0; }

    // The longest time an open, a stop or a seek waits for the pipeline.
    static constexpr int kWaitMs = 5000;
    // The audio sink this machine plays through: "pulsesink", "alsasink" or
    // "fakesink" (in real time) where there is no sound output.
    const std::string &audioSinkName();

  private:
    _XDisplay *xDisplay();
    _XDisplay *sinkDisplay();

    uintptr_t videoHost_ = 0;
    double videoScale_ = 1.0;
    std::string audioSink_;
    _XDisplay *display_ = nullptr;
    _XDisplay *sinkDisplay_ = nullptr; // used on a streaming thread only
};

// Decides, from the pipeline's position sampled while a medium plays, that
// playback has stopped making progress: a device that cannot reach its end
// must say so instead of playing for ever. Positions are in nanoseconds.
class StallWatch {
  public:
    using Clock = std::chrono::steady_clock;
    enum Verdict {
        Moving, // still making progress (or not long enough without)
        Ended,  // stuck at the end: the medium has played out
        Broken, // stuck before the end: playback broke off
    };
    // How long the position may stand still while playing.
    static constexpr std::chrono::milliseconds kStill{3000};

    // Playback (re)starts at `position`.
    void start(Clock::time_point now, int64_t position);
    // One sample; `buffering` time does not count as standing still.
    Verdict sample(Clock::time_point now, int64_t position, int64_t end, bool buffering);

  private:
    Clock::time_point since_{};
    int64_t position_ = 0;
};

} // namespace media
