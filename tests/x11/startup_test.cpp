// The program started as a user starts it, on a real X display with a window
// manager: its window, its outline, one instance, and its settings.
// gtest before the X11 headers: Xlib's macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "tests/support/xsession.h"

#include <X11/Xatom.h>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>

using namespace xtest;

namespace {

constexpr uint32_t kBackdrop = 0xFF00FF; // magenta: whatever lies beneath

// Sends the window manager's polite close request.
void requestClose(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display(), "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(display(), w, False, NoEventMask, &ev);
    XFlush(display());
}

TEST(Startup, WindowTitleSizeAndStoredPosition) {
    const struct { int left, top; } places[] = {{0, 0}, {196, 97}, {-40, -25}};
    for (const auto &p : places) {
        Sandbox box;
        if (p.left || p.top)
            box.writeIni("[mainform]\ntop=" + std::to_string(p.top) +
                         "\nleft=" + std::to_string(p.left) + "\n");
        Player player(box);
        const Window w = player.waitForWindow();
        ASSERT_NE(w, 0u);
        EXPECT_EQ(windowName(w), "ぴのりちゃんPlayer");
        const Geometry g = geometry(w);
        EXPECT_EQ(g.width, 181);
        EXPECT_EQ(g.height, 201);
        EXPECT_EQ(g.x, p.left);
        EXPECT_EQ(g.y, p.top);
    }
}

// Stored places that would leave the character out of reach: the window
// starts (in the sanitizer build too, without a report) with the whole
// character on the screen, and that place is what the close stores.
TEST(Startup, AStoredPlaceFarOffComesBackOntoTheScreen) {
    const int screenW = DisplayWidth(display(), DefaultScreen(display()));
    const int screenH = DisplayHeight(display(), DefaultScreen(display()));
    const struct {
        const char *top, *left;
    } places[] = {{"2147483647", "2147483647"}, {"$FFFFFFFF", "0x7FFFFFFF"}, {"-99999", "99999"}};
    for (const auto &p : places) {
        Sandbox box;
        box.writeIni(std::string("[mainform]\ntop=") + p.top + "\nleft=" + p.left + "\n");
        Player player(box, {}, true);
        const Window w = player.waitForWindow();
        ASSERT_NE(w, 0u) << p.top << " " << p.left << ": "
                         << player.process().readAllStandardError().toStdString();
        Geometry g;
        EXPECT_TRUE(waitUntil([&] {
            g = geometry(w);
            return g.x >= 0 && g.y >= 0 && g.x + 180 <= screenW && g.y + 200 <= screenH;
        })) << p.top
            << " " << p.left << ": at " << g.x << "," << g.y;
        requestClose(w);
        ASSERT_TRUE(player.waitForExit(5000));
        EXPECT_EQ(player.process().exitCode(), 0);
        EXPECT_FALSE(player.process().readAllStandardError().contains("runtime error"));
        EXPECT_EQ(box.readIni(), "[mainform]\ntop=" + std::to_string(g.y) +
                                     "\nleft=" + std::to_string(g.x) + "\n[option]\nkurikaesi=0\n");
    }
}

TEST(Startup, OutlineShowsTheCharacterAndPassesClicksBeneath) {
    TestWindow backdrop(0, 0, 600, 500, kBackdrop, true, "backdrop");
    Sandbox box;
    box.writeIni("[mainform]\ntop=100\nleft=200\n");
    Player player(box);
    const Window w = player.waitForWindow();
    ASSERT_NE(w, 0u);
    XLowerWindow(display(), backdrop.id());
    XSync(display(), False);
    sleepMs(300);

    const struct {
        int x, y;
        bool inside;
    } points[] = {
        {90, 20, true},    {100, 190, true}, {20, 170, true},   {90, 4, false},
        {150, 100, false}, {5, 140, false},  {180, 100, false}, {180, 180, false},
    };
    for (const auto &p : points) {
        const uint32_t px = pixelAt(200 + p.x, 100 + p.y);
        EXPECT_EQ(px != kBackdrop, p.inside) << p.x << "," << p.y << " 0x" << std::hex << px;
    }

    // A click outside the outline but inside the window's rectangle reaches
    // the window beneath.
    const int before = backdrop.buttonPresses();
    xdo({"mousemove", "350", "200"});
    sleepMs(100);
    xdo({"click", "1"});
    EXPECT_TRUE(waitUntil([&] { return backdrop.buttonPresses() > before; }, 3000));
    const int afterOutside = backdrop.buttonPresses();
    // One inside the outline does not (the middle button: no gesture of ours).
    xdo({"mousemove", "290", "130"});
    sleepMs(100);
    xdo({"click", "2"});
    sleepMs(500);
    EXPECT_EQ(backdrop.buttonPresses(), afterOutside);
}

TEST(Startup, SecondStartEndsAtOnceAndChangesNothing) {
    Sandbox box;
    Player first(box);
    const Window w = first.waitForWindow();
    ASSERT_NE(w, 0u);
    const Geometry before = geometry(w);

    Sandbox other; // even another copy of the program
    Player second(other, {"/tmp/x.mp3"});
    EXPECT_TRUE(second.waitForExit(5000));
    EXPECT_EQ(second.process().exitCode(), 0);
    const Geometry after = geometry(w);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(first.process().state(), QProcess::Running);
}

TEST(Startup, TwentySimultaneousStartsLeaveOneRunning) {
    Sandbox box;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 20; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QString::fromStdString(box.exe), {});
        starts.push_back(std::move(p));
    }
    for (auto &p : starts)
        p->waitForStarted(5000);
    sleepMs(4000);
    int running = 0;
    for (auto &p : starts)
        running += !p->waitForFinished(10);
    EXPECT_EQ(running, 1);
    for (auto &p : starts) {
        p->kill();
        p->waitForFinished(3000);
    }
}

TEST(Startup, SettingsSavedOnEveryOrderlyClose) {
    for (const bool bySignal : {false, true}) {
        Sandbox box;
        box.writeIni("; mine\n[mainform]\ntop=40\nleft=60\n[option]\nkurikaesi=1\n");
        Player player(box);
        const Window w = player.waitForWindow();
        ASSERT_NE(w, 0u);
        // Move it as a user would, with a right-button drag.
        xdo({"mousemove", "150", "100"});
        sleepMs(100);
        xdo({"mousedown", "3"});
        sleepMs(100);
        xdo({"mousemove", "180", "130"});
        sleepMs(100);
        xdo({"mousemove", "190", "140"});
        sleepMs(100);
        xdo({"mouseup", "3"});
        EXPECT_TRUE(waitUntil([&] { return geometry(w).x == 100 && geometry(w).y == 80; }));
        if (bySignal)
            player.process().terminate();
        else
            requestClose(w);
        ASSERT_TRUE(player.waitForExit(5000));
        EXPECT_EQ(box.readIni(), "; mine\n[mainform]\ntop=80\nleft=100\n[option]\nkurikaesi=1\n");
    }
}

TEST(Startup, ACloseRightAfterMappingKeepsTheStoredPlace) {
    // The window has had no time to be placed by the window manager, or to
    // learn where it was placed: the place read at start is what it has.
    for (int i = 0; i < 20; ++i) {
        Sandbox box;
        box.writeIni("[mainform]\ntop=111\nleft=222\n");
        Player player(box);
        const Window w = player.waitForWindow(15000, 0);
        ASSERT_NE(w, 0u);
        if (i % 2)
            player.process().terminate();
        else
            requestClose(w);
        ASSERT_TRUE(player.waitForExit(5000));
        EXPECT_EQ(box.readIni(), "[mainform]\ntop=111\nleft=222\n[option]\nkurikaesi=0\n")
            << "run " << i << (i % 2 ? ", SIGTERM" : ", the window manager's close");
    }
}

TEST(Startup, TheSystemEndsItEvenWhenTheSettingsCannotBeSaved) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        Sandbox box;
        // A folder where the settings file should be: no write can succeed.
        std::filesystem::create_directory(box.ini());
        Player started(box, {}, true);
        ASSERT_NE(started.waitForWindow(), 0u);
        QProcess &player = started.process();
        kill(static_cast<pid_t>(player.processId()), sig);
        ASSERT_TRUE(started.waitForExit(5000)) << "signal " << sig;
        EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(player.exitCode(), 1);
        EXPECT_TRUE(player.readAllStandardError().contains(
            QString::fromStdString(box.ini() + " に書き込めません").toUtf8()));
        EXPECT_TRUE(std::filesystem::is_directory(box.ini()));
    }
}

TEST(Startup, EveryArgumentIsAPathNoneIsAToolkitOption) {
    Sandbox box;
    // A folder named like a toolkit option, with a sound file in it, and
    // other arguments that the toolkit would take for its own.
    std::filesystem::create_directory(box.dir + "/-platform");
    std::filesystem::copy_file(testMedia() / "ok/tone.wav", box.dir + "/-platform/UPPER.WAV");
    Player player(
        box, {"-platform", "-style", "X", "-display", ":99", "-geometry", "10x10", "-reverse"});
    const Window w = player.waitForWindow();
    ASSERT_NE(w, 0u) << "the program did not start";
    // It plays the file from the folder: the device holds it open.
    const std::string fds = "/proc/" + std::to_string(player.process().processId()) + "/fd";
    EXPECT_TRUE(waitUntil([&] {
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(fds, ec))
            if (std::filesystem::read_symlink(e.path(), ec).string() ==
                box.dir + "/-platform/UPPER.WAV")
                return true;
        return false;
    }));
    EXPECT_EQ(player.process().state(), QProcess::Running);
}

} // namespace
