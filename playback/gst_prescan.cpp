/*
 * Measures a file's length by parsing it: the plan's feed (an appsrc) or a filesrc on its path
 * goes into a parsebin, each of whose outputs ends in a fakesink, and a probe on each output
 * records the earliest timestamp and the latest buffer end seen. The probes run on streaming
 * threads and share that span with the waiting thread under a mutex. The caller's thread waits on
 * the bus for end of stream or an error, and checks now and then whether parsing has stopped
 * without making any output.
 */
#include "playback/gst_prescan.h"

#include "playback/gst_plan.h"

#include <algorithm>
#include <mutex>

namespace media::gst {
namespace {

constexpr gint64 kMs = GST_MSECOND;

} // namespace

// True when some non-bin element that has no source pads has a task on a sink pad that is not
// running: it pulls its own input, has made no output, and will make none. The first such pad ends
// the walk.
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

// The length in ns is end minus first, and only on end of stream. An error, a stall, a timeout or
// an empty span gives -1. For example, a first buffer at 0.5 s and a last at 10 s lasting 0.026 s
// give 9.526 s.
gint64 prescanLength(const Plan &plan, Clock::time_point deadline) {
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
    // Every element parsebin makes, however deep, gets the plan's skip list and demuxer fixes, as
    // in playback.
    g_signal_connect(parse, "deep-element-added",
                     G_CALLBACK(+[](GstBin *, GstBin *, GstElement *e, gpointer p) {
                         setUpElement(e, static_cast<const Plan *>(p));
                     }),
                     const_cast<Plan *>(&plan));
    gst_bin_add_many(GST_BIN(pipe), src, parse, nullptr);
    gst_element_link(src, parse);
    // Sync and async are off so buffers pass as fast as they are parsed and no state change waits
    // on a preroll.
    auto onPad = +[](GstElement *, GstPad *pad, gpointer data) {
        auto *s = static_cast<Span *>(data);
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(s->pipe), sink);
        // A sink added while the pipeline is already PLAYING would otherwise stay in NULL and
        // refuse the data.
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
                // Buffers with neither PTS nor DTS add nothing to the span.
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
        // Two seconds at most, and never past the open's own deadline: a file
        // too big to parse in that time plays with the length it reports.
        const auto until = std::min(deadline, Clock::now() + std::chrono::seconds(2));
        // Bus waits of 20 ms each; every fifth slice (about 100 ms) checks for a stall. Two
        // stalled checks in a row (about 200 ms) end the wait.
        for (int slice = 1, stopped = 0; Clock::now() < until; ++slice) {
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
    // The pipeline is stopped before its last reference goes, which stops its streaming threads
    // and their probes on `span`.
    gst_element_set_state(pipe, GST_STATE_NULL);
    // Messages left on the bus hold references to the pipeline.
    GstBus *bus = gst_element_get_bus(pipe);
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
    gst_object_unref(pipe);
    return length;
}

} // namespace media::gst
