#include "playback/gst_backend.h"

#include "playback/gst_device.h"
#include "playback/gst_plan.h"
#include "playback/gst_startup.h"
#include "playback/media_files.h"

#include <X11/Xlib.h>
#include <gst/gst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace media {
namespace {

// playbin's flags (GstPlayFlags is not in a public header).
enum PlayFlags : guint {
    FlagVideo = 1u << 0,
    FlagAudio = 1u << 1,
    FlagNativeAudio = 1u << 5,
};

} // namespace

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
        gst::initGstreamer();
        // autoaudiosink tries five outputs with noise on stderr at every open;
        // pick one here once. PipeWire serves PulseAudio clients too. Only
        // the output this machine has is tried (each costs its plug-in's
        // libraries, some megabytes); where there is none, nothing is.
        const std::string name = gst::soundOutput();
        if (GstElement *sink =
                name.empty() ? nullptr : gst_element_factory_make(name.c_str(), nullptr)) {
            if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
                audioSink_ = name;
            gst_element_set_state(sink, GST_STATE_NULL);
            gst_object_unref(sink);
        }
        if (audioSink_.empty()) audioSink_ = "fakesink";
    }
    return audioSink_;
}

uint32_t GstBackend::open(const std::string &path, std::unique_ptr<Device> &device) {
    device.reset();
    const auto deadline = gst::Clock::now() + std::chrono::milliseconds(kWaitMs);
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
    gst::initGstreamer();
    std::unique_ptr<gst::Plan> plan;
    if (uint32_t rc = gst::planFor(path, fd, st.st_size, files::readHead(fd, 8192), plan))
        return rc;

    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) return ErrDevice;
    const bool fakeAudio = audioSinkName() == "fakesink";
    GstElement *audioSink = gst_element_factory_make(audioSinkName().c_str(), nullptr);
    // Without a sound output the medium still plays in real time.
    if (fakeAudio) g_object_set(audioSink, "sync", TRUE, nullptr);

    // A sink on the display costs a connection of its own to the display
    // server at every open (some 40 ms, heard as a gap between two songs):
    // only a file that can hold pictures gets one.
    Display *dpy = videoHost_ && !plan->sound ? xDisplay() : nullptr;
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

    uint32_t rc = 0;
    device = gst::openDevice(playbin, videoSink,
                             {dpy, child, child ? sinkDisplay() : nullptr, videoScale_},
                             std::move(plan), deadline, rc);
    return rc;
}

} // namespace media
