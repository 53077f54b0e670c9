#pragma once
// The bus of a device's pipeline: what its sync handler records from the
// streaming threads (end of stream, the first telling error, buffering,
// duration changes, the picture's size) for the device to act on, on the UI
// thread; the one line each error and warning leaves on standard error; and
// GStreamer's errors turned into our codes.
#include "playback/media_backend.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace media::gst {

// Maps a GStreamer error to one of our codes; `fromTypefinder`: the type
// finder posted it.
uint32_t classify(const GError *err, bool fromTypefinder);

// A decoder that got nothing decodable before the end of a segment,
// typically after a seek close to the end of a video. The device is not
// broken by it.
bool harmless(const GError *err);

// What the bus sync handler records, from the streaming threads.
struct BusRecord {
    std::string path; // the file, for the reports
    // Asked for by the video sink, on its streaming thread, once it knows
    // the picture's size and wants a window: the device hands it one. Given
    // before, the sink would ask for pictures of the window's size, 1 x 1
    // until the picture's size is known, and the first picture would have to
    // be fetched again, which costs a seek.
    std::function<void(GstElement *sink)> windowWanted;
    std::atomic<int> width{0}, height{0}; // the picture's, from the sink's caps
    // The device's end notice; `hasNotice` says it is set (and never unset
    // while streaming threads run).
    std::function<void()> notice;
    std::atomic<bool> hasNotice{false};
    void notify() {
        if (hasNotice.load(std::memory_order_acquire)) notice();
    }
    std::atomic<bool> eos{false};
    std::atomic<bool> durationChanged{false};
    // The first error that tells why, over one that only says that something
    // failed ("damaged"): a missing decoder makes the demuxer before it fail
    // too, on another thread, and either may come first. True for the first
    // error recorded.
    bool record(uint32_t code) {
        uint32_t now = error.load();
        while (now == 0 || (now == ErrDamaged && code != ErrDamaged)) {
            if (error.compare_exchange_weak(now, code)) return now == 0;
        }
        return false;
    }
    std::atomic<bool> buffering{false};
    std::atomic<bool> harmlessError{false};
    std::atomic<uint32_t> error{0};
};

// The pipeline's bus sync handler; `data` is the BusRecord.
GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *msg, gpointer data);

// A probe on the video sink's pad that notes the picture's size in the
// BusRecord given as `data`.
GstPadProbeReturn noteVideoSize(GstPad *pad, GstPadProbeInfo *info, gpointer data);

} // namespace media::gst
