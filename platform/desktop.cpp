#include "platform/desktop.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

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

namespace {

// The active window as the window manager names it, kept up to date from the
// property notices of the root window: a question to the server each time it
// is wanted would wake the server, the toolkit's event thread and us for
// nothing. The property is read once per change, and whoever follows the
// foreground hears of each change.
class ActiveWindowWatch : public QAbstractNativeEventFilter {
  public:
    explicit ActiveWindowWatch(Display *dpy) : dpy_(dpy) {
        atom_ = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        // Add property notices to whatever the toolkit already asked for.
        XWindowAttributes attrs;
        const long mask =
            XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &attrs) ? attrs.your_event_mask : 0;
        XSelectInput(dpy, DefaultRootWindow(dpy), mask | PropertyChangeMask);
        XFlush(dpy);
        qApp->installNativeEventFilter(this);
    }
    ~ActiveWindowWatch() override {
        if (qApp) qApp->removeNativeEventFilter(this);
    }

    bool watches(Display *dpy) const { return dpy == dpy_; }

    // The active window; false where no window manager publishes one.
    bool active(Window &window) {
        if (stale_) {
            stale_ = false;
            published_ = rootWindowProperty(dpy_, "_NET_ACTIVE_WINDOW", active_);
        }
        window = active_;
        return published_;
    }

    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t") return false;
        const auto *ev = static_cast<const xcb_generic_event_t *>(message);
        if ((ev->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto *pn = static_cast<const xcb_property_notify_event_t *>(message);
        if (pn->atom == atom_ && pn->window == DefaultRootWindow(dpy_)) {
            stale_ = true;
            if (changed_) changed_();
        }
        return false;
    }

  private:
    std::function<void()> changed_;
    Display *dpy_;
    Atom atom_ = 0;
    bool stale_ = true;
    bool published_ = false;
    Window active_ = 0;
};

// The watch of the display the toolkit uses now; null without X.
ActiveWindowWatch *activeWindowWatch() {
    Display *dpy = display();
    if (!dpy) return nullptr;
    static ActiveWindowWatch *watch = nullptr;
    if (!watch || !watch->watches(dpy)) {
        delete watch;
        watch = new ActiveWindowWatch(dpy);
    }
    return watch;
}

} // namespace

void onForegroundChange(std::function<void()> changed) {
    if (ActiveWindowWatch *watch = activeWindowWatch()) watch->onChange(std::move(changed));
}

bool foregroundAnnounced() {
    ActiveWindowWatch *watch = activeWindowWatch();
    Window active = 0;
    return watch && watch->active(active);
}

uintptr_t foregroundWindow() {
    ActiveWindowWatch *watch = activeWindowWatch();
    if (!watch) return 0;
    Display *dpy = display();
    Window active = 0;
    if (watch->active(active)) return active;
    // No window manager names the active window: the input focus, asked
    // each time, since nothing tells of its changes.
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

bool pointerPosition(int &x, int &y) {
    Display *dpy = display();
    if (!dpy) return false;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    return XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
}

void moveWindow(uintptr_t window, int x, int y) {
    Display *dpy = display();
    if (!dpy || window == 0) return;
    XMoveWindow(dpy, static_cast<Window>(window), x, y);
    XFlush(dpy);
}

int screenDepth() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

} // namespace plat
