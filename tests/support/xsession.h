#pragma once
// Helpers for tests that drive the real program on an X display: start it,
// find its window, read pixels, press keys and buttons (through xdotool).
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <X11/Xlib.h>
#include <cstdint>
#include <filesystem>
#include <string>

namespace xtest {

Display *display(); // the test's own connection to $DISPLAY

// A private copy of the program in a fresh folder of its own, so that its
// settings file (beside the executable) belongs to the test.
struct Sandbox {
    explicit Sandbox(const std::string &exeName = "pinply");
    ~Sandbox();
    std::string dir;
    std::string exe;
    std::string ini() const; // the settings file beside the copy
    void writeIni(const std::string &text) const;
    std::string readIni() const;
};

// The program, started as a user would start it, in the sandbox's folder.
class Player {
  public:
    // Its output goes to the test's own, unless `keepStderr`: then it is
    // kept for process().readAllStandardError(). `environment`: NAME=value
    // entries added to the test's own.
    explicit Player(const Sandbox &box, const QStringList &args = {}, bool keepStderr = false,
                    const QStringList &environment = {});
    ~Player(); // kills what is still running
    QProcess &process() { return proc_; }
    // Waits for its main window to be mapped, then `settleMs` for its first
    // paint; 0 when it did not come.
    Window waitForWindow(int timeoutMs = 15000, int settleMs = 150);
    Window window() const { return window_; }
    bool waitForExit(int timeoutMs = 10000);

  private:
    QProcess proc_;
    Window window_ = 0;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
Geometry geometry(Window w); // client area in root coordinates
std::string windowName(Window w);
Window activeWindow();                  // _NET_ACTIVE_WINDOW
uint32_t pixelAt(int rootX, int rootY); // 0xRRGGBB from the screen
bool viewable(Window w);
// A viewable window anywhere in the tree for which `match` holds; 0 when
// there is none.
Window findViewable(const std::function<bool(Window)> &match);
// A fingerprint of the display panel's pixels under a 320 x 240 picture, in
// the window `w` of the player.
uint64_t panelPicture(Window w);
// Polls until `pred` holds or the time is up; processes no events of ours.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// A plain top-level window of ours, mapped and filled with one colour.
class TestWindow {
  public:
    TestWindow(int x, int y, int w, int h, uint32_t rgb, bool overrideRedirect = false,
               const char *name = "pinply-test-window");
    ~TestWindow();
    Window id() const { return win_; }
    // Counts the button presses it received (events are read on each call).
    int buttonPresses();

  private:
    Window win_ = 0;
    int presses_ = 0;
};

// Makes the window the active one, asking the window manager again until it
// is (a window that has just been mapped may not be managed yet). Where a
// click is harmless, `clickAt` (root coordinates) is clicked as a user would
// when asking is not enough.
bool activate(Window w, int timeoutMs = 5000, const QPoint *clickAt = nullptr);

// Runs xdotool with these arguments and waits for it.
void xdo(const QStringList &args);
void sleepMs(int ms);
// A right-button drag as a hand makes it: press at `from` (root
// coordinates), then `steps` moves of `step` each, 40 ms apart, and release.
void rightDrag(QPoint from, QPoint step, int steps);

// The generated test media (ok/ and bad/), made by tools/gen_media.sh; when
// the build's fixture has not made them, they are made here.
std::filesystem::path testMedia();

} // namespace xtest
