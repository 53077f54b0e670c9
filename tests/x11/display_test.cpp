// The display the program runs on: none at all, one that goes away while it
// plays, and a Wayland desktop (weston with XWayland), where it is an X client.
// gtest and Qt before the X11 headers: Xlib's macros (None, Bool) clash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace xtest;

namespace {

// The test's environment without any display, so that each case adds its own.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(name);
    return env;
}

void startIn(QProcess &p, const Sandbox &box, const QProcessEnvironment &env,
             const QStringList &args = {}) {
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(box.dir));
    p.start(QString::fromStdString(box.exe), args);
    ASSERT_TRUE(p.waitForStarted(5000));
}

std::string textProperty(Display *dpy, Window w, const char *name, Atom type) {
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    std::string text;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 256, False, type, &actual,
                           &format, &n, &after, &data) == Success &&
        data)
        text.assign(reinterpret_cast<char *>(data), n);
    if (data) XFree(data);
    return text;
}

// The player's main window on `dpy`: mapped, of window class "pinply" and
// with the player's title; 0 while there is none.
Window playerWindow(Display *dpy, Window under) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, under, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a{};
        XClassHint hint{};
        bool ours = false;
        if (XGetClassHint(dpy, children[i], &hint)) {
            ours = hint.res_class && std::string(hint.res_class) == "pinply";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (ours && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
            textProperty(dpy, children[i], "_NET_WM_NAME",
                         XInternAtom(dpy, "UTF8_STRING", False)) == "ぴのりちゃんPlayer")
            found = children[i];
        else
            found = playerWindow(dpy, children[i]);
    }
    if (children) XFree(children);
    return found;
}

// A display server started for one test, on a display number it picks.
struct PrivateX {
    QProcess server;
    QString name;
    explicit PrivateX(const QTemporaryDir &dir) {
        const QString numberFile = dir.filePath("display");
        server.start("sh", {"-c", "exec Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp "
                                  "-noreset 3>'" +
                                      numberFile + "' 2>/dev/null"});
        waitUntil([&] { return QFile(numberFile).size() > 0; }, 10000);
        QFile f(numberFile);
        if (f.open(QIODevice::ReadOnly)) name = ":" + QString::fromLatin1(f.readLine()).trimmed();
    }
    ~PrivateX() {
        server.kill();
        server.waitForFinished(3000);
    }
};

TEST(Display, WithoutOneTheProgramSaysSoInOneLineAndEndsWithStatus1) {
    // No display named at all (a service, an SSH shell), and one that does
    // not answer; a Wayland session without XWayland is the first case.
    const struct {
        const char *display;
        const char *session;
    } cases[] = {{nullptr, "wayland"}, {":4711", nullptr}};
    for (const auto &c : cases) {
        Sandbox box;
        QProcessEnvironment env = withoutDisplay();
        if (c.display) env.insert("DISPLAY", c.display);
        if (c.session) env.insert("XDG_SESSION_TYPE", c.session);
        QProcess p;
        startIn(p, box, env, {"song.mp3"});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal (a core dump)";
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
        EXPECT_TRUE(err.contains("DISPLAY")) << err.toStdString();
        EXPECT_TRUE(err.startsWith("pinply: ")) << err.toStdString();
        EXPECT_FALSE(std::filesystem::exists(box.ini()));
    }
}

TEST(Display, ServerEndingWhilePlayingEndsTheProgramWithoutACoreOrAWrittenFile) {
    QTemporaryDir dir;
    PrivateX x(dir);
    ASSERT_FALSE(x.name.isEmpty()) << "Xvfb did not start";
    Sandbox box;
    const std::string stored = "[mainform]\ntop=120\nleft=140\n[option]\nkurikaesi=1\n";
    box.writeIni(stored);
    QProcessEnvironment env = withoutDisplay();
    env.insert("DISPLAY", x.name);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // A video: its pictures go to the server through a connection and a
    // thread of GStreamer's own, which notices the loss too.
    startIn(p, box, env, {QString::fromStdString((testMedia() / "ok/clip.mpg").string())});
    Display *dpy = XOpenDisplay(x.name.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    EXPECT_TRUE(waitUntil([&] { return playerWindow(dpy, DefaultRootWindow(dpy)) != 0; }, 15000));
    sleepMs(700); // playing
    XCloseDisplay(dpy);
    ::kill(static_cast<pid_t>(x.server.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal (a core dump)";
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("pinply: X サーバー"));
    EXPECT_EQ(box.readIni(), stored);
    for (const auto &e : std::filesystem::directory_iterator(box.dir))
        EXPECT_TRUE(e.path() == box.exe || e.path() == box.ini()) << e.path();
}

// weston without a screen, with XWayland, as a Wayland desktop is set up:
// the session says Wayland, both WAYLAND_DISPLAY and DISPLAY are set and Qt's
// Wayland platform is installed.
class Weston {
  public:
    Weston() {
        const QString weston = QStandardPaths::findExecutable("weston");
        if (weston.isEmpty() || QStandardPaths::findExecutable("Xwayland").isEmpty()) {
            why_ = "weston or Xwayland is not installed (scripts/setup.sh installs them)";
            return;
        }
        // XWayland's listening sockets live there; an X server makes it, weston
        // does not.
        ::mkdir("/tmp/.X11-unix", 01777);
        if (::access("/tmp/.X11-unix", W_OK) != 0) {
            why_ = "/tmp/.X11-unix cannot take XWayland's socket";
            return;
        }
        ::chmod(runtime_.path().toLocal8Bit().constData(), 0700);
        socket_ = QString("pinply-test-%1").arg(::getpid());
        const QString log = runtime_.filePath("weston.log");
        QProcessEnvironment env = withoutDisplay();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(weston,
                    {"--backend=headless-backend.so", "--xwayland", "--idle-time=0", "--width=1024",
                     "--height=768", "--socket=" + socket_, "--log=" + log});
        if (!proc_.waitForStarted(5000)) {
            why_ = "weston did not start";
            return;
        }
        waitUntil(
            [&] {
                QFile f(log);
                if (!f.open(QIODevice::ReadOnly)) return false;
                const QString text = QString::fromUtf8(f.readAll());
                const int at = text.indexOf("xserver listening on display ");
                if (at < 0) return false;
                display_ = text.mid(at + 29).section('\n', 0, 0).trimmed();
                return true;
            },
            10000);
        if (display_.isEmpty()) {
            QFile f(log);
            f.open(QIODevice::ReadOnly);
            why_ = "weston did not start XWayland: " + QString::fromUtf8(f.readAll()).right(400);
        }
    }
    ~Weston() {
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) proc_.kill();
        proc_.waitForFinished(3000);
    }
    QString whyNot() const { return why_; }
    QString display() const { return display_; }
    QProcessEnvironment session() const {
        QProcessEnvironment env = withoutDisplay();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("WAYLAND_DISPLAY", socket_);
        env.insert("DISPLAY", display_);
        return env;
    }

  private:
    QTemporaryDir runtime_;
    QProcess proc_;
    QString socket_, display_, why_;
};

TEST(WaylandDesktop, ThePlayerIsAnXClientOnXWaylandAtItsStoredPlace) {
    Weston weston;
    if (!weston.whyNot().isEmpty()) GTEST_SKIP() << weston.whyNot().toStdString();
    Display *dpy = XOpenDisplay(weston.display().toLocal8Bit().constData());
    if (!dpy)
        GTEST_SKIP() << "XWayland on " << weston.display().toStdString() << " does not answer";

    Sandbox box;
    box.writeIni("[mainform]\ntop=300\nleft=400\n[option]\nkurikaesi=0\n");
    QProcess p;
    startIn(p, box, weston.session());
    Window w = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            w = playerWindow(dpy, DefaultRootWindow(dpy));
            return w != 0;
        },
        15000))
        << "no window of class pinply on XWayland's display";

    // Qt's X platform, not its Wayland one, in the process itself.
    QFile maps(QString("/proc/%1/maps").arg(p.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLatin1(maps.readAll());
    EXPECT_TRUE(mapped.contains("platforms/libqxcb.so"));
    EXPECT_FALSE(mapped.contains("libqwayland"));

    if (w) {
        Window child;
        int x = 0, y = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
                return x == 400 && y == 300;
            },
            3000))
            << x << "," << y;
    }
    XCloseDisplay(dpy);
    // An orderly end keeps the place that was taken.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const std::string ini = box.readIni();
    EXPECT_NE(ini.find("top=300\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("left=400\n"), std::string::npos) << ini;
}

} // namespace
