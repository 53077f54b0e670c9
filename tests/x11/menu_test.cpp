// The popup menu of the real program on an X display with a window manager,
// driven with real input: it opens at the cursor, and its access keys toggle
// repeat, open the help window, minimise, hand the focus back and exit.

// gtest before the X11 headers: Xlib's macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "tests/support/xsession.h"

#include <QProcess>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace xtest;
namespace fs = std::filesystem;

namespace {

unsigned long pidOf(Window w) {
    Atom type;
    int format;
    unsigned long n, after, pid = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 1)
        pid = *reinterpret_cast<unsigned long *>(data);
    if (data) XFree(data);
    return pid;
}

// The menu: a window that the window manager leaves alone, and no tooltip
// (the character has one).
bool isPopupMenu(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display(), w, &a) || !a.override_redirect) return false;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    bool tooltip = false;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), "_NET_WM_WINDOW_TYPE", False), 0, 8,
                           False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
        data) {
        const Atom tip = XInternAtom(display(), "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        for (unsigned long i = 0; i < n; ++i)
            tooltip |= reinterpret_cast<Atom *>(data)[i] == tip;
    }
    if (data) XFree(data);
    return !tooltip;
}

Window waitForViewable(unsigned long pid, const std::function<bool(Window)> &match,
                       int timeoutMs = 5000) {
    Window found = 0;
    waitUntil(
        [&] {
            return (found = findViewable([&](Window c) { return pidOf(c) == pid && match(c); })) !=
                   0;
        },
        timeoutMs);
    return found;
}

// ICCCM's WM_STATE of a client window: 1 normal, 3 iconic, 0 none.
long wmState(Window w) {
    const Atom state = XInternAtom(display(), "WM_STATE", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    long value = 0;
    if (XGetWindowProperty(display(), w, state, 0, 2, False, state, &type, &format, &n, &after,
                           &data) == Success &&
        data && n >= 1)
        value = reinterpret_cast<long *>(data)[0];
    if (data) XFree(data);
    return value;
}

// The window manager's frame round a client window: its ancestor below the root.
Window frameOf(Window w) {
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display(), w, &root, &parent, &children, &n)) return w;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
}

const std::string kHelpTitle = "ぴのりちゃんPlayer バージョン＆ヘルプ";

struct Started {
    Started(int left, int top, int repeat, const QStringList &args = {}) {
        box.writeIni("[mainform]\ntop=" + std::to_string(top) + "\nleft=" + std::to_string(left) +
                     "\n[option]\nkurikaesi=" + std::to_string(repeat) + "\n");
        player = std::make_unique<Player>(box, args);
        window = player->waitForWindow();
        pid = static_cast<unsigned long>(player->process().processId());
        face = QPoint(left + 80, top + 60);
    }
    // Right-clicks the character's face; the menu that opened, or 0.
    Window openMenu() {
        xdo({"mousemove", QString::number(face.x()), QString::number(face.y())});
        sleepMs(100);
        xdo({"click", "3"});
        return waitForViewable(pid, isPopupMenu, 3000);
    }
    // Chooses a command from the menu with its access key.
    bool choose(const char *key) {
        const Window menu = openMenu();
        if (!menu) return false;
        xdo({"key", key});
        return waitUntil([&] { return !viewable(menu); }, 3000);
    }
    Window helpWindow(int timeoutMs = 5000) {
        return waitForViewable(
            pid, [](Window w) { return windowName(w) == kHelpTitle; }, timeoutMs);
    }

    Sandbox box;
    std::unique_ptr<Player> player;
    Window window = 0;
    unsigned long pid = 0;
    QPoint face;
};

} // namespace

// Repeat off at start: R turns it on, C gives the focus back to the window
// that had it, H opens the help window at its place in its outer size, and X
// (with the help window still open) saves the settings and ends the program.
TEST(MenuX11, OpensAtTheCursorTogglesRepeatHandsTheFocusBackAndExitSaves) {
    Started s(100, 80, 0);
    ASSERT_NE(s.window, 0u);

    const Window menu = s.openMenu();
    ASSERT_NE(menu, 0u) << "no menu after a right click";
    EXPECT_EQ(geometry(menu).x, s.face.x());
    EXPECT_EQ(geometry(menu).y, s.face.y());
    xdo({"key", "r"});
    EXPECT_TRUE(waitUntil([&] { return !viewable(menu); }, 3000));

    // The user works in another window, then comes to the player.
    TestWindow other(700, 500, 200, 150, 0x336699, false, "the other window");
    const QPoint otherCentre(800, 575);
    ASSERT_TRUE(activate(other.id(), 5000, &otherCentre));
    sleepMs(300); // the player's foreground watch looks every 100 ms
    ASSERT_TRUE(activate(s.window));
    ASSERT_TRUE(s.choose("c"));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == other.id(); }, 3000))
        << "active: " << activeWindow() << ", other: " << other.id();

    ASSERT_TRUE(s.choose("h"));
    const Window help = s.helpWindow();
    ASSERT_NE(help, 0u) << "no help window";
    // Frame and client together: the frame comes off once the window manager
    // has put it round the window.
    EXPECT_TRUE(waitUntil(
        [&] {
            const Geometry g = geometry(frameOf(help));
            return g.x == 193 && g.y == 108 && g.width == 407 && g.height == 391;
        },
        3000))
        << geometry(frameOf(help)).x << "," << geometry(frameOf(help)).y << " "
        << geometry(frameOf(help)).width << "x" << geometry(frameOf(help)).height;

    ASSERT_TRUE(s.choose("x"));
    ASSERT_TRUE(s.player->waitForExit(5000)) << "the program goes on with its help window open";
    EXPECT_EQ(s.player->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(s.player->process().exitCode(), 0);
    EXPECT_EQ(s.box.readIni(), "[mainform]\ntop=80\nleft=100\n[option]\nkurikaesi=1\n");
}

// S takes the character and the help window to the taskbar; the video goes
// on, and bringing the character back brings the help window with it.
// A settings file the user made read-only: the exit goes ahead, without a
// box, and the file stays as it was.
TEST(MenuX11, ExitOverAReadOnlySettingsFileEndsTheProgramAndKeepsTheFile) {
    Started s(300, 200, 1);
    ASSERT_NE(s.window, 0u);
    const std::string stored = s.box.readIni();
    chmod(s.box.ini().c_str(), 0444);
    ASSERT_TRUE(s.choose("x"));
    ASSERT_TRUE(s.player->waitForExit(5000)) << "the program stays";
    EXPECT_EQ(s.player->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(s.player->process().exitCode(), 0);
    EXPECT_EQ(s.box.readIni(), stored);
}

TEST(MenuX11, MinimiseTakesBothWindowsAwayAndPlaybackGoesOn) {
    char tmpl[] = "/tmp/pinply-menu-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const QString video = QString::fromStdString((dir / "dance.avi").string());
    QProcess::execute(
        QString::fromStdString(qEnvironmentVariable("PINPLY_SOURCE_DIR").toStdString() +
                               "/tools/make_demo_video.sh"),
        {video, "20"});
    ASSERT_TRUE(fs::exists(dir / "dance.avi"));

    // Away from where the help window opens, so that neither covers the other.
    Started s(700, 80, 0, {video});
    ASSERT_NE(s.window, 0u);
    ASSERT_TRUE(waitUntil([&] { return geometry(s.window).width == 321; }, 5000));
    ASSERT_TRUE(s.choose("h"));
    const Window help = s.helpWindow();
    ASSERT_NE(help, 0u);

    ASSERT_TRUE(s.choose("s"));
    EXPECT_TRUE(waitUntil([&] { return wmState(s.window) == IconicState; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return wmState(help) == IconicState; }, 3000));
    EXPECT_FALSE(viewable(s.window));
    EXPECT_FALSE(viewable(help));
    sleepMs(1000);
    EXPECT_EQ(s.player->process().state(), QProcess::Running);

    // As a taskbar does: activate the character.
    xdo({"windowactivate", QString::number(s.window)});
    EXPECT_TRUE(waitUntil([&] { return viewable(s.window) && viewable(help); }, 3000))
        << "character " << wmState(s.window) << ", help " << wmState(help);
    const uint64_t first = panelPicture(s.window);
    EXPECT_TRUE(waitUntil([&] { return panelPicture(s.window) != first; }, 3000))
        << "the video stopped";
    fs::remove_all(dir);
}
