// The pointer asked of the X server, or of Qt where there is no X server.
#include "platform/pointer.h"

#include <QCursor>
#include <QGuiApplication>

#include <X11/Xlib.h>

namespace plat {
namespace {

Display *x11Display() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

class ServerPointer final : public PointerDevice {
  public:
    PointerState state() override {
        PointerState s;
        if (Display *dpy = x11Display()) {
            Window root = 0, child = 0;
            int winX = 0, winY = 0;
            unsigned int mask = 0;
            XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &s.x, &s.y, &winX, &winY,
                          &mask);
            s.leftDown = (mask & Button1Mask) != 0;
            return s;
        }
        // No display server (the offscreen platform): a place, never a press.
        const QPoint p = QCursor::pos();
        s.x = p.x();
        s.y = p.y();
        return s;
    }

    void moveBy(int dx, int dy) override {
        if (Display *dpy = x11Display()) {
            XWarpPointer(dpy, 0, 0, 0, 0, 0, 0, dx, dy);
            XFlush(dpy);
            return;
        }
        QCursor::setPos(QCursor::pos() + QPoint(dx, dy));
    }
};

PointerDevice *&replacement() {
    static PointerDevice *device = nullptr;
    return device;
}

} // namespace

PointerDevice &pointerDevice() {
    static ServerPointer server;
    return replacement() ? *replacement() : server;
}

void setPointerDevice(PointerDevice *device) {
    replacement() = device;
}

} // namespace plat
