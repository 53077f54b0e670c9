#include "playback/gst_startup.h"

#include <gst/gst.h>
#include <gst/riff/riff-read.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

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

std::string soundOutputFor(const char *pulseServer, const std::string &runtimeDir,
                           const std::string &deviceDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (pulseServer && *pulseServer) return "pulsesink";
    if (!runtimeDir.empty() && (fs::is_socket(runtimeDir + "/pulse/native", ec) ||
                                fs::is_socket(runtimeDir + "/pipewire-0", ec)))
        return "pulsesink";
    // ALSA's playback devices are the nodes pcmC<card>D<device>p.
    for (const auto &e : fs::directory_iterator(deviceDir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return "alsasink";
    }
    return "";
}

std::string soundOutput() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return soundOutputFor(std::getenv("PULSE_SERVER"),
                          runtime && *runtime ? std::string(runtime)
                                              : "/run/user/" + std::to_string(getuid()),
                          "/dev/snd");
}

} // namespace media::gst
