// Window classes and frames, through the X server where there is one.
#include "platform/toplevel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <utility>
#include <vector>

namespace plat {
namespace {

Display *x11Display() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The windows given a class. Asking the server for every top-level window's
// class would cost round trips per question; the program's own windows are
// the ones that matter, and another program's window of the same class
// must not make ours seem to exist.
std::vector<std::pair<std::string, QPointer<QWidget>>> &classes() {
    static std::vector<std::pair<std::string, QPointer<QWidget>>> list;
    return list;
}

} // namespace

void setWindowClass(QWidget *window, const char *windowClass) {
    auto &list = classes();
    std::erase_if(list, [&](const auto &e) { return e.second.isNull() || e.second == window; });
    list.emplace_back(windowClass, window);

    Display *dpy = x11Display();
    if (!dpy) return;
    const auto id = static_cast<Window>(window->winId());
    // Keep the instance half that Qt gave (the program's resource name).
    std::string instance = "pinply";
    XClassHint hint{};
    if (XGetClassHint(dpy, id, &hint)) {
        if (hint.res_name) instance = hint.res_name;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    std::string value = instance;
    value.push_back('\0');
    value += windowClass;
    value.push_back('\0');
    XChangeProperty(dpy, id, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(value.data()),
                    static_cast<int>(value.size()));
    XFlush(dpy);
}

void setBorderOnly(QWidget *window) {
    Display *dpy = x11Display();
    if (!dpy) return;
    // The Motif hints, which the window managers of today still read; they
    // replace the ones the toolkit wrote from the window's flags. Fields:
    // flags, functions, decorations, input mode, status.
    constexpr long kFunctions = 1L << 0, kDecorations = 1L << 1;
    constexpr long kFunctionMove = 1L << 2, kDecorBorder = 1L << 1;
    const long hints[5] = {kFunctions | kDecorations, kFunctionMove, kDecorBorder, 0, 0};
    const Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    XChangeProperty(dpy, static_cast<Window>(window->winId()), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(hints), 5);
    XFlush(dpy);
}

namespace {

void setOverrideRedirect(Display *dpy, Window id, bool on) {
    XSetWindowAttributes set{};
    set.override_redirect = on ? True : False;
    XChangeWindowAttributes(dpy, id, CWOverrideRedirect, &set);
    XFlush(dpy);
}

} // namespace

// Moving the window in one go just before the mapping would not do: the window
// manager may answer requests sent before it only after that move, and put the
// window back on a place of its own. Requests it never sees it cannot answer.
PlaceBeforeMapping::PlaceBeforeMapping(QWidget *window) {
    Display *dpy = x11Display();
    if (!dpy || !window->isWindow()) return;
    const auto id = static_cast<Window>(window->winId());
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy, id, &attrs) || attrs.map_state != IsUnmapped ||
        attrs.override_redirect)
        return;
    setOverrideRedirect(dpy, id, true);
    window_ = id;
    widget_ = window;
}

PlaceBeforeMapping::~PlaceBeforeMapping() {
    Display *dpy = x11Display();
    if (!dpy || !window_) return;
    setOverrideRedirect(dpy, static_cast<Window>(window_), false);
    // XWayland in weston shows a window, and only then puts it on its place,
    // once a picture drawn after its surface exists on the compositor's side
    // comes through; the first picture, drawn right at the mapping, can come
    // before that and stay the only one. The window draws again a little
    // later.
    const QPointer<QWidget> window(widget_);
    for (const int ms : {200, 1000})
        QTimer::singleShot(ms, window, [window] {
            if (window) window->update();
        });
}

QWidget *windowOfClass(std::string_view windowClass) {
    for (const auto &[name, window] : classes())
        if (window && name == windowClass && window->isWindow()) return window.data();
    return nullptr;
}

WindowFrame windowFrame(QWidget *window) {
    WindowFrame f;
    Display *dpy = x11Display();
    if (!dpy) {
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        f.clientX = origin.x();
        f.clientY = origin.y();
        return f;
    }
    const auto id = static_cast<Window>(window->winId());
    Window child = 0;
    XTranslateCoordinates(dpy, id, DefaultRootWindow(dpy), 0, 0, &f.clientX, &f.clientY, &child);
    const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", True);
    if (extents == None) return f;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, id, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4 && data) {
        const auto *v = reinterpret_cast<const long *>(data);
        f.left = static_cast<int>(v[0]);
        f.right = static_cast<int>(v[1]);
        f.top = static_cast<int>(v[2]);
        f.bottom = static_cast<int>(v[3]);
    }
    if (data) XFree(data);
    return f;
}

bool toolkitSeesWindow(QWidget *window) {
    const QWindow *handle = window->windowHandle();
    return handle && handle->isExposed();
}

namespace {

// The window's attributes when it is on the screen in the common true-colour
// layout (8 bits a channel in 32-bit pixels, as QImage::Format_RGB32 keeps
// them); false otherwise.
bool drawable(Display *dpy, Window id, XWindowAttributes &attrs) {
    if (!XGetWindowAttributes(dpy, id, &attrs) || attrs.map_state != IsViewable) return false;
    const Visual *v = attrs.visual;
    return attrs.depth >= 24 && v->red_mask == 0xFF0000 && v->green_mask == 0x00FF00 &&
           v->blue_mask == 0x0000FF;
}

} // namespace

bool canDrawOnWindow(QWidget *window) {
    Display *dpy = x11Display();
    XWindowAttributes attrs{};
    return dpy && drawable(dpy, static_cast<Window>(window->winId()), attrs);
}

void drawOnWindow(QWidget *window, const QImage &picture, const QPoint &at) {
    Display *dpy = x11Display();
    if (!dpy || picture.isNull()) return;
    const auto id = static_cast<Window>(window->winId());
    XWindowAttributes attrs{};
    if (!drawable(dpy, id, attrs)) return;
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    XImage *xi = XCreateImage(
        dpy, attrs.visual, static_cast<unsigned>(attrs.depth), ZPixmap, 0,
        reinterpret_cast<char *>(image.bits()), static_cast<unsigned>(image.width()),
        static_cast<unsigned>(image.height()), 32, static_cast<int>(image.bytesPerLine()));
    if (!xi) return;
    const GC gc = XCreateGC(dpy, id, 0, nullptr);
    XPutImage(dpy, id, gc, xi, 0, 0, at.x(), at.y(), static_cast<unsigned>(image.width()),
              static_cast<unsigned>(image.height()));
    XFreeGC(dpy, gc);
    xi->data = nullptr; // the pixels belong to the QImage
    XDestroyImage(xi);
    XFlush(dpy);
}

} // namespace plat
