// The X server as the program's display: picked before the toolkit starts,
// and a clean end when it goes away.
#include "platform/display.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace plat {

DisplayChoice chooseDisplay() {
    DisplayChoice choice;
    const char *wanted = std::getenv("QT_QPA_PLATFORM");
    // A platform the user named is theirs to have, even one on which the
    // window cannot place or move itself (a Wayland client cannot).
    if (wanted && *wanted && std::string_view(wanted) != "xcb") {
        choice.ok = true;
        return choice;
    }
    // Asked of the X server itself, not of XDG_SESSION_TYPE: on a Wayland
    // desktop XWayland answers, and there the window can do what it does on
    // X (its place, the right-drag, the foreground watch, the video).
    if (Display *dpy = XOpenDisplay(nullptr)) {
        XCloseDisplay(dpy);
        choice.ok = true;
        choice.platform = "xcb";
        return choice;
    }
    const char *name = std::getenv("DISPLAY");
    if (name && *name)
        choice.message = std::string("pinply: X ディスプレイ ") + name +
                         " を開けません (DISPLAY の X サーバーが応えません)";
    else
        choice.message = "pinply: X ディスプレイがありません (DISPLAY が設定されていません; "
                         "Wayland のデスクトップでは XWayland が要ります)";
    return choice;
}

namespace {

char lostLine[256] = "pinply: X サーバーとの接続が切れたので終わります\n";

[[noreturn]] void endNow() {
    // Only write(2) and _exit: the thread that noticed may not be the
    // program's own, and the others may hold locks that stdio, the settings
    // writer or the destructors would wait for (or free what they still use).
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, lostLine, std::strlen(lostLine));
    ::_exit(1);
}

// Xlib's own handler calls exit() from the thread that noticed, which may be
// a GStreamer thread drawing video while the toolkit's thread does the same.
int onIoError(Display *) {
    endNow();
}

// The toolkit ends through exit() when its event reader finds the connection
// broken; what the loss of the server starts ends here, before the static
// destructors.
// Asked through the application object, which is gone (and its connection
// with it) once the program ends in the ordinary way.
void onExit() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && xcb_connection_has_error(x11->connection())) endNow();
}

} // namespace

void endWhenDisplayLost() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    if (const char *name = std::getenv("DISPLAY"))
        std::snprintf(lostLine, sizeof lostLine,
                      "pinply: X サーバー (DISPLAY=%s) との接続が切れたので終わります\n", name);
    XSetIOErrorHandler(onIoError);
    std::atexit(onExit);
}

} // namespace plat
