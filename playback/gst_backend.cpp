#include "playback/gst_backend.h"

#include "playback/media_files.h"

#include <X11/Xlib.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <gst/riff/riff-media.h>
#include <gst/riff/riff-read.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace media {
namespace {

using Clock = std::chrono::steady_clock;
constexpr gint64 kMs = GST_MSECOND;

// playbin's flags (GstPlayFlags is not in a public header).
enum PlayFlags : guint {
    FlagVideo = 1u << 0,
    FlagAudio = 1u << 1,
    FlagNativeAudio = 1u << 5,
};

// decodebin's and parsebin's answers to autoplug-select (not in a public
// header either).
enum AutoplugSelect : gint { SelectTry = 0, SelectSkip = 2 };

void initGstreamer() {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        gst_riff_init();
        GstRegistry *registry = gst_registry_get();
        auto setRank = [registry](const char *name, guint rank) {
            if (GstPluginFeature *f = gst_registry_lookup_feature(registry, name)) {
                gst_plugin_feature_set_rank(f, rank);
                gst_object_unref(f);
            }
        };
        // wildmididec without a configuration fails or hangs; fluiddec plays
        // MIDI with the General MIDI sound font.
        setRank("wildmididec", GST_RANK_NONE);
        // MPEG audio and video get their own small decoders (libmpg123,
        // libmpeg2) ahead of FFmpeg's, which would otherwise win by their
        // rank or by their name alone: the FFmpeg plugin maps FFmpeg's whole
        // library set, some 40 MB.
        setRank("mpg123audiodec", GST_RANK_PRIMARY);
        setRank("mpeg2dec", GST_RANK_PRIMARY + 1);
    });
}

// ---- What a file holds ----

// Whether any element here turns WAVE sound of this format into samples.
// (wavparse refuses a format it does not know, but decodebin, on another
// thread, can answer first that nothing came out, which says nothing of why.)
bool wavDecodable(unsigned tag) {
    GstCaps *caps = gst_riff_create_audio_caps(guint16(tag), nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr);
    if (!caps) return false;
    bool found = gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-raw");
    if (!found) {
        GList *all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER,
                                                           GST_RANK_MARGINAL);
        GList *fit = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
        found = fit != nullptr;
        gst_plugin_feature_list_free(fit);
        gst_plugin_feature_list_free(all);
    }
    gst_caps_unref(caps);
    return found;
}

// Reads the first bytes and names their kind (null: unknown).
GstCaps *sniff(const std::string &head) {
    if (head.empty()) return nullptr;
    return gst_type_find_helper_for_data(nullptr, reinterpret_cast<const guint8 *>(head.data()),
                                         head.size(), nullptr);
}

bool capsNamed(const GstCaps *caps, std::initializer_list<const char *> names) {
    if (!caps || gst_caps_is_empty(caps)) return false;
    const char *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    return std::any_of(names.begin(), names.end(),
                       [name](const char *n) { return !std::strcmp(name, n); });
}

// MPEG audio and video elementary and program streams report no exact
// duration: their length comes from parsing the whole file.
bool isMpeg(const GstCaps *caps) {
    return capsNamed(caps, {"audio/mpeg", "video/mpeg", "application/x-id3", "video/mpeg-sys"});
}

// Kinds of file that hold sound and never pictures.
bool soundOnly(const GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps)) return false;
    const char *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    return g_str_has_prefix(name, "audio/") || !std::strcmp(name, "application/x-id3");
}

bool looksLikeText(const GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps)) return true;
    const char *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    return g_str_has_prefix(name, "text/") || !std::strcmp(name, "application/octet-stream");
}

// ---- Feeding the pipeline ----

// What the pipeline reads, where plain filesrc does not serve: an appsrc
// that we feed, in push mode (some demuxers misbehave in pull mode, see
// GstBackend::open), with only the first `size` bytes of the file, or with
// bytes of our own in its place.
struct Feed {
    int fd = -1;
    int64_t start = 0, size = 0; // the bytes of the file fed
    std::string bytes;           // non-empty: these instead of the file
    // Bytes fed in place of the file's own at this offset of the file.
    int64_t patchAt = -1;
    std::string patch;
    bool push = false;

    ~Feed() {
        if (fd >= 0) ::close(fd);
    }
    bool needed(int64_t fileSize) const {
        return push || !bytes.empty() || !patch.empty() || start != 0 || size != fileSize;
    }

    // Sets up one appsrc; each has a read position of its own.
    void attach(GstElement *appsrc);
};

struct Tap {
    Feed *feed;
    guint64 offset = 0;
};

void feedNeedData(GstElement *src, guint length, gpointer data) {
    auto *tap = static_cast<Tap *>(data);
    const Feed &f = *tap->feed;
    const auto left = guint64(std::max<int64_t>(f.size, 0));
    // Push mode asks for no particular amount.
    guint64 want = f.push || length == guint(-1) ? 64u << 10 : length;
    want = tap->offset < left ? std::min(want, left - tap->offset) : 0;
    GstFlowReturn ret = GST_FLOW_OK;
    if (want == 0) {
        g_signal_emit_by_name(src, "end-of-stream", &ret);
        return;
    }
    GstBuffer *buf = gst_buffer_new_allocate(nullptr, want, nullptr);
    GstMapInfo map;
    gst_buffer_map(buf, &map, GST_MAP_WRITE);
    ssize_t got;
    if (!f.bytes.empty()) {
        std::memcpy(map.data, f.bytes.data() + tap->offset, want);
        got = ssize_t(want);
    } else {
        const int64_t from = f.start + int64_t(tap->offset);
        got = pread(f.fd, map.data, want, off_t(from));
        for (size_t i = 0; got > 0 && i < f.patch.size(); ++i) {
            const int64_t at = f.patchAt + int64_t(i) - from;
            if (at >= 0 && at < got) map.data[at] = guint8(f.patch[i]);
        }
    }
    gst_buffer_unmap(buf, &map);
    if (got <= 0) {
        gst_buffer_unref(buf);
        g_signal_emit_by_name(src, "end-of-stream", &ret);
        return;
    }
    gst_buffer_set_size(buf, got);
    GST_BUFFER_OFFSET(buf) = tap->offset;
    tap->offset += guint64(got);
    // The action signal takes its own reference.
    g_signal_emit_by_name(src, "push-buffer", buf, &ret);
    gst_buffer_unref(buf);
}

gboolean feedSeekData(GstElement *, guint64 offset, gpointer data) {
    static_cast<Tap *>(data)->offset = offset;
    return TRUE;
}

void Feed::attach(GstElement *appsrc) {
    // GstAppStreamType: 1 seekable (push mode), 2 random access (pull mode).
    g_object_set(appsrc, "stream-type", push ? 1 : 2, "size", gint64(size), "format",
                 GST_FORMAT_BYTES, "max-bytes", guint64(256u << 10), nullptr);
    auto *tap = new Tap{this};
    auto freeTap = +[](gpointer data, GClosure *) { delete static_cast<Tap *>(data); };
    g_signal_connect_data(appsrc, "need-data", G_CALLBACK(feedNeedData), tap, freeTap,
                          GConnectFlags(0));
    g_signal_connect(appsrc, "seek-data", G_CALLBACK(feedSeekData), tap);
}

// How a file is to be played, from what it holds.
struct Plan {
    std::shared_ptr<Feed> feed; // null: the file through filesrc
    std::string path;
    std::vector<std::string> skip; // element factories not to plug
    bool prescan = false;          // measure the length by parsing the file
    // The start (stream time) of the accurate seek under way, -1 for none.
    std::atomic<gint64> seekStart{-1};
};

// Decides which elements plug into decodebin and parsebin.
gint onAutoplugSelect(GstElement *, GstPad *, GstCaps *, GstElementFactory *factory,
                      gpointer data) {
    const auto *plan = static_cast<const Plan *>(data);
    const char *name = GST_OBJECT_NAME(factory);
    for (const auto &s : plan->skip)
        if (s == name) return SelectSkip;
    return SelectTry;
}

// ---- Fixes on demuxer output ----

// Fixes what some demuxers put out, on each of their output pads:
//  - Some AVI files with uncompressed top-down RGB video come out of avidemux
//    with a pixel aspect ratio of -1/1, which nothing downstream accepts: the
//    pixels are square.
//  - mpegpsdemux takes an accurate seek to the pack before the target and
//    starts its segment there, so the sound and pictures before the target
//    are played, not clipped: the device would be left up to a few tenths of
//    a second short of where it was sent. Its segment starts at the target.
GstPadProbeReturn fixDemuxerEvent(GstPad *, GstPadProbeInfo *info, gpointer data) {
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const gint64 target = static_cast<const Plan *>(data)->seekStart.load();
        const GstSegment *in = nullptr;
        gst_event_parse_segment(event, &in);
        if (target < 0 || in->format != GST_FORMAT_TIME || in->rate < 0 ||
            !GST_CLOCK_TIME_IS_VALID(in->start) || in->start >= guint64(target) ||
            (GST_CLOCK_TIME_IS_VALID(in->stop) && in->stop <= guint64(target)))
            return GST_PAD_PROBE_OK;
        GstSegment seg;
        gst_segment_copy_into(in, &seg);
        const guint64 skip = guint64(target) - seg.start;
        seg.start = guint64(target);
        seg.time += skip;
        seg.position = std::max(seg.position, seg.start);
        GstEvent *fixed = gst_event_new_segment(&seg);
        gst_event_set_seqnum(fixed, gst_event_get_seqnum(event));
        GST_PAD_PROBE_INFO_DATA(info) = fixed;
        gst_event_unref(event);
        return GST_PAD_PROBE_OK;
    }
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    if (!caps || gst_caps_get_size(caps) == 0) return GST_PAD_PROBE_OK;
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    gint n = 1, d = 1;
    if (!gst_structure_has_name(s, "video/x-raw") ||
        !gst_structure_get_fraction(s, "pixel-aspect-ratio", &n, &d) || (n > 0 && d > 0))
        return GST_PAD_PROBE_OK;
    GstCaps *fixed = gst_caps_copy(caps);
    gst_caps_set_simple(fixed, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_caps(fixed);
    gst_caps_unref(fixed);
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}

// The libav demuxers (avdemux_aiff among them) read a file that ends early
// as an endless run of empty packets, and never end the stream: after a run
// of them the stream has ended.
GstPadProbeReturn endEmptyRun(GstPad *pad, GstPadProbeInfo *info, gpointer data) {
    auto &run = *static_cast<std::atomic<int> *>(data);
    GstBuffer *buf = GST_PAD_PROBE_INFO_BUFFER(info);
    if (gst_buffer_get_size(buf) != 0) {
        run.store(0, std::memory_order_relaxed);
        return GST_PAD_PROBE_OK;
    }
    if (run.fetch_add(1, std::memory_order_relaxed) < 64) return GST_PAD_PROBE_DROP;
    gst_pad_push_event(pad, gst_event_new_eos());
    gst_buffer_unref(buf);
    GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_EOS;
    return GST_PAD_PROBE_HANDLED;
}

void onDemuxerPad(GstElement *demuxer, GstPad *pad, gpointer plan) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, fixDemuxerEvent, plan, nullptr);
    GstElementFactory *factory = gst_element_get_factory(demuxer);
    if (factory && g_str_has_prefix(GST_OBJECT_NAME(factory), "avdemux_")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, endEmptyRun, new std::atomic<int>(0),
                          [](gpointer p) { delete static_cast<std::atomic<int> *>(p); });
    }
}

// Every element playbin, decodebin or parsebin creates passes here.
void setUpElement(GstElement *element, const Plan *plan) {
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory) return;
    const char *name = GST_OBJECT_NAME(factory);
    // fluiddec's default gain is very quiet next to other media.
    if (!std::strcmp(name, "fluiddec")) g_object_set(element, "synth-gain", 0.8, nullptr);
    if (!std::strcmp(name, "decodebin") || !std::strcmp(name, "parsebin"))
        g_signal_connect(element, "autoplug-select", G_CALLBACK(onAutoplugSelect),
                         const_cast<Plan *>(plan));
    const char *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (klass && std::strstr(klass, "Demux"))
        g_signal_connect(element, "pad-added", G_CALLBACK(onDemuxerPad), const_cast<Plan *>(plan));
}

// ---- Bus ----

// Maps a GStreamer error to one of our codes.
uint32_t classify(const GError *err, bool fromTypefinder) {
    // The type finder fails (with one error or two) where nothing knows the
    // file.
    if (fromTypefinder) return ErrFormat;
    if (!err) return ErrDamaged;
    if (err->domain == GST_CORE_ERROR && err->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return ErrNoPlugin;
    if (err->domain == GST_STREAM_ERROR) {
        switch (err->code) {
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return ErrNoPlugin;
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
            // A demuxer that knows the file but not what it carries.
            return ErrNoPlugin;
        case GST_STREAM_ERROR_WRONG_TYPE:
            // A demuxer finding that the file is not what it first looked.
            return ErrDamaged;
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
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return ErrNoAccess;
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

// One line on standard error for what the engine reports: the file, the
// element, GStreamer's domain, code and message. Nothing else would tell why
// a file that opened stopped, or why one did not open.
void report(const char *kind, const std::string &path, GstMessage *msg, const GError *err) {
    std::fprintf(stderr, "pinply: %s: %s from %s: %s %d: %s\n", path.c_str(), kind,
                 GST_MESSAGE_SRC_NAME(msg) ? GST_MESSAGE_SRC_NAME(msg) : "?",
                 err ? g_quark_to_string(err->domain) : "?", err ? err->code : 0,
                 err && err->message ? err->message : "");
}

struct BusRecord;
GstPadProbeReturn noteVideoSize(GstPad *, GstPadProbeInfo *info, gpointer data);

// What the bus sync handler records, from the streaming threads.
struct BusRecord {
    std::string path; // the file, for the reports
    // The window the video sink draws into (0: none). It is handed to the
    // sink when the sink asks for it, once it has agreed on the picture's own
    // size: given before, the sink would ask for pictures of the window's
    // size, 1 x 1 until the picture's size is known, and the first picture
    // would have to be fetched again, which costs a seek.
    Window child = 0;
    // The child is given the picture's size on the screen before the sink
    // sees it, through a connection to the display of its own (Xlib wants one
    // connection a thread).
    Display *sinkDpy = nullptr;
    double scale = 1.0;
    std::atomic<int> width{0}, height{0}; // the picture's, from the sink's caps
    void sizeChild() {
        static std::mutex m;
        const int w = int(std::lround(width.load() * scale));
        const int h = int(std::lround(height.load() * scale));
        if (!sinkDpy || w <= 0 || h <= 0) return;
        std::lock_guard lock(m);
        XResizeWindow(sinkDpy, child, unsigned(w), unsigned(h));
        XSync(sinkDpy, False);
    }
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

GstPadProbeReturn noteVideoSize(GstPad *, GstPadProbeInfo *info, gpointer data) {
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo vi;
    if (caps && gst_video_info_from_caps(&vi, caps) && vi.width > 0 && vi.height > 0) {
        const int n = vi.par_n > 0 ? vi.par_n : 1, d = vi.par_d > 0 ? vi.par_d : 1;
        auto *rec = static_cast<BusRecord *>(data);
        // Only the first: later ones are the pictures the window asked for.
        int none = 0;
        if (rec->width.compare_exchange_strong(
                none, int(gst_util_uint64_scale_int_round(guint64(vi.width), n, d))))
            rec->height.store(vi.height);
    }
    return GST_PAD_PROBE_OK;
}

GstBusSyncReply onBusMessage(GstBus *, GstMessage *msg, gpointer data) {
    auto *rec = static_cast<BusRecord *>(data);
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
        rec->eos.store(true);
        rec->notify();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        rec->durationChanged.store(true);
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(msg, &percent);
        rec->buffering.store(percent < 100);
        break;
    }
    case GST_MESSAGE_ELEMENT:
        if (rec->child && gst_is_video_overlay_prepare_window_handle_message(msg)) {
            rec->sizeChild();
            gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(msg)),
                                                rec->child);
        }
        break;
    case GST_MESSAGE_WARNING: {
        GError *err = nullptr;
        gst_message_parse_warning(msg, &err, nullptr);
        // Without a sound output the silent sink has no volume, by our
        // choice: that says nothing about the file.
        if (const char *src = GST_MESSAGE_SRC_NAME(msg); !src || !g_str_has_prefix(src, "playsink"))
            report("warning", rec->path, msg, err);
        g_clear_error(&err);
        break;
    }
    case GST_MESSAGE_ERROR: {
        GError *err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        report("error", rec->path, msg, err);
        if (harmless(err)) {
            rec->harmlessError.store(true);
        } else {
            GstElementFactory *factory =
                GST_IS_ELEMENT(GST_MESSAGE_SRC(msg))
                    ? gst_element_get_factory(GST_ELEMENT(GST_MESSAGE_SRC(msg)))
                    : nullptr;
            const bool typefinder = factory && !std::strcmp(GST_OBJECT_NAME(factory), "typefind");
            if (rec->record(classify(err, typefinder))) rec->notify();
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

// Whether an element that reads its input itself (a demuxer in pull mode)
// has stopped without making any output pad: it found no stream in the file.
// Some say so with an error; some (mpegpsdemux on a file cut short) only end
// their stream, and the pipeline would wait for its first picture or sound
// for ever.
bool stoppedWithoutOutput(GstElement *pipe) {
    bool stopped = false;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipe));
    GValue item = G_VALUE_INIT;
    while (!stopped && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *e = GST_ELEMENT(g_value_get_object(&item));
        GST_OBJECT_LOCK(e);
        if (!GST_IS_BIN(e) && e->numsrcpads == 0) {
            for (GList *l = e->sinkpads; l && !stopped; l = l->next) {
                GstPad *pad = GST_PAD(l->data);
                GST_OBJECT_LOCK(pad);
                GstTask *task = GST_PAD_TASK(pad);
                stopped = task && gst_task_get_state(task) != GST_TASK_STARTED;
                GST_OBJECT_UNLOCK(pad);
            }
        }
        GST_OBJECT_UNLOCK(e);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return stopped;
}

// Parses a file without decoding it and measures the span of its
// timestamps. Returns -1 when that does not work out in time.
gint64 prescanLength(const Plan &plan) {
    struct Span {
        std::mutex m;
        GstClockTime first = GST_CLOCK_TIME_NONE, end = 0;
        GstElement *pipe = nullptr;
    } span;
    GstElement *pipe = gst_pipeline_new(nullptr);
    GstElement *src = gst_element_factory_make(plan.feed ? "appsrc" : "filesrc", nullptr);
    GstElement *parse = gst_element_factory_make("parsebin", nullptr);
    if (!pipe || !src || !parse) {
        if (pipe) gst_object_unref(pipe);
        if (src) gst_object_unref(src);
        if (parse) gst_object_unref(parse);
        return -1;
    }
    span.pipe = pipe;
    if (plan.feed)
        plan.feed->attach(src);
    else
        g_object_set(src, "location", plan.path.c_str(), nullptr);
    setUpElement(parse, &plan);
    g_signal_connect(parse, "deep-element-added",
                     G_CALLBACK(+[](GstBin *, GstBin *, GstElement *e, gpointer p) {
                         setUpElement(e, static_cast<const Plan *>(p));
                     }),
                     const_cast<Plan *>(&plan));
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
        for (int slice = 1, stopped = 0; slice <= 100; ++slice) {
            GstMessage *msg = gst_bus_timed_pop_filtered(
                bus, 20 * kMs, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (msg) {
                if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
                    std::lock_guard lock(span.m);
                    if (GST_CLOCK_TIME_IS_VALID(span.first) && span.end > span.first)
                        length = gint64(span.end - span.first);
                }
                gst_message_unref(msg);
                break;
            }
            if (slice % 5 == 0) {
                stopped = stoppedWithoutOutput(pipe) ? stopped + 1 : 0;
                if (stopped == 2) break;
            }
        }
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
    GstDevice(GstElement *playbin, GstElement *videoSink, Display *dpy, Window child,
              Display *sinkDpy, double scale, std::unique_ptr<Plan> plan)
        : pipe_(playbin), videoSink_(videoSink), dpy_(dpy), child_(child), plan_(std::move(plan)) {
        rec_.path = plan_->path;
        rec_.sinkDpy = sinkDpy;
        rec_.scale = scale;
        rec_.child = child_;
        if (child_) {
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
        gint64 dur = prescan ? prescanLength(*plan_) : -1;
        exactLength_ = dur > 0; // a measured length; a reported one may change
        if (dur <= 0 && !gst_element_query_duration(pipe_, GST_FORMAT_TIME, &dur)) dur = -1;
        // (A length of 0 is known: nothing to measure.)
        if (dur < 0 && !prescan) {
            dur = prescanLength(*plan_);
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
    Display *dpy_;
    Window child_;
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

// GStreamer starts with the first open: a player started without files
// shows its window without waiting for it.
GstBackend::GstBackend() = default;

GstBackend::~GstBackend() {
    if (sinkDisplay_) XCloseDisplay(sinkDisplay_);
    if (display_) XCloseDisplay(display_);
}

Display *GstBackend::sinkDisplay() {
    if (!sinkDisplay_ && std::getenv("DISPLAY")) sinkDisplay_ = XOpenDisplay(nullptr);
    return sinkDisplay_;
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
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ErrNotFound
               : errno == EACCES                   ? ErrNoAccess
                                                   : ErrDamaged;
    // A FIFO would block the pipeline's state change for ever.
    if (!S_ISREG(st.st_mode)) return ErrNotAFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? ErrNoAccess : ErrDamaged;
    const std::unique_ptr<int, void (*)(int *)> closeFd(new int(fd), [](int *f) {
        ::close(*f);
        delete f;
    });
    if (st.st_size == 0) return ErrFormat;
    initGstreamer();

    // What the file holds decides how it is fed and which elements it gets.
    const std::string head = files::readHead(fd, 8192);
    GstCaps *kind = sniff(head);
    const bool mpeg = isMpeg(kind);
    const bool textual = looksLikeText(kind);
    const bool sound = soundOnly(kind);
    if (kind) gst_caps_unref(kind);
    auto plan = std::make_unique<Plan>();
    plan->path = path;
    plan->prescan = mpeg;
    Feed content;
    content.size = mpeg ? files::contentEnd(fd, st.st_size) : st.st_size;
    bool isAiff = false;
    if (files::aiffparseTakes(head, isAiff)) {
        plan->skip.push_back("avdemux_aiff");
        // aiffparse knows 64-bit float by its lower-case name only.
        if (const size_t at = files::aifcTypeAt(head);
            at != std::string::npos && !head.compare(at, 4, "FL64")) {
            content.patchAt = int64_t(at);
            content.patch = "fl64";
        }
        // In pull mode aiffparse starts a thread of its own, which pushes its
        // first buffer while decodebin may still be linking its pad: the push
        // fails (not linked), and decodebin, still trying the element, drops
        // the error, so the open waits out its time. Fed in push mode, the pad
        // is linked on the thread that then pushes into it.
        content.push = true;
    } else if (isAiff) {
        plan->skip.push_back("aiffparse");
    }
    if (const files::MidiKind midi = files::midiKind(head); midi != files::MidiKind::Other) {
        // The MIDI parser trusts the lengths a file gives and reads past the
        // end of a track cut short: it gets the events that are whole, and
        // a file in SMPTE time gets metric time.
        bool changed = false;
        const std::string whole = files::wholeMidi(files::midiFile(fd, st.st_size, midi), changed);
        if (whole.empty()) return ErrDamaged;
        content.bytes = files::smpteToMetric(whole);
        if (content.bytes.empty() && (changed || midi == files::MidiKind::Rmi))
            content.bytes = whole;
        if (!content.bytes.empty()) content.size = int64_t(content.bytes.size());
    }

    int64_t offset = 0, size = 0;
    if (files::wavMpegData(head, st.st_size, offset, size)) {
        content.start = offset;
        content.size = size;
        plan->prescan = true;
    }
    if (content.needed(st.st_size)) {
        plan->feed = std::make_shared<Feed>(std::move(content));
        plan->feed->fd = ::dup(fd);
    }

    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) return ErrDevice;
    const bool fakeAudio = audioSinkName() == "fakesink";
    GstElement *audioSink = gst_element_factory_make(audioSinkName().c_str(), nullptr);
    // Without a sound output the medium still plays in real time.
    if (fakeAudio) g_object_set(audioSink, "sync", TRUE, nullptr);

    // A sink on the display costs a connection of its own to the display
    // server at every open (some 40 ms, heard as a gap between two songs):
    // only a file that can hold pictures gets one.
    Display *dpy = videoHost_ && !sound ? xDisplay() : nullptr;
    Window child = 0;
    GstElement *videoSink = nullptr;
    if (dpy) videoSink = gst_element_factory_make("ximagesink", nullptr);
    if (videoSink) {
        // The sink draws into a child window of our own, which can be moved
        // within the host and taken out of it without the sink noticing.
        child = XCreateSimpleWindow(dpy, Window(videoHost_), 0, 0, 1, 1, 0, 0,
                                    BlackPixel(dpy, DefaultScreen(dpy)));
        XSync(dpy, False);
    } else {
        // No display: the pictures still go through the conversion they get
        // on a screen, so that what could not be shown fails here too.
        dpy = nullptr;
        videoSink = gst_element_factory_make("fakevideosink", nullptr);
    }
    guint flags = FlagAudio | FlagVideo;
    if (fakeAudio) flags |= FlagNativeAudio;
    gchar *uri = plan->feed ? g_strdup("appsrc://") : gst_filename_to_uri(path.c_str(), nullptr);
    g_object_set(playbin, "uri", uri, "flags", flags, "audio-sink", audioSink, "video-sink",
                 videoSink, nullptr);
    g_free(uri);

    auto dev =
        std::make_unique<GstDevice>(playbin, videoSink, dpy, child, child ? sinkDisplay() : nullptr,
                                    videoScale_, std::move(plan));
    uint32_t rc = dev->prepare(deadline);
    if ((rc == ErrNoPlugin || rc == ErrDamaged) && textual) rc = ErrFormat;
    if (rc == ErrDamaged && files::wavFormatTag(head) != 0 &&
        !wavDecodable(files::wavFormatTag(head)))
        rc = ErrNoPlugin;
    if (rc != 0) return rc; // the device closes itself
    device = std::move(dev);
    return 0;
}

} // namespace media
