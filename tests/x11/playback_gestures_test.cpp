// The real program on an X display with a window manager, playing real
// files: a list plays through in order (and wraps in repeat mode), a video
// sizes the window, a broken file brings up the two error boxes, and the
// mouse gestures move, stop, play and hand the foreground back.
//
// What the player does is watched from outside: the window's size tells
// which kind of file is open (sound 181 x 201, a 160 x 120 video 181 x 321,
// a 320 x 240 video 321 x 441), the pixels of the display panel tell whether
// a video is moving, and the background colour shows through the outline
// where the character's backdrop is keyed out.

// gtest before the X11 headers: Xlib's macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "tests/support/xsession.h"

#include <QPoint>
#include <QProcess>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

using namespace xtest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kCyan = 0x00FFFF; // 0xRRGGBB as read from the screen
constexpr uint32_t kYellow = 0xFFFF00;
constexpr int kLeft = 100, kTop = 80; // where the tests put the window

// The files of these tests, under the names the lists use.
class Media {
  public:
    Media() {
        char tmpl[] = "/tmp/pinply-pg-XXXXXX";
        dir_ = mkdtemp(tmpl);
        const fs::path src = testMedia();
        fs::copy_file(src / "ok/tone.wav", dir_ / "a.wav"); // 1.5 s of sound
        fs::copy_file(src / "ok/clip.mpg", dir_ / "b.mpg"); // 1.5 s, 160 x 120
        fs::copy_file(src / "bad/noise.wav", dir_ / "broken.wav");
        // 320 x 240 videos whose every frame differs: a short one, and one
        // long enough to click at while it plays.
        makeVideo("c.avi", "1.5");
        makeVideo("dance.avi", "20");
    }
    ~Media() { fs::remove_all(dir_); }
    QString operator()(const char *name) const {
        return QString::fromStdString((dir_ / name).string());
    }

  private:
    void makeVideo(const char *name, const char *seconds) {
        QProcess::execute(qEnvironmentVariable("PINPLY_SOURCE_DIR") + "/tools/make_demo_video.sh",
                          {(*this)(name), seconds});
    }
    fs::path dir_;
};

const Media &media() {
    static const Media m;
    return m;
}

struct Size {
    int width, height;
    friend bool operator==(const Size &, const Size &) = default;
};
std::ostream &operator<<(std::ostream &os, const Size &s) {
    return os << s.width << "x" << s.height;
}

Size sizeOf(Window w) {
    const Geometry g = geometry(w);
    return {g.width, g.height};
}

constexpr Size kSound{181, 201}, kSmallVideo{181, 321}, kVideo{321, 441};

// Watches the window's size for `ms` milliseconds, or until `enough` sizes
// have been seen; returns the sizes in the order seen. A size counts once it
// has held for 300 ms: a video's size is set in two steps, width first.
std::vector<Size> watchSizes(Window w, int ms, size_t enough = SIZE_MAX) {
    std::vector<Size> seen;
    Size current{0, 0};
    auto since = std::chrono::steady_clock::now();
    waitUntil(
        [&] {
            const Size s = sizeOf(w);
            const auto now = std::chrono::steady_clock::now();
            if (!(s == current)) {
                current = s;
                since = now;
            } else if (s.width > 0 && now - since >= std::chrono::milliseconds(300) &&
                       (seen.empty() || !(seen.back() == s))) {
                seen.push_back(s);
            }
            return seen.size() >= enough;
        },
        ms);
    return seen;
}

// A viewable window with this title other than `except`.
Window findTitled(const std::string &title, Window except) {
    return findViewable([&](Window c) { return c != except && windowName(c) == title; });
}

Window waitForTitled(const std::string &title, Window except, int timeoutMs) {
    Window found = 0;
    waitUntil([&] { return (found = findTitled(title, except)) != 0; }, timeoutMs);
    return found;
}

// Answers a message box with Return (its OK button), as a user would.
bool pressReturnOn(Window box) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        xdo({"windowactivate", QString::number(box)});
        sleepMs(150);
        xdo({"key", "Return"});
        if (waitUntil([&] { return !viewable(box); }, 1500)) return true;
    }
    return false;
}

// A point of the character's area (above the control strip) where the
// window's background shows: cyan, with cyan all around it, inside the
// outline (the window's shape as the X server clips it). Window coordinates;
// (-1, -1) when there is none.
QPoint backgroundPoint(Window w) {
    int count = 0, ordering = 0;
    XRectangle *rects = XShapeGetRectangles(display(), w, ShapeBounding, &count, &ordering);
    const std::vector<XRectangle> shape(rects, rects + (rects ? count : 0));
    if (rects) XFree(rects);
    auto inside = [&](int x, int y) {
        return std::any_of(shape.begin(), shape.end(), [&](const XRectangle &r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        });
    };
    const Geometry g = geometry(w);
    XImage *img =
        XGetImage(display(), DefaultRootWindow(display()), g.x, g.y, 181, 140, AllPlanes, ZPixmap);
    if (!img) return {-1, -1};
    auto at = [&](int x, int y) { return static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF; };
    QPoint found(-1, -1);
    for (int y = 20; y < 136 && found.x() < 0; y += 2) {
        for (int x = 4; x < 176 && found.x() < 0; x += 2) {
            bool allCyan = true;
            for (int dy = -3; dy <= 3 && allCyan; ++dy)
                for (int dx = -3; dx <= 3 && allCyan; ++dx)
                    allCyan = at(x + dx, y + dy) == kCyan && inside(x + dx, y + dy);
            if (allCyan) found = QPoint(x, y);
        }
    }
    XDestroyImage(img);
    return found;
}

// Whether the picture in the panel changes within the time given.
bool pictureMoves(Window w, int timeoutMs) {
    const uint64_t first = panelPicture(w);
    return waitUntil([&] { return panelPicture(w) != first; }, timeoutMs);
}

// Whether it stays the same over this time (sampled every 100 ms).
bool pictureStill(Window w, int ms) {
    const uint64_t first = panelPicture(w);
    for (int t = 0; t < ms; t += 100) {
        sleepMs(100);
        if (panelPicture(w) != first) return false;
    }
    return true;
}

std::string settings(bool repeat) {
    return "[mainform]\ntop=" + std::to_string(kTop) + "\nleft=" + std::to_string(kLeft) +
           "\n[option]\nkurikaesi=" + (repeat ? "1" : "0") + "\n";
}

struct Started {
    Sandbox box;
    std::unique_ptr<Player> player;
    Window window = 0;
};

void start(Started &s, bool repeat, const QStringList &args) {
    s.box.writeIni(settings(repeat));
    s.player = std::make_unique<Player>(s.box, args);
    s.window = s.player->waitForWindow();
}

} // namespace

// The list plays through in order; at its end it stops (repeat off) or
// begins again with the first entry (repeat on). The window's size names the
// file that is open, so the sizes seen are the order of play.
TEST(PlaybackX11, ListPlaysThroughInOrder) {
    const Media &m = media();
    const struct {
        bool repeat;
        QStringList files;
        std::vector<Size> expected;
        int watchMs;
    } cases[] = {
        // a.wav, b.mpg (160 x 120), c.avi (320 x 240); then nothing more.
        {false, {m("a.wav"), m("b.mpg"), m("c.avi")}, {kSound, kSmallVideo, kVideo}, 9000},
        // a.wav, b.mpg, then a.wav and b.mpg again.
        {true, {m("a.wav"), m("b.mpg")}, {kSound, kSmallVideo, kSound, kSmallVideo}, 15000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.repeat ? "repeat on" : "repeat off");
        Started s;
        start(s, c.repeat, c.files);
        ASSERT_NE(s.window, 0u);
        std::vector<Size> seen = watchSizes(s.window, c.watchMs, c.expected.size());
        if (!c.repeat) {
            // The last entry (1.5 s) ends within this time; nothing else is
            // opened after it.
            const std::vector<Size> later = watchSizes(s.window, 3000);
            for (const Size &size : later)
                if (!(size == seen.back())) seen.push_back(size);
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(s.player->process().state(), QProcess::Running);
        EXPECT_EQ(geometry(s.window).x, kLeft); // resizing keeps the top-left corner
        EXPECT_EQ(geometry(s.window).y, kTop);
    }
}

// A file in the middle of the list that cannot be opened: when the first
// ends, the open-error box comes, then the not-open error box; the program
// goes on, and the entry after the broken one is not played by itself.
TEST(PlaybackX11, BrokenFileShowsBothErrorBoxesAndTheProgramGoesOn) {
    const Media &m = media();
    Started s;
    start(s, false, {m("a.wav"), m("broken.wav"), m("b.mpg")});
    ASSERT_NE(s.window, 0u);

    const Window openError =
        waitForTitled("Hakobune2 ♪メディアファイルのオープンエラー", s.window, 10000);
    ASSERT_NE(openError, 0u) << "no open-error box";
    ASSERT_TRUE(pressReturnOn(openError));

    const Window notOpen = waitForTitled("ぴのりちゃんPlayer", s.window, 5000);
    ASSERT_NE(notOpen, 0u) << "no not-open error box after the open-error box";
    ASSERT_TRUE(pressReturnOn(notOpen));

    // b.mpg (181 x 321) does not open by itself; the program keeps running.
    EXPECT_EQ(watchSizes(s.window, 2500), std::vector<Size>{kSound});
    EXPECT_EQ(s.player->process().state(), QProcess::Running);
    EXPECT_TRUE(viewable(s.window));
    EXPECT_EQ(findTitled("ぴのりちゃんPlayer", s.window), 0u);
}

// A right drag moves the window with the pointer: by the drag's distance.
TEST(GesturesX11, RightDragMovesTheWindowByTheDragDistance) {
    Started s;
    start(s, false, {});
    ASSERT_NE(s.window, 0u);
    const int x0 = kLeft + 80, y0 = kTop + 60; // on the character's face
    rightDrag({x0, y0}, {10, 7}, 6);
    EXPECT_TRUE(waitUntil(
        [&] {
            const Geometry g = geometry(s.window);
            return g.x == kLeft + 60 && g.y == kTop + 42;
        },
        3000))
        << geometry(s.window).x << "," << geometry(s.window).y;
    // The release was away from the press: no popup menu, and the window stays.
    sleepMs(200);
    EXPECT_EQ(geometry(s.window).x, kLeft + 60);
    EXPECT_EQ(geometry(s.window).y, kTop + 42);
}

// With a video playing: a short left click stops it and hands the foreground
// back to the window that was active before; a long press turns the
// background yellow while held and starts playback on release, after which
// the background is cyan again.
TEST(GesturesX11, ShortClickStopsLongPressPlaysAndTheForegroundGoesBack) {
    const Media &m = media();
    Started s;
    start(s, false, {m("dance.avi")});
    ASSERT_NE(s.window, 0u);
    ASSERT_TRUE(waitUntil([&] { return sizeOf(s.window) == kVideo; }, 5000)) << sizeOf(s.window);
    ASSERT_TRUE(pictureMoves(s.window, 3000)) << "the video is not playing";
    const QPoint bg = backgroundPoint(s.window); // looked for at idle, in cyan

    // The user works in another window for a moment, then comes back to the
    // player.
    TestWindow other(700, 500, 200, 150, 0x336699, false, "the other window");
    const QPoint otherCentre(800, 575);
    ASSERT_TRUE(activate(other.id(), 5000, &otherCentre))
        << "active: " << activeWindow() << ", other: " << other.id() << ", player: " << s.window;
    sleepMs(300); // the player's foreground watch looks every 100 ms
    ASSERT_TRUE(activate(s.window)) << "the player did not become the active window";

    // Short click on the character's face: playback stops, and the other
    // window is the active one again.
    const int fx = kLeft + 80, fy = kTop + 60;
    xdo({"mousemove", QString::number(fx), QString::number(fy)});
    sleepMs(100);
    xdo({"click", "1"});
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == other.id(); }, 3000))
        << "active: " << activeWindow();
    sleepMs(200);
    EXPECT_TRUE(pictureStill(s.window, 800)) << "the video goes on after a short click";

    // Long press: yellow while held; playback on release; cyan again.
    EXPECT_GE(bg.x(), 0) << "no background shows inside the outline, so a long press "
                            "cannot be seen";
    const int px = kLeft + bg.x(), py = kTop + bg.y();
    xdo({"mousedown", "1"});
    if (bg.x() >= 0) {
        EXPECT_TRUE(waitUntil([&] { return pixelAt(px, py) == kYellow; }, 3000))
            << "0x" << std::hex << pixelAt(px, py);
    } else {
        sleepMs(800); // past the fourth tick of the press timer
    }
    xdo({"mouseup", "1"});
    if (bg.x() >= 0) {
        EXPECT_TRUE(waitUntil([&] { return pixelAt(px, py) == kCyan; }, 3000))
            << "0x" << std::hex << pixelAt(px, py);
    }
    EXPECT_TRUE(pictureMoves(s.window, 3000)) << "the video did not start again";
    EXPECT_EQ(s.player->process().state(), QProcess::Running);
}
