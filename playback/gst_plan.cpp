#include "playback/gst_plan.h"

#include "playback/media_backend.h"
#include "playback/media_files.h"

#include <gst/base/gsttypefindhelper.h>
#include <gst/riff/riff-media.h>
#include <gst/video/video.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace media::gst {
namespace {

// decodebin's and parsebin's answers to autoplug-select (not in a public
// header).
enum AutoplugSelect : gint { SelectTry = 0, SelectSkip = 2 };

// Above this size an MPEG file's length is read from its ends, not measured.
constexpr int64_t kBigMpeg = 32 << 20;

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

} // namespace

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

namespace {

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

} // namespace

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

uint32_t planFor(const std::string &path, int fd, int64_t size, const std::string &head,
                 std::unique_ptr<Plan> &plan) {
    // What the file holds decides how it is fed and which elements it gets.
    GstCaps *kind = sniff(head);
    const bool mpeg = isMpeg(kind);
    const bool textual = looksLikeText(kind);
    const bool sound = soundOnly(kind);
    if (kind) gst_caps_unref(kind);
    plan = std::make_unique<Plan>();
    plan->sound = sound;
    plan->textual = textual;
    plan->wavTag = files::wavFormatTag(head);
    plan->path = path;
    plan->prescan = mpeg;
    Feed content;
    content.size = mpeg ? files::contentEnd(fd, size) : size;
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
        const std::string whole = files::wholeMidi(files::midiFile(fd, size, midi), changed);
        if (whole.empty()) return ErrDamaged;
        content.bytes = files::smpteToMetric(whole);
        if (content.bytes.empty() && (changed || midi == files::MidiKind::Rmi))
            content.bytes = whole;
        if (!content.bytes.empty()) content.size = int64_t(content.bytes.size());
    }

    int64_t offset = 0, dataSize = 0;
    if (files::wavMpegData(head, size, offset, dataSize)) {
        content.start = offset;
        content.size = dataSize;
        plan->prescan = true;
    }
    // A big program stream would take longer to parse than an open may: its
    // length is the span of the times at its two ends.
    if (mpeg && content.size > kBigMpeg) {
        const int64_t span = files::mpegPsSpan(fd, content.size);
        if (span > 0) {
            plan->statedLength = gint64(gst_util_uint64_scale(guint64(span), GST_SECOND, 90000));
            plan->prescan = false;
        }
    }
    if (content.needed(size)) {
        plan->feed = std::make_shared<Feed>(std::move(content));
        plan->feed->fd = ::dup(fd);
    }
    return 0;
}

uint32_t explainFailure(const Plan &plan, uint32_t code) {
    if ((code == ErrNoPlugin || code == ErrDamaged) && plan.textual) return ErrFormat;
    if (code == ErrDamaged && plan.wavTag != 0 && !wavDecodable(plan.wavTag)) return ErrNoPlugin;
    return code;
}

} // namespace media::gst
