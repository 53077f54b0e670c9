#include "playback/gst_device.h"

#include "playback/gst_backend.h"
#include "playback/gst_bus.h"
#include "playback/gst_plan.h"
#include "playback/gst_prescan.h"
#include "playback/gst_video_window.h"

#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

namespace media::gst {
namespace {

constexpr gint64 kMs = GST_MSECOND;

int32_t toMs(gint64 ns) {
    gint64 ms = (ns + kMs / 2) / kMs;
    return int32_t(std::clamp<gint64>(ms, 0, INT32_MAX));
}

class GstDevice final : public Device {
  public:
    GstDevice(GstElement *playbin, GstElement *videoSink, const VideoWindow &window,
              std::unique_ptr<Plan> plan)
        : pipe_(playbin), videoSink_(videoSink), child_(window), plan_(std::move(plan)) {
        rec_.path = plan_->path;
        if (child_.present()) {
            rec_.windowWanted = [this](GstElement *sink) {
                child_.fitPicture(rec_.width.load(), rec_.height.load());
                gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), child_.id());
            };
            // The picture's size, as the sink is about to be told it.
            GstPad *pad = gst_element_get_static_pad(videoSink_, "sink");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, noteVideoSize, &rec_,
                              nullptr);
            gst_object_unref(pad);
        }
        bus_ = gst_element_get_bus(pipe_);
        gst_bus_set_sync_handler(bus_, onBusMessage, &rec_, nullptr);
        g_signal_connect(pipe_, "element-setup",
                         G_CALLBACK(+[](GstElement *, GstElement *e, gpointer p) {
                             setUpElement(e, static_cast<const Plan *>(p));
                         }),
                         plan_.get());
        if (plan_->feed)
            g_signal_connect(pipe_, "source-setup",
                             G_CALLBACK(+[](GstElement *, GstElement *src, gpointer p) {
                                 static_cast<Feed *>(p)->attach(src);
                             }),
                             plan_->feed.get());
    }
    ~GstDevice() override { close(); }

    void setEndNotice(std::function<void()> notice) override {
        // Once: the streaming threads may read it from the moment it is set.
        if (rec_.hasNotice.load() || !notice) return;
        rec_.notice = std::move(notice);
        rec_.hasNotice.store(true, std::memory_order_release);
    }

    // Prepares the medium within the time left; 0 when it is ready to play.
    uint32_t prepare(Clock::time_point deadline) {
        if (gst_element_set_state(pipe_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            return failure();
        // Wait in slices: a file without any stream reports its end without
        // ever getting ready.
        GstStateChangeReturn r;
        int slices = 0, stopped = 0;
        while ((r = gst_element_get_state(pipe_, nullptr, nullptr, 20 * kMs)) ==
               GST_STATE_CHANGE_ASYNC) {
            if (rec_.error.load()) return failure();
            if (rec_.eos.load()) return ErrDamaged;
            if (Clock::now() >= deadline) return ErrTimeout;
            // Seen twice, 100 ms apart.
            if (++slices % 5 == 0) {
                stopped = stoppedWithoutOutput(pipe_) ? stopped + 1 : 0;
                if (stopped == 2) return ErrDamaged;
            }
        }
        if (r == GST_STATE_CHANGE_FAILURE) return failure();
        if (uint32_t e = rec_.error.load()) return e;

        gint nVideo = 0, nAudio = 0;
        g_object_get(pipe_, "n-video", &nVideo, "n-audio", &nAudio, nullptr);
        if (nVideo + nAudio == 0) return ErrFormat;
        readVideoSize(nVideo > 0);

        // Some streams (MPEG program streams) start at a non-zero time.
        gint64 pos = 0;
        if (gst_element_query_position(pipe_, GST_FORMAT_TIME, &pos) && pos > 0) offsetNs_ = pos;
        const bool prescan = plan_->prescan;
        gint64 dur = plan_->statedLength > 0 ? plan_->statedLength
                     : prescan               ? prescanLength(*plan_, deadline)
                                             : -1;
        exactLength_ = dur > 0; // a measured length; a reported one may change
        if (dur <= 0 && !gst_element_query_duration(pipe_, GST_FORMAT_TIME, &dur)) dur = -1;
        // (A length of 0 is known: nothing to measure.)
        if (dur < 0 && !prescan) {
            dur = prescanLength(*plan_, deadline);
            exactLength_ = dur > 0;
        }
        // Nothing to play (a header without data, say).
        if (dur <= 0) return ErrDamaged;
        lengthNs_ = dur;
        length_ = toMs(lengthNs_);
        rec_.durationChanged.store(false);
        drainBus();
        return 0;
    }

    bool hasVideo() const override { return hasVideo_; }

    uint32_t play() override {
        if (!pipe_) return ErrNoDevice;
        poll();
        if (mode_ == ModePlay) return 0;
        if (atEnd_) return 0; // nothing left to play: it ends at once
        rec_.harmlessError.store(false);
        pendingError_ = 0;
        if (gst_element_set_state(pipe_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return ErrPlayback;
        playStart_ = Clock::now();
        mode_ = ModePlay;
        watch_.start(playStart_, offsetNs_ + gint64(basePos_) * kMs);
        lastWatch_ = playStart_;
        return 0;
    }

    uint32_t stop() override {
        if (!pipe_) return ErrNoDevice;
        poll();
        if (mode_ != ModePlay) return 0;
        int32_t estimate = estimatedPosition();
        if (uint32_t e = pause()) return e;
        mode_ = ModeStop;
        poll();
        if (atEnd_) return 0;
        gint64 pos = 0;
        if (gst_element_query_position(pipe_, GST_FORMAT_TIME, &pos) && pos >= offsetNs_)
            basePos_ = std::min(toMs(pos - offsetNs_), std::max(length_ - 1, 0));
        else
            basePos_ = estimate;
        return 0;
    }

    uint32_t seekTo(int32_t position) override {
        if (!pipe_) return ErrNoDevice;
        int32_t target = std::clamp(position, 0, length_);
        if (uint32_t e = pause()) return e;
        mode_ = ModeStop;
        rec_.eos.store(false);
        // An explicit stop: without one, 16-bit PCM .au files end at once
        // when played after a seek.
        gint64 start = offsetNs_ + gint64(target) * kMs;
        // (MPEG program stream demuxers mishandle a stop: they get none.)
        gint64 stopNs = offsetNs_ == 0 ? lengthNs_ : -1;
        if (stopNs >= 0 && start > stopNs) start = stopNs;
        plan_->seekStart.store(start);
        const bool sent = gst_element_seek(
            pipe_, 1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            GST_SEEK_TYPE_SET, start, stopNs >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, stopNs);
        GstStateChangeReturn r = sent ? settle() : GST_STATE_CHANGE_FAILURE;
        plan_->seekStart.store(-1);
        rec_.eos.store(false);
        if (r == GST_STATE_CHANGE_FAILURE) return ErrPlayback;
        if (r == GST_STATE_CHANGE_ASYNC) return ErrTimeout;
        basePos_ = target;
        atEnd_ = target >= length_;
        pendingError_ = 0;
        // Some demuxers (MPEG program streams) stop short of the target; say
        // where the device really is.
        gint64 pos = 0;
        if (!atEnd_ && gst_element_query_position(pipe_, GST_FORMAT_TIME, &pos) &&
            pos >= offsetNs_ && std::abs(toMs(pos - offsetNs_) - target) > 40)
            basePos_ = std::min(toMs(pos - offsetNs_), length_);
        return 0;
    }

    uint32_t seekToStart() override { return seekTo(0); }

    uint32_t status(StatusItem item, int32_t &value) override {
        if (!pipe_) {
            value = 0;
            return ErrNoDevice;
        }
        poll();
        switch (item) {
        case StatusItem::Mode:
            value = mode_;
            break;
        case StatusItem::Position:
            value = mode_ == ModePlay ? estimatedPosition() : basePos_;
            break;
        case StatusItem::Length:
            value = length_;
            break;
        }
        // A failure is told to every question until a command starts the
        // device afresh: the poller, which asks several questions a tick,
        // finds it whichever it asks first.
        return pendingError_;
    }

    uint32_t setWindow(uintptr_t window) override {
        window_ = window;
        if (!child_.present()) return 0;
        child_.showIn(window, dest_.Left, dest_.Top);
        if (window) redraw();
        return 0;
    }

    uint32_t sourceRect(TRect &rect) override {
        rect = TRect{0, 0, videoW_, videoH_};
        return 0;
    }

    uint32_t putDestination(const TRect &rect) override {
        dest_ = rect;
        if (child_.present()) {
            child_.place(rect);
            if (window_) redraw();
        }
        return 0;
    }

    uint32_t whereDestination(TRect &rect) override {
        rect = dest_;
        return 0;
    }

    uint32_t close() override {
        if (!pipe_) return 0;
        gst_element_set_state(pipe_, GST_STATE_NULL);
        gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
        gst_bus_set_flushing(bus_, TRUE);
        gst_object_unref(bus_);
        gst_object_unref(pipe_);
        pipe_ = nullptr;
        bus_ = nullptr;
        child_.destroy();
        mode_ = ModeNotReady;
        // The decoders ran on pooled streaming threads, each allocating from
        // a malloc arena of its own; what they freed stays in those arenas
        // (about 100 MB over a few hundred opens of different kinds) unless
        // it is handed back. Takes well under a millisecond.
        malloc_trim(0);
        return 0;
    }

  private:
    uint32_t failure() {
        // A state change can fail a moment before the element that failed it
        // posts its error (the type finder does): give the error that moment.
        for (int i = 0; i < 20 && !rec_.error.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Then let every streaming thread end, so that each error it had to
        // post is in, and the most telling one answers.
        gst_element_set_state(pipe_, GST_STATE_NULL);
        uint32_t e = rec_.error.load();
        return e ? e : ErrDamaged;
    }

    // Shows the current picture in the window as it now is: the sink draws
    // the picture it holds again, in the middle of the window. A window of
    // another size than the picture (a scaled screen) asks for pictures of
    // its size from the next one on. No picture is fetched afresh: that
    // would take a seek, and a seek in PAUSED sends some MPEG program
    // streams to the wrong place, where the decoder finds no picture, fails,
    // and takes the next state change down with it.
    void redraw() {
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(videoSink_));
        if (dest_.Right - dest_.Left != videoW_ || dest_.Bottom - dest_.Top != videoH_) {
            if (GstPad *pad = gst_element_get_static_pad(videoSink_, "sink")) {
                gst_pad_push_event(pad, gst_event_new_reconfigure());
                gst_object_unref(pad);
            }
        }
    }

    // Waits for the pipeline to get to PAUSED after a pause or a seek. A
    // decoder that had nothing to decode before the end of the stream (see
    // harmless()) fails the change, though all the rest got there: then the
    // state is set once more.
    GstStateChangeReturn settle() {
        GstStateChangeReturn r =
            gst_element_get_state(pipe_, nullptr, nullptr, GstBackend::kWaitMs * kMs);
        // The pipeline fails the change as the error passes up through it, a
        // moment before the error reaches the bus handler: give it that moment.
        for (int i = 0; r == GST_STATE_CHANGE_FAILURE && i < 20 && !rec_.error.load() &&
                        !rec_.harmlessError.load();
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (r == GST_STATE_CHANGE_FAILURE && !rec_.error.load() &&
            rec_.harmlessError.exchange(false) &&
            gst_element_set_state(pipe_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE)
            r = gst_element_get_state(pipe_, nullptr, nullptr, GstBackend::kWaitMs * kMs);
        return r;
    }

    uint32_t pause() {
        drainBus();
        if (gst_element_set_state(pipe_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            return ErrPlayback;
        GstStateChangeReturn r = settle();
        if (r == GST_STATE_CHANGE_FAILURE) return ErrPlayback;
        if (r == GST_STATE_CHANGE_ASYNC) return ErrTimeout;
        return 0;
    }

    void readVideoSize(bool video) {
        hasVideo_ = false;
        if (!video) return;
        GstPad *pad = nullptr;
        g_signal_emit_by_name(pipe_, "get-video-pad", 0, &pad);
        if (!pad) return;
        if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
            GstVideoInfo info;
            if (gst_video_info_from_caps(&info, caps) && info.width > 0 && info.height > 0) {
                int parN = info.par_n > 0 ? info.par_n : 1, parD = info.par_d > 0 ? info.par_d : 1;
                videoW_ = int32_t(gst_util_uint64_scale_int_round(guint64(info.width), parN, parD));
                videoH_ = info.height;
                hasVideo_ = true;
                dest_ = TRect{0, 0, videoW_, videoH_};
            }
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
    }

    void drainBus() {
        while (GstMessage *m = gst_bus_pop(bus_))
            gst_message_unref(m);
    }

    // Acts on what the bus handler recorded. Cheap: a few atomic loads, and
    // now and then emptying the bus or asking the pipeline where it is.
    void poll() {
        if ((++polls_ & 255) == 0) drainBus();
        if (rec_.eos.load(std::memory_order_relaxed) && rec_.eos.exchange(false)) {
            mode_ = ModeStop;
            basePos_ = length_; // the end position is the length, exactly
            atEnd_ = true;
        }
        if (rec_.error.load(std::memory_order_relaxed)) {
            uint32_t e = rec_.error.exchange(0);
            if (mode_ == ModePlay) basePos_ = estimatedPosition();
            mode_ = ModeStop;
            pendingError_ = ErrPlayback;
            (void)e;
        }
        if (rec_.durationChanged.load(std::memory_order_relaxed) &&
            rec_.durationChanged.exchange(false) && !exactLength_) {
            gint64 dur = 0;
            if (gst_element_query_duration(pipe_, GST_FORMAT_TIME, &dur) && dur > 0) {
                lengthNs_ = dur;
                length_ = toMs(dur);
            }
        }
        // An error, even one we let pass, ends the state change under way:
        // a change to PLAYING cut short this way is made again.
        if (mode_ == ModePlay && rec_.harmlessError.load(std::memory_order_relaxed) &&
            rec_.harmlessError.exchange(false))
            gst_element_set_state(pipe_, GST_STATE_PLAYING);
        if (mode_ == ModePlay) watch();
    }

    // A playing device that has stopped making progress (its stream never
    // ends, or a part of the pipeline is stuck) ends or fails instead of
    // playing for ever.
    void watch() {
        const auto now = Clock::now();
        if (now - lastWatch_ < std::chrono::milliseconds(250)) return;
        lastWatch_ = now;
        gint64 pos = 0;
        if (!gst_element_query_position(pipe_, GST_FORMAT_TIME, &pos)) pos = -1;
        switch (watch_.sample(now, pos, offsetNs_ + lengthNs_, rec_.buffering.load())) {
        case StallWatch::Moving:
            return;
        case StallWatch::Ended:
            basePos_ = length_;
            atEnd_ = true;
            break;
        case StallWatch::Broken:
            basePos_ = pos >= offsetNs_ ? std::min(toMs(pos - offsetNs_), length_) : 0;
            std::fprintf(
                stderr, "pinply: %s: playback made no progress for %lld ms at %d of %d ms\n",
                plan_->path.c_str(), (long long)StallWatch::kStill.count(), basePos_, length_);
            pendingError_ = ErrPlayback;
            break;
        }
        mode_ = ModeStop;
        // Not waited for: a stuck pipeline may not get there in time.
        gst_element_set_state(pipe_, GST_STATE_PAUSED);
    }

    int32_t estimatedPosition() const {
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - playStart_);
        int64_t pos = int64_t(basePos_) + elapsed.count();
        // Until the end of the stream is reported the medium is still playing.
        if (length_ > 0) pos = std::min<int64_t>(pos, length_ - 1);
        return int32_t(std::clamp<int64_t>(pos, 0, INT32_MAX));
    }

    GstElement *pipe_;
    GstElement *videoSink_;
    GstBus *bus_ = nullptr;
    BusRecord rec_;
    VideoChild child_;
    uintptr_t window_ = 0;
    // Read by the pipeline's threads until it is gone: outlives pipe_.
    std::unique_ptr<Plan> plan_;

    uint8_t mode_ = ModeStop;
    int32_t basePos_ = 0;
    int32_t length_ = 0;
    gint64 lengthNs_ = 0;
    gint64 offsetNs_ = 0;
    bool exactLength_ = false;
    bool atEnd_ = false;
    uint32_t pendingError_ = 0;
    uint32_t polls_ = 0;
    Clock::time_point playStart_{};
    StallWatch watch_;
    Clock::time_point lastWatch_{};
    bool hasVideo_ = false;
    int32_t videoW_ = 0, videoH_ = 0;
    TRect dest_;
};

} // namespace

std::unique_ptr<Device> openDevice(GstElement *playbin, GstElement *videoSink,
                                   const VideoWindow &window, std::unique_ptr<Plan> plan,
                                   Clock::time_point deadline, uint32_t &code) {
    const Plan &kept = *plan;
    auto device = std::make_unique<GstDevice>(playbin, videoSink, window, std::move(plan));
    code = device->prepare(deadline);
    if (code == 0) return device;
    code = explainFailure(kept, code);
    return nullptr; // the device closes itself
}

} // namespace media::gst

namespace media {

void StallWatch::start(Clock::time_point now, int64_t position) {
    since_ = now;
    position_ = position;
}

StallWatch::Verdict StallWatch::sample(Clock::time_point now, int64_t position, int64_t end,
                                       bool buffering) {
    // A pipeline that cannot say where it is tells nothing either way.
    if (position < 0) return Moving;
    // Moving on by at least a millisecond counts as progress.
    if (buffering || position > position_ + GST_MSECOND || position < position_ - GST_SECOND) {
        since_ = now;
        position_ = position;
        return Moving;
    }
    if (now - since_ < kStill) return Moving;
    // The last quarter second, or the last 2 %, is the end: sinks report
    // the position of the last sample they played, a little short of it.
    const int64_t slack = std::max<int64_t>(250 * GST_MSECOND, end / 50);
    return position_ >= end - slack ? Ended : Broken;
}

} // namespace media
