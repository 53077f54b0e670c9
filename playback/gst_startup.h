#pragma once
// GStreamer's start-up for the player: initialised once, on the first open,
// with the element ranks that pick the decoders the player prefers.
#include <string>

namespace media::gst {

void initGstreamer();

// The one sound output worth trying on this machine, from what is there
// without loading any plug-in: "pulsesink" where a sound server listens (its
// address in PULSE_SERVER, or PulseAudio's or PipeWire's socket in the
// runtime folder), else "alsasink" where there is a playback device node in
// the device folder, else "" (nothing to try: the silent sink).
std::string soundOutputFor(const char *pulseServer, const std::string &runtimeDir,
                           const std::string &deviceDir);
std::string soundOutput(); // for this process's environment

} // namespace media::gst
