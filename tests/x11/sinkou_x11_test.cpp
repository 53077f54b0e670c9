// The progress window on a real X display with a window manager: its window
// class, caption, title bar and size, the cancel area measured against the real frame
// with a real held press, the pointer moved off the button, and drawing in a
// loop that runs no events.
// gtest and Qt before the X11 headers: Xlib's macros (None, Bool) clash.
#include <gtest/gtest.h>

#include "intake/sinkou.h"

#include <QApplication>
#include <QTest>

#include "tests/support/xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

using namespace xtest;

namespace {

struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

bool frameExtents(Window w, Extents &e) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    bool ok = false;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 4) {
        const auto *v = reinterpret_cast<const long *>(data);
        e = {v[0], v[1], v[2], v[3]};
        ok = true;
    }
    if (data) XFree(data);
    return ok;
}

QPoint pointerNow() {
    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(display(), DefaultRootWindow(display()), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

void pointerTo(QPoint p) {
    xdo({"mousemove", QString::number(p.x()), QString::number(p.y())});
    waitUntil([&] { return pointerNow() == p; }, 2000);
}

// Starts the window and waits until the window manager has taken it (and
// said how wide a frame it gave: none, the window draws its own).
Window startFramed(bool cancel, const char *caption, Extents &e) {
    if (!TDlgSinkou::startSinkou(cancel, caption, 0, 999999, 2)) return 0;
    TDlgSinkou *d = TDlgSinkou::current();
    if (!QTest::qWaitForWindowExposed(d)) return 0;
    const auto w = static_cast<Window>(d->winId());
    const bool framed = waitUntil([&] {
        QApplication::processEvents();
        return frameExtents(w, e);
    });
    return framed ? w : 0;
}

class SinkouX11 : public ::testing::Test {
  protected:
    void SetUp() override { TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(0)); }
    void TearDown() override {
        TDlgSinkou::endSinkou();
        TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(-1));
        xdo({"mouseup", "1"});
    }
};

TEST_F(SinkouX11, ClassCaptionAndSize) {
    Extents e;
    const Window w = startFramed(true, "ファイル検索中", e);
    ASSERT_NE(w, 0u);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display(), w, &hint));
    EXPECT_STREQ(hint.res_class, "TDlgSinkou");
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(windowName(w), "ファイル検索中");
    const Geometry g = geometry(w);
    EXPECT_EQ(g.width, 312);
    EXPECT_EQ(g.height, TDlgSinkou::kCaptionHeight + 135);
}

TEST_F(SinkouX11, HeldPressInTheFramedAreaCancels) {
    // x counts from the frame's outer left edge; y from the client's top
    // (the outer top plus the caption: the frame's border and the window's
    // caption bar).
    const struct {
        int x, dy; // dy from the client's bottom
        bool cancels;
    } cases[] = {{96, -29, true}, {95, -20, false}, {214, -6, true}, {150, -5, false}};
    for (const auto &c : cases) {
        Extents e;
        const Window w = startFramed(true, "press", e);
        ASSERT_NE(w, 0u);
        const Geometry g = geometry(w);
        pointerTo({g.x + g.width + 40, g.y + g.height + 40}); // away from the button
        ASSERT_TRUE(TDlgSinkou::stepSinkou(true, "first"));
        const QPoint at(g.x - static_cast<int>(e.left) + c.x, g.y + g.height + c.dy);
        pointerTo(at);
        xdo({"mousedown", "1"});
        EXPECT_TRUE(TDlgSinkou::stepSinkou(true, "held")); // the step that sees it
        EXPECT_EQ(TDlgSinkou::stepSinkou(true, "next"), !c.cancels) << c.x << "," << c.dy;
        xdo({"mouseup", "1"});
        TDlgSinkou::endSinkou();
        QApplication::processEvents();
    }
}

TEST_F(SinkouX11, FirstStepMovesAPointerRestingOnTheButton) {
    Extents e;
    const Window w = startFramed(true, "rest", e);
    ASSERT_NE(w, 0u);
    const Geometry g = geometry(w);
    const QPoint on(g.x - static_cast<int>(e.left) + 150, g.y + g.height - 15);
    pointerTo(on);
    EXPECT_TRUE(TDlgSinkou::stepSinkou(true, "first"));
    EXPECT_TRUE(waitUntil([&] { return pointerNow() == on + QPoint(120, 25); }, 2000));
    pointerTo(on);
    EXPECT_TRUE(TDlgSinkou::stepSinkou(true, "second"));
    EXPECT_EQ(pointerNow(), on);
}

// The window's property as 32-bit items (atoms, cardinals); empty when unset.
std::vector<unsigned long> longs(Window w, const char *name) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
        data && format == 32) {
        const auto *v = reinterpret_cast<const unsigned long *>(data);
        out.assign(v, v + n);
    }
    if (data) XFree(data);
    return out;
}

// The title bar carries the caption alone: the window manager gives the
// window no title bar of its own (whose buttons openbox would show whatever
// the window asks), and the window's own caption bar, inside its own border,
// shows the caption and nothing beside it.
TEST_F(SinkouX11, TitleBarCarriesOnlyTheCaption) {
    Extents e;
    const Window w = startFramed(true, "検索", e);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(e.top, e.bottom) << "a title bar of the window manager's";
    const std::vector<unsigned long> allowed = longs(w, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_EQ(std::count(allowed.begin(), allowed.end(),
                         XInternAtom(display(), "_NET_WM_ACTION_MOVE", False)),
              1);

    // The caption bar on the screen: inside the window's border, its columns
    // right of the caption all look alike.
    sleepMs(200);
    const Geometry g = geometry(w);
    const int left = g.x - static_cast<int>(e.left), top = g.y - static_cast<int>(e.top);
    const int width = g.width + static_cast<int>(e.left + e.right);
    const int rows = static_cast<int>(e.top) + TDlgSinkou::kCaptionHeight;
    XImage *img =
        XGetImage(display(), DefaultRootWindow(display()), left, top, static_cast<unsigned>(width),
                  static_cast<unsigned>(rows), AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    QImage bar(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            bar.setPixel(x, y, static_cast<QRgb>(XGetPixel(img, x, y)) | 0xFF000000u);
    XDestroyImage(img);
    const auto plain = [&](int from, int to, int firstRow) {
        for (int y = firstRow; y < rows; ++y)
            for (int x = from; x < to; ++x)
                if (bar.pixel(x, y) != bar.pixel(from, y)) return false;
        return true;
    };
    const int inside = static_cast<int>(e.left) + 1, barTop = static_cast<int>(e.top) + 1;
    EXPECT_FALSE(plain(inside, inside + 60, barTop)) << "no caption";
    EXPECT_TRUE(plain(inside + 80, width - inside, barTop)) << "something beside the caption";
    TDlgSinkou *d = TDlgSinkou::current();
    EXPECT_EQ(bar.pixel(width - inside - 2, barTop + 2),
              d->palette().color(QPalette::Active, QPalette::Highlight).rgb() | 0xFF000000u);
    EXPECT_EQ(bar.pixel(width / 2, barTop - 1),
              d->palette().color(QPalette::Shadow).rgb() | 0xFF000000u)
        << "no border above the caption";
}

// The caption bar moves the window as a title bar does: pressed with the left
// button and dragged, the window follows the pointer.
TEST_F(SinkouX11, DraggingTheCaptionBarMovesTheWindow) {
    Extents e;
    const Window w = startFramed(true, "移動", e);
    ASSERT_NE(w, 0u);
    const Geometry before = geometry(w);
    const QPoint from(before.x + 200, before.y + TDlgSinkou::kCaptionHeight / 2);
    pointerTo(from);
    xdo({"mousedown", "1"});
    for (int k = 1; k <= 6; ++k) {
        QApplication::processEvents();
        pointerTo(from + QPoint(7 * k, 5 * k));
        sleepMs(40);
    }
    xdo({"mouseup", "1"});
    EXPECT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        const Geometry g = geometry(w);
        return g.x == before.x + 42 && g.y == before.y + 30;
    })) << geometry(w).x - before.x
        << "," << geometry(w).y - before.y;
}

// The client area's pixels as the screen shows them: the window below its
// caption bar.
QImage grabClient(Window w) {
    Geometry g = geometry(w);
    g.y += TDlgSinkou::kCaptionHeight;
    g.height -= TDlgSinkou::kCaptionHeight;
    XImage *img =
        XGetImage(display(), DefaultRootWindow(display()), g.x, g.y, static_cast<unsigned>(g.width),
                  static_cast<unsigned>(g.height), AllPlanes, ZPixmap);
    QImage out(g.width, g.height, QImage::Format_RGB32);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            out.setPixel(x, y, static_cast<QRgb>(XGetPixel(img, x, y)) | 0xFF000000u);
    XDestroyImage(img);
    return out;
}

bool uniform(const QImage &img, const QRect &r, QRgb colour) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != colour) return false;
    return true;
}

TEST_F(SinkouX11, LoopWithoutEventsStillShowsProgress) {
    TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(-1)); // the screen's pace
    Extents e;
    const Window w = startFramed(true, "loop", e);
    ASSERT_NE(w, 0u);
    TDlgSinkou *d = TDlgSinkou::current();
    const QRgb face = d->palette().color(QPalette::Button).rgb() | 0xFF000000u;
    const int line = d->fontMetrics().height();
    const QRect anim(0, 13, 272, 60);

    // From here on no event runs, as in a copy loop.
    QImage before;
    for (int i = 0; i < 30; ++i) {
        TDlgSinkou::stepSinkou(true, "/a/rather/long/path/to/some/music/file.mp3");
        sleepMs(10);
        if (i == 5) before = grabClient(w);
    }
    const QImage after = grabClient(w);
    EXPECT_FALSE(uniform(after, QRect(0, 0, 200, line), face));     // the line is drawn
    EXPECT_NE(before.copy(anim), after.copy(anim));                 // the animation moves
    EXPECT_EQ(after.pixel(95, after.height() - 30), qRgb(0, 0, 0)); // the button

    // A shorter line leaves nothing of the longer one.
    for (int i = 0; i < 5; ++i) {
        TDlgSinkou::stepSinkou(true, "/b");
        sleepMs(20);
    }
    const QImage shorter = grabClient(w);
    const int shortWidth = d->fontMetrics().horizontalAdvance("/b");
    EXPECT_FALSE(uniform(shorter, QRect(0, 0, shortWidth, line), face));
    EXPECT_TRUE(uniform(shorter, QRect(shortWidth + 2, 0, 200, line), face));
}

TEST_F(SinkouX11, DrawsFromTheFirstStepsOfALoopThatRunsNoEvents) {
    TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(-1));
    ASSERT_TRUE(TDlgSinkou::startSinkou(true, "at once", 0, 999999, 2));
    TDlgSinkou *d = TDlgSinkou::current();
    const auto w = static_cast<Window>(d->winId());
    const QRgb face = d->palette().color(QPalette::Button).rgb() | 0xFF000000u;
    // No event runs at all after the start; the window manager maps it.
    for (int i = 0; i < 40; ++i) {
        TDlgSinkou::stepSinkou(true, "/a/rather/long/path/to/some/music/file.mp3");
        sleepMs(10);
    }
    XWindowAttributes a{};
    XGetWindowAttributes(display(), w, &a);
    ASSERT_EQ(a.map_state, IsViewable);
    const QImage shown = grabClient(w);
    EXPECT_EQ(shown.pixel(shown.width() - 3, 3), face); // painted at all
    EXPECT_FALSE(uniform(shown, QRect(0, 0, 200, d->fontMetrics().height()), face));
    EXPECT_EQ(shown.pixel(95, shown.height() - 30), qRgb(0, 0, 0));
    EXPECT_FALSE(uniform(shown, QRect(8, 81, 294, 17), face)); // the bar
}

} // namespace
