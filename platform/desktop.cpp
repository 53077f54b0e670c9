#include "platform/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace plat {
namespace {

Display *display() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// A window-valued property of the root window: false when the root has no
// such property; `value` may be 0 (None) when it has.
bool rootWindowProperty(Display *dpy, const char *name, Window &value) {
    value = 0;
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool present = false;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data) {
        value = *reinterpret_cast<Window *>(data);
        present = true;
    }
    if (data) XFree(data);
    return present;
}

bool windowManagerRuns(Display *dpy) {
    Window check = 0;
    return rootWindowProperty(dpy, "_NET_SUPPORTING_WM_CHECK", check) && check != 0;
}

} // namespace

uintptr_t windowId(QWidget *window) {
    return window && display() ? static_cast<uintptr_t>(window->winId()) : 0;
}

uintptr_t foregroundWindow() {
    Display *dpy = display();
    if (!dpy) return 0;
    // Asked ten times a second: one question to the server where a window
    // manager names the active window.
    Window active = 0;
    if (rootWindowProperty(dpy, "_NET_ACTIVE_WINDOW", active)) return active;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

void setForegroundWindow(uintptr_t window) {
    Display *dpy = display();
    if (!dpy || window == 0) return;
    const Window target = static_cast<Window>(window);
    if (windowManagerRuns(dpy)) {
        // Ask the window manager, as a pager would, so it does not refuse.
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = target;
        ev.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 2;
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, DefaultRootWindow(dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    } else {
        XRaiseWindow(dpy, target);
        XSetInputFocus(dpy, target, RevertToParent, CurrentTime);
    }
    XFlush(dpy);
}

bool screenGeometry(uintptr_t window, int &x, int &y, int &width, int &height) {
    Display *dpy = display();
    if (!dpy || window == 0) return false;
    Window root = 0, child = 0;
    int relX = 0, relY = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, static_cast<Window>(window), &root, &relX, &relY, &w, &h, &border,
                      &depth) ||
        !XTranslateCoordinates(dpy, static_cast<Window>(window), root, 0, 0, &x, &y, &child))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

int screenDepth() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

} // namespace plat
