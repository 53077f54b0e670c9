#include "playback/gst_startup.h"

#include <gst/gst.h>
#include <gst/riff/riff-read.h>

#include <mutex>

namespace media::gst {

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

} // namespace media::gst
