#pragma once
// The media the tests play: files of every kind the player accepts, and bad
// ones, made by tools/gen_media.sh into the folder the fixture names.
#include "playback/gst_backend.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace testmedia {

inline std::string dir() {
    const char *d = std::getenv("PINPLY_TEST_MEDIA");
    return d ? d : "";
}

// One GStreamer back end for the whole test program.
inline std::shared_ptr<media::Backend> gst() {
    static auto backend = std::make_shared<media::GstBackend>();
    return backend;
}

} // namespace testmedia
