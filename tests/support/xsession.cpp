// Qt before the X11 headers: Xlib's macros (Status, None) clash with Qt's.
#include <QDir>
#include <QFile>
#include <QThread>

#include "tests/support/xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace xtest {

// One connection for the whole test program, opened on first use. The error handler that returns 0
// is installed before opening, so an X error does not end the test process; Xlib's default handler
// would exit. An example is querying a window that has just gone away.
Display *display() {
    static Display *dpy = [] {
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        return XOpenDisplay(nullptr);
    }();
    return dpy;
}

void sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Polls every 20 ms. It tests `pred` once more after the deadline, so a condition that turns true
// at the last moment still counts. A timeout of 0 skips the loop and tests it once.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        sleepMs(20);
    }
    return pred();
}

// mkdtemp fills in the XXXXXX of `tmpl` in place, and the result is copied into `dir` before
// `tmpl` goes out of scope.
Sandbox::Sandbox(const std::string &exeName) {
    char tmpl[] = "/tmp/pinply-x11-XXXXXX";
    dir = mkdtemp(tmpl);
    exe = dir + "/" + exeName;
    std::filesystem::copy_file(qEnvironmentVariable("PINPLY_EXE").toStdString(), exe);
}

Sandbox::~Sandbox() {
    std::filesystem::remove_all(dir);
}

// Drops an extension only when its dot comes after the last slash, so a dot in a folder name is
// kept. For example, "/tmp/a.b/pinply" gives "/tmp/a.b/pinply.ini" and "/tmp/x/pinply.exe" gives
// "/tmp/x/pinply.ini".
std::string Sandbox::ini() const {
    const auto dot = exe.rfind('.');
    const auto slash = exe.rfind('/');
    return (dot != std::string::npos && dot > slash ? exe.substr(0, dot) : exe) + ".ini";
}

void Sandbox::writeIni(const std::string &text) const {
    // The temporary stream truncates the file and is closed at the end of the statement, so the
    // text is on disk when this returns.
    std::ofstream(ini()) << text;
}

std::string Sandbox::readIni() const {
    std::ifstream in(ini());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// Reads only the first item of a 32-bit property. Xlib hands format-32 data back as an array of
// long, which is why it is read as unsigned long. The result is 0 when the property is missing,
// has another format or is empty, and callers treat 0 as "none".
unsigned long cardinalProperty(Window w, const char *name) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), name, False), 0, 1, False,
                           AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
        data && n == 1 && format == 32)
        value = *reinterpret_cast<unsigned long *>(data);
    if (data) XFree(data);
    return value;
}

} // namespace

namespace {

// Depth-first search. A child that is viewable and matches wins; any other child, viewable or not,
// is searched in turn. The loop stops at the first hit.
Window findViewableUnder(Window root, const std::function<bool(Window)> &match) {
    Window r, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display(), root, &r, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = viewable(children[i]) && match(children[i]) ? children[i]
                                                            : findViewableUnder(children[i], match);
    if (children) XFree(children);
    return found;
}

} // namespace

bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(display(), w, &a) && a.map_state == IsViewable;
}

Window findViewable(const std::function<bool(Window)> &match) {
    return findViewableUnder(DefaultRootWindow(display()), match);
}

// Grabs 320 x 240 pixels of the screen, starting 200 px below the window's client origin. It
// hashes every third pixel in each direction, which is 107 columns by 80 rows, or 8560 samples,
// using FNV-1a with its 64-bit basis and prime. The mask drops bits above RGB so the hash depends
// only on colour. The result is 0 if the grab fails.
uint64_t panelPicture(Window w) {
    const Geometry g = geometry(w);
    XImage *img = XGetImage(display(), DefaultRootWindow(display()), g.x, g.y + 200, 320, 240,
                            AllPlanes, ZPixmap);
    if (!img) return 0;
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3)
            h = (h ^ (XGetPixel(img, x, y) & 0xFFFFFF)) * 1099511628211ull;
    XDestroyImage(img);
    return h;
}

// Reads up to 256 32-bit units of a UTF8_STRING title. For 8-bit data, `n` is a byte count. The
// name is empty when there is no title.
std::string windowName(Window w) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    std::string name;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), "_NET_WM_NAME", False), 0, 256,
                           False, XInternAtom(display(), "UTF8_STRING", False), &type, &format, &n,
                           &after, &data) == Success &&
        data)
        name.assign(reinterpret_cast<char *>(data), n);
    if (data) XFree(data);
    return name;
}

// Each entry is split at its first '=', so "A=b=c" sets A to "b=c". With no entries the child
// simply inherits the test's environment. ForwardedOutputChannel forwards only stdout, which
// leaves stderr readable through the QProcess.
Player::Player(const Sandbox &box, const QStringList &args, bool keepStderr,
               const QStringList &environment) {
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        proc_.setProcessEnvironment(env);
    }
    proc_.setProcessChannelMode(keepStderr ? QProcess::ForwardedOutputChannel
                                           : QProcess::ForwardedChannels);
    proc_.setWorkingDirectory(QString::fromStdString(box.dir));
    proc_.start(QString::fromStdString(box.exe), args);
    proc_.waitForStarted(5000);
}

// Waits after the kill so the process is gone before the sandbox folder is removed.
Player::~Player() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

// The window is identified by both its _NET_WM_PID and its title. `window_` is reset on every
// poll, so it stays 0 if the window never appears, and the settle pause happens only when it was
// found.
Window Player::waitForWindow(int timeoutMs, int settleMs) {
    const auto pid = static_cast<unsigned long>(proc_.processId());
    waitUntil(
        [&] {
            // The player's own window, with or without a window manager.
            window_ = findViewable([pid](Window c) {
                return cardinalProperty(c, "_NET_WM_PID") == pid &&
                       windowName(c) == "ぴのりちゃんPlayer";
            });
            return window_ != 0;
        },
        timeoutMs);
    if (window_ && settleMs > 0) sleepMs(settleMs);
    return window_;
}

// An already finished process reports true without waiting.
bool Player::waitForExit(int timeoutMs) {
    return proc_.state() == QProcess::NotRunning || proc_.waitForFinished(timeoutMs);
}

// XGetGeometry's x and y are relative to the parent, which is a frame under a window manager.
// Translating the client's (0,0) to the root gives screen coordinates. On failure the result is
// all zeros.
Geometry geometry(Window w) {
    Geometry g;
    Window root, child;
    unsigned int width = 0, height = 0, border, depth;
    int x, y;
    if (!XGetGeometry(display(), w, &root, &x, &y, &width, &height, &border, &depth)) return g;
    XTranslateCoordinates(display(), w, root, 0, 0, &g.x, &g.y, &child);
    g.width = static_cast<int>(width);
    g.height = static_cast<int>(height);
    return g;
}

// Gives 0 when no window manager sets the property.
Window activeWindow() {
    return static_cast<Window>(
        cardinalProperty(DefaultRootWindow(display()), "_NET_ACTIVE_WINDOW"));
}

// The failure value 0xFFFFFFFF cannot be confused with a colour, because real pixels are masked to
// 24 bits.
uint32_t pixelAt(int rootX, int rootY) {
    XImage *img =
        XGetImage(display(), DefaultRootWindow(display()), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    const uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

// USPosition asks a window manager to honour x and y, while override-redirect bypasses the manager
// altogether. ButtonPressMask lets buttonPresses() collect clicks. It waits up to 3 s to be
// viewable, then 100 ms more before the test goes on.
TestWindow::TestWindow(int x, int y, int w, int h, uint32_t rgb, bool overrideRedirect,
                       const char *name) {
    Display *dpy = display();
    XSetWindowAttributes a{};
    a.background_pixel = rgb;
    a.override_redirect = overrideRedirect ? True : False;
    a.event_mask = ButtonPressMask | ExposureMask;
    win_ = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w),
                         static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                         CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XStoreName(dpy, win_, name);
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(dpy, win_, &hints);
    XMapWindow(dpy, win_);
    XSync(dpy, False);
    waitUntil(
        [&] {
            XWindowAttributes wa;
            return XGetWindowAttributes(dpy, win_, &wa) && wa.map_state == IsViewable;
        },
        3000);
    sleepMs(100);
}

// XSync makes the destroy reach the server before the next test looks at the screen.
TestWindow::~TestWindow() {
    XDestroyWindow(display(), win_);
    XSync(display(), False);
}

// Drains only queued presses for this window; the count keeps adding up across calls.
int TestWindow::buttonPresses() {
    XEvent ev;
    while (XCheckWindowEvent(display(), win_, ButtonPressMask, &ev))
        ++presses_;
    return presses_;
}

// Even attempts ask through windowactivate, and odd ones click at `clickAt` when it is given: ask,
// click, ask, and so on. Each attempt waits up to 400 ms for the change, and after the deadline
// the window is checked once more.
bool activate(Window w, int timeoutMs, const QPoint *clickAt) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int attempt = 0; std::chrono::steady_clock::now() < end; ++attempt) {
        if (clickAt && attempt % 2 == 1) {
            xdo({"mousemove", QString::number(clickAt->x()), QString::number(clickAt->y())});
            sleepMs(50);
            xdo({"click", "1"});
        } else {
            xdo({"windowactivate", QString::number(w)});
        }
        if (waitUntil([&] { return activeWindow() == w; }, 400)) return true;
    }
    return activeWindow() == w;
}

// xdotool's exit status is ignored, and the wait ends after at most 10 s.
void xdo(const QStringList &args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(10000);
}

// For example, from (100,100) with step (10,0) and 3 steps, the pointer moves to x = 110, 120 and
// 130 and is released at (130,100). The pauses let the program see the press before any motion.
void rightDrag(QPoint from, QPoint step, int steps) {
    xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
    sleepMs(100);
    xdo({"mousedown", "3"});
    sleepMs(100);
    for (int k = 1; k <= steps; ++k) {
        const QPoint at = from + step * k;
        xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
        sleepMs(40);
    }
    sleepMs(100);
    xdo({"mouseup", "3"});
}

namespace {
std::string env(const char *name) {
    return qEnvironmentVariable(name).toStdString();
}
} // namespace

// Takes the first existing folder that holds ok/tone.wav. Otherwise the media are generated once
// per process, thanks to the static, and that path is returned even if the script failed.
std::filesystem::path testMedia() {
    namespace fs = std::filesystem;
    for (const std::string &dir :
         {env("PINPLY_TEST_MEDIA"), env("PINPLY_BUILD_DIR").empty()
                                        ? std::string()
                                        : env("PINPLY_BUILD_DIR") + "/test-media"}) {
        if (!dir.empty() && fs::exists(fs::path(dir) / "ok/tone.wav")) return dir;
    }
    static const fs::path made = [] {
        const fs::path dir = env("PINPLY_BUILD_DIR").empty()
                                 ? fs::temp_directory_path() / "pinply-x11-media"
                                 : fs::path(env("PINPLY_BUILD_DIR")) / "test-media";
        QProcess::execute(QString::fromStdString(env("PINPLY_SOURCE_DIR") + "/tools/gen_media.sh"),
                          {QString::fromStdString(dir.string())});
        return dir;
    }();
    return made;
}

} // namespace xtest
