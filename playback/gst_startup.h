#pragma once
// GStreamer's start-up for the player: initialised once, on the first open,
// with the element ranks that pick the decoders the player prefers.
namespace media::gst {

void initGstreamer();

} // namespace media::gst
