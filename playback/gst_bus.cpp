#include "playback/gst_bus.h"

#include "playback/media_backend.h"

#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <cstdio>
#include <cstring>

namespace media::gst {
namespace {

// One line on standard error for what the engine reports: the file, the
// element, GStreamer's domain, code and message. Nothing else would tell why
// a file that opened stopped, or why one did not open.
void report(const char *kind, const std::string &path, GstMessage *msg, const GError *err) {
    std::fprintf(stderr, "pinply: %s: %s from %s: %s %d: %s\n", path.c_str(), kind,
                 GST_MESSAGE_SRC_NAME(msg) ? GST_MESSAGE_SRC_NAME(msg) : "?",
                 err ? g_quark_to_string(err->domain) : "?", err ? err->code : 0,
                 err && err->message ? err->message : "");
}

} // namespace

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

bool harmless(const GError *err) {
    return err && err->domain == GST_STREAM_ERROR && err->code == GST_STREAM_ERROR_DECODE &&
           err->message && std::strstr(err->message, "No valid frames");
}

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
        if (rec->windowWanted && gst_is_video_overlay_prepare_window_handle_message(msg))
            rec->windowWanted(GST_ELEMENT(GST_MESSAGE_SRC(msg)));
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

} // namespace media::gst
