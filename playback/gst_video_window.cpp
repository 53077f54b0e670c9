/*
 * Moves, sizes and removes the X child window that holds a device's pictures. showIn, place and
 * destroy work through the device's own connection and end with XSync, so the server has acted
 * before the caller goes on. fitPicture alone goes through the sink's connection, under one lock
 * that all its calls share.
 */
#include "playback/gst_video_window.h"

#include "playback/media_backend.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace media::gst {

void VideoChild::showIn(uintptr_t host, int x, int y) {
    if (!present()) return;
    if (host) {
        XReparentWindow(w_.display, w_.child, Window(host), x, y);
        XMapWindow(w_.display, w_.child);
    } else {
        // The host may be about to go away: take the picture out of it.
        XUnmapWindow(w_.display, w_.child);
        XReparentWindow(w_.display, w_.child, DefaultRootWindow(w_.display), 0, 0);
    }
    XSync(w_.display, False);
}

void VideoChild::place(const TRect &rect) {
    if (!present()) return;
    XMoveResizeWindow(w_.display, w_.child, rect.Left, rect.Top,
                      unsigned(std::max(1, rect.Right - rect.Left)),
                      unsigned(std::max(1, rect.Bottom - rect.Top)));
    XSync(w_.display, False);
}

void VideoChild::fitPicture(int w, int h) {
    // Xlib wants one connection a thread: this one is the sink's.
    static std::mutex m;
    // For example, a 320x240 picture at scale 1.5 becomes a 480x360 window.
    const int sw = int(std::lround(w * w_.scale)), sh = int(std::lround(h * w_.scale));
    if (!w_.sinkDisplay || !w_.child || sw <= 0 || sh <= 0) return;
    std::lock_guard lock(m);
    XResizeWindow(w_.sinkDisplay, w_.child, unsigned(sw), unsigned(sh));
    XSync(w_.sinkDisplay, False);
}

void VideoChild::destroy() {
    if (!present()) return;
    XDestroyWindow(w_.display, w_.child);
    XSync(w_.display, False);
    // A zero child makes present() false, so a second destroy, such as the destructor's after an
    // explicit one, does nothing.
    w_.child = 0;
}

} // namespace media::gst
