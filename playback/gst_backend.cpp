#include "playback/gst_backend.h"

#include <X11/Xlib.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace media {
namespace {

using Clock = std::chrono::steady_clock;
constexpr gint64 kMs = GST_MSECOND;

// playbin's flags (GstPlayFlags is not in a public header).
enum PlayFlags : guint {
    FlagVideo = 1u << 0,
    FlagAudio = 1u << 1,
    FlagNativeAudio = 1u << 5,
    FlagNativeVideo = 1u << 6,
};

void initGstreamer() {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        GstRegistry *registry = gst_registry_get();
        auto setRank = [registry](const char *name, guint rank) {
            if (GstPluginFeature *f = gst_registry_lookup_feature(registry, name)) {
                gst_plugin_feature_set_rank(f, rank);
                gst_object_unref(f);
            }
        };
        // aiffparse now and then fails to preroll (the open then hangs until
        // the wait runs out); the libav AIFF demuxer does not.
        setRank("aiffparse", GST_RANK_NONE);
        setRank("avdemux_aiff", GST_RANK_PRIMARY);
        // wildmididec without a configuration fails or hangs; fluiddec plays
        // MIDI with the General MIDI sound font.
        setRank("wildmididec", GST_RANK_NONE);
    });
}

// Maps a GStreamer error to one of our codes.
uint32_t classify(const GError *err) {
    if (!err) return ErrDamaged;
    if (err->domain == GST_CORE_ERROR && err->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return ErrNoPlugin;
    if (err->domain == GST_STREAM_ERROR) {
        switch (err->code) {
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return ErrNoPlugin;
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
        case GST_STREAM_ERROR_NOT_IMPLEMENTED:
            return ErrFormat;
        default:
            return ErrDamaged;
        }
    }
    if (err->domain == GST_RESOURCE_ERROR) {
        switch (err->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
            return ErrNotFound;
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_READ:
        case GST_RESOURCE_ERROR_SEEK:
            return ErrDamaged;
        default:
            return ErrDevice;
        }
    }
    return ErrDamaged;
}

// A decoder that got nothing decodable before the end of a segment, typically
// after a seek close to the end of a video. The device is not broken by it.
bool harmless(const GError *err) {
    return err && err->domain == GST_STREAM_ERROR && err->code == GST_STREAM_ERROR_DECODE &&
           err->message && std::strstr(err->message, "No valid frames");
}

// What the bus sync handler records, from the streaming threads.
struct BusRecord {
    std::atomic<bool> eos{false};
    std::atomic<bool> durationChanged{false};
    std::atomic<uint32_t> error{0};
};

GstBusSyncReply onBusMessage(GstBus *, GstMessage *msg, gpointer data) {
    auto *rec = static_cast<BusRecord *>(data);
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
        rec->eos.store(true);
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        rec->durationChanged.store(true);
        break;
    case GST_MESSAGE_ERROR: {
        GError *err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        if (!harmless(err)) {
            uint32_t none = 0;
            rec->error.compare_exchange_strong(none, classify(err));
        }
        g_clear_error(&err);
        break;
    }
    default:
        break;
    }
    // Passed on, not dropped: dropping some messages here (state changes,
    // async-done, stream-start) leaks references to the pipeline. The device
    // empties the bus now and then.
    return GST_BUS_PASS;
}

// Reads the first bytes of a file and names their kind (null: unknown).
GstCaps *sniff(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    guint8 buf[8192];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    if (n == 0) return nullptr;
    return gst_type_find_helper_for_data(nullptr, buf, n, nullptr);
}

// MPEG audio and video elementary and program streams report no exact
// duration: their length comes from parsing the whole file.
bool needsPrescan(const GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps)) return false;
    const char *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    return !std::strcmp(name, "audio/mpeg") || !std::strcmp(name, "video/mpeg") ||
           !std::strcmp(name, "application/x-id3") || !std::strcmp(name, "video/mpeg-sys");
}

bool looksLikeText(const GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps)) return true;
    const char *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    return g_str_has_prefix(name, "text/") || !std::strcmp(name, "application/octet-stream");
}

// Parses a file without decoding it and measures the span of its
// timestamps. Returns -1 when that does not work out in time.
gint64 prescanLength(const std::string &path) {
    struct Span {
        std::mutex m;
        GstClockTime first = GST_CLOCK_TIME_NONE, end = 0;
        GstElement *pipe = nullptr;
    } span;
    GstElement *pipe = gst_pipeline_new(nullptr);
    GstElement *src = gst_element_factory_make("filesrc", nullptr);
    GstElement *parse = gst_element_factory_make("parsebin", nullptr);
    if (!pipe || !src || !parse) {
        if (pipe) gst_object_unref(pipe);
        if (src) gst_object_unref(src);
        if (parse) gst_object_unref(parse);
        return -1;
    }
    span.pipe = pipe;
    g_object_set(src, "location", path.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(pipe), src, parse, nullptr);
    gst_element_link(src, parse);
    auto onPad = +[](GstElement *, GstPad *pad, gpointer data) {
        auto *s = static_cast<Span *>(data);
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(s->pipe), sink);
        gst_element_sync_state_with_parent(sink);
        GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            +[](GstPad *, GstPadProbeInfo *info, gpointer d) -> GstPadProbeReturn {
                auto *sp = static_cast<Span *>(d);
                GstBuffer *b = GST_PAD_PROBE_INFO_BUFFER(info);
                GstClockTime ts =
                    GST_BUFFER_PTS_IS_VALID(b) ? GST_BUFFER_PTS(b) : GST_BUFFER_DTS(b);
                if (!GST_CLOCK_TIME_IS_VALID(ts)) return GST_PAD_PROBE_OK;
                GstClockTime end =
                    ts + (GST_BUFFER_DURATION_IS_VALID(b) ? GST_BUFFER_DURATION(b) : 0);
                std::lock_guard lock(sp->m);
                if (!GST_CLOCK_TIME_IS_VALID(sp->first) || ts < sp->first) sp->first = ts;
                sp->end = std::max(sp->end, end);
                return GST_PAD_PROBE_OK;
            },
            s, nullptr);
    };
    g_signal_connect(parse, "pad-added", G_CALLBACK(onPad), &span);
    gint64 length = -1;
    if (gst_element_set_state(pipe, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        GstBus *bus = gst_element_get_bus(pipe);
        GstMessage *msg = gst_bus_timed_pop_filtered(
            bus, 2 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
            std::lock_guard lock(span.m);
            if (GST_CLOCK_TIME_IS_VALID(span.first) && span.end > span.first)
                length = gint64(span.end - span.first);
        }
        if (msg) gst_message_unref(msg);
        gst_object_unref(bus);
    }
    gst_element_set_state(pipe, GST_STATE_NULL);
    // Messages left on the bus hold references to the pipeline.
    GstBus *bus = gst_element_get_bus(pipe);
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
    gst_object_unref(pipe);
    return length;
}

int32_t toMs(gint64 ns) {
    gint64 ms = (ns + kMs / 2) / kMs;
    return int32_t(std::clamp<gint64>(ms, 0, INT32_MAX));
}

class GstDevice final : public Device {
  public:
    GstDevice(GstElement *playbin, GstElement *videoSink, Display *dpy, Window child)
        : pipe_(playbin), videoSink_(videoSink), dpy_(dpy), child_(child) {
        bus_ = gst_element_get_bus(pipe_);
        gst_bus_set_sync_handler(bus_, onBusMessage, &rec_, nullptr);
    }
    ~GstDevice() override { close(); }

    // Prepares the medium; 0 when it is ready to play.
    uint32_t prepare(const std::string &path, bool prescan) {
        if (gst_element_set_state(pipe_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            return failure();
        // Wait in slices: a file without any stream reports its end without
        // ever getting ready.
        const auto deadline = Clock::now() + std::chrono::milliseconds(GstBackend::kWaitMs);
        GstStateChangeReturn r;
        while ((r = gst_element_get_state(pipe_, nullptr, nullptr, 20 * kMs)) ==
               GST_STATE_CHANGE_ASYNC) {
            if (rec_.error.load()) return failure();
            if (rec_.eos.load()) return ErrDamaged;
            if (Clock::now() >= deadline) return ErrTimeout;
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
        gint64 dur = prescan ? prescanLength(path) : -1;
        exactLength_ = dur > 0; // a measured length; a reported one may change
        if (dur <= 0 && !gst_element_query_duration(pipe_, GST_FORMAT_TIME, &dur)) dur = -1;
        if (dur <= 0 && !prescan) {
            dur = prescanLength(path);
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
        if (gst_element_set_state(pipe_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return ErrPlayback;
        playStart_ = Clock::now();
        mode_ = ModePlay;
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
        if (!gst_element_seek(pipe_, 1.0, GST_FORMAT_TIME,
                              GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                              GST_SEEK_TYPE_SET, start,
                              stopNs >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, stopNs))
            return ErrPlayback;
        GstStateChangeReturn r =
            gst_element_get_state(pipe_, nullptr, nullptr, GstBackend::kWaitMs * kMs);
        rec_.eos.store(false);
        if (r == GST_STATE_CHANGE_FAILURE) return ErrPlayback;
        if (r == GST_STATE_CHANGE_ASYNC) return ErrTimeout;
        basePos_ = target;
        atEnd_ = target >= length_;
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
        uint32_t e = pendingError_;
        pendingError_ = 0;
        return e;
    }

    uint32_t setWindow(uintptr_t window) override {
        window_ = window;
        if (!dpy_ || !child_) return 0;
        if (window) {
            XReparentWindow(dpy_, child_, Window(window), dest_.Left, dest_.Top);
            XMapWindow(dpy_, child_);
        } else {
            // The host may be about to go away: take the picture out of it.
            XUnmapWindow(dpy_, child_);
            XReparentWindow(dpy_, child_, DefaultRootWindow(dpy_), 0, 0);
        }
        XSync(dpy_, False);
        if (window) redraw();
        return 0;
    }

    uint32_t sourceRect(TRect &rect) override {
        rect = TRect{0, 0, videoW_, videoH_};
        return 0;
    }

    uint32_t putDestination(const TRect &rect) override {
        dest_ = rect;
        if (dpy_ && child_) {
            XMoveResizeWindow(dpy_, child_, rect.Left, rect.Top,
                              unsigned(std::max(1, rect.Right - rect.Left)),
                              unsigned(std::max(1, rect.Bottom - rect.Top)));
            XSync(dpy_, False);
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
        if (dpy_ && child_) {
            XDestroyWindow(dpy_, child_);
            XSync(dpy_, False);
            child_ = 0;
        }
        mode_ = ModeNotReady;
        return 0;
    }

  private:
    uint32_t failure() {
        uint32_t e = rec_.error.load();
        return e ? e : ErrDamaged;
    }

    // Shows the current picture in the window as it now is. ximagesink asks
    // for pictures of its window's size (scaled upstream), so the stream is
    // renegotiated; a stopped device prepares its picture afresh, as one drawn
    // while the window was unmapped or of another size is lost.
    void redraw() {
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(videoSink_)); // takes the new size
        if (GstPad *pad = gst_element_get_static_pad(videoSink_, "sink")) {
            gst_pad_push_event(pad, gst_event_new_reconfigure());
            gst_object_unref(pad);
        }
        if (mode_ == ModePlay || atEnd_) {
            gst_video_overlay_expose(GST_VIDEO_OVERLAY(videoSink_));
            return;
        }
        gst_element_seek_simple(pipe_, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                offsetNs_ + gint64(basePos_) * kMs);
        gst_element_get_state(pipe_, nullptr, nullptr, GstBackend::kWaitMs * kMs);
        rec_.eos.store(false);
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(videoSink_));
    }

    uint32_t pause() {
        drainBus();
        if (gst_element_set_state(pipe_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            return ErrPlayback;
        GstStateChangeReturn r =
            gst_element_get_state(pipe_, nullptr, nullptr, GstBackend::kWaitMs * kMs);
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
    // now and then emptying the bus.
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
    Display *dpy_;
    Window child_;
    uintptr_t window_ = 0;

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
    bool hasVideo_ = false;
    int32_t videoW_ = 0, videoH_ = 0;
    TRect dest_;
};

void onElementSetup(GstElement *, GstElement *element, gpointer) {
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory) return;
    const char *name = GST_OBJECT_NAME(factory);
    // fluiddec's default gain is very quiet next to other media.
    if (!std::strcmp(name, "fluiddec")) g_object_set(element, "synth-gain", 0.8, nullptr);
}

} // namespace

// GStreamer starts with the first open: a player started without files
// shows its window without waiting for it.
GstBackend::GstBackend() = default;

GstBackend::~GstBackend() {
    if (display_) XCloseDisplay(display_);
}

Display *GstBackend::xDisplay() {
    if (!display_ && std::getenv("DISPLAY")) display_ = XOpenDisplay(nullptr);
    return display_;
}

const std::string &GstBackend::audioSinkName() {
    if (audioSink_.empty()) {
        initGstreamer();
        // autoaudiosink tries five outputs with noise on stderr at every open;
        // pick one here once. PipeWire serves PulseAudio clients too.
        for (const char *name : {"pulsesink", "alsasink"}) {
            GstElement *sink = gst_element_factory_make(name, nullptr);
            if (!sink) continue;
            bool works = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
            gst_element_set_state(sink, GST_STATE_NULL);
            gst_object_unref(sink);
            if (works) {
                audioSink_ = name;
                break;
            }
        }
        if (audioSink_.empty()) audioSink_ = "fakesink";
    }
    return audioSink_;
}

uint32_t GstBackend::open(const std::string &path, std::unique_ptr<Device> &device) {
    device.reset();
    initGstreamer();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ErrNotFound : ErrDamaged;
    // A FIFO would block the pipeline's state change for ever.
    if (!S_ISREG(st.st_mode)) return ErrNotAFile;
    if (st.st_size == 0) return ErrFormat;
    FILE *probe = std::fopen(path.c_str(), "rb");
    if (!probe) return ErrDamaged;
    std::fclose(probe);

    GstCaps *kind = sniff(path);
    bool prescan = needsPrescan(kind);
    bool textual = looksLikeText(kind);
    if (kind) gst_caps_unref(kind);

    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) return ErrDevice;
    bool fakeAudio = audioSinkName() == "fakesink";
    GstElement *audioSink = gst_element_factory_make(audioSinkName().c_str(), nullptr);
    // Without a sound output the medium still plays in real time.
    if (fakeAudio) g_object_set(audioSink, "sync", TRUE, nullptr);

    Display *dpy = videoHost_ ? xDisplay() : nullptr;
    Window child = 0;
    GstElement *videoSink = nullptr;
    if (dpy) videoSink = gst_element_factory_make("ximagesink", nullptr);
    if (videoSink) {
        // The sink draws into a child window of our own, which can be moved
        // within the host and taken out of it without the sink noticing.
        child = XCreateSimpleWindow(dpy, Window(videoHost_), 0, 0, 1, 1, 0, 0,
                                    BlackPixel(dpy, DefaultScreen(dpy)));
        XSync(dpy, False);
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(videoSink), child);
    } else {
        dpy = nullptr;
        videoSink = gst_element_factory_make("fakevideosink", nullptr);
    }
    guint flags = FlagAudio | FlagVideo;
    if (fakeAudio) flags |= FlagNativeAudio;
    if (!child) flags |= FlagNativeVideo;
    gchar *uri = gst_filename_to_uri(path.c_str(), nullptr);
    g_object_set(playbin, "uri", uri, "flags", flags, "audio-sink", audioSink, "video-sink",
                 videoSink, nullptr);
    g_free(uri);
    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);

    auto dev = std::make_unique<GstDevice>(playbin, videoSink, dpy, child);
    uint32_t rc = dev->prepare(path, prescan);
    if ((rc == ErrNoPlugin || rc == ErrDamaged) && textual) rc = ErrFormat;
    if (rc != 0) return rc; // the device closes itself
    device = std::move(dev);
    return 0;
}

} // namespace media
