#pragma once
// Measuring what a file does not state: its length, by parsing it without
// decoding in a pipeline of its own beside the device's, and whether a
// pipeline's demuxer has given up without finding any stream.
#include "playback/gst_device.h"

#include <gst/gst.h>

namespace media::gst {

// Parses the file of the plan without decoding it and measures the span of
// its timestamps, within two seconds and by the open's deadline. -1 when
// that does not work out.
gint64 prescanLength(const Plan &plan, Clock::time_point deadline);

// Whether an element that reads its input itself (a demuxer in pull mode)
// has stopped without making any output pad: it found no stream in the file.
// Some say so with an error; some (mpegpsdemux on a file cut short) only end
// their stream, and the pipeline would wait for its first picture or sound
// for ever.
bool stoppedWithoutOutput(GstElement *pipe);

} // namespace media::gst
