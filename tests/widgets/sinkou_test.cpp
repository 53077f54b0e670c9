// The progress window on the offscreen platform, with a simulated pointer:
// layout, the one-window rule, the counter limit, the polled cancel button,
// the deferred release and what a repaint shows.
#include "intake/search_animation.h"
#include "intake/sinkou.h"
#include "platform/pointer.h"
#include "platform/toplevel.h"

#include <QApplication>
#include <QImage>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Records every pointer query and every move, so a test can tell whether a step read the pointer
// or pushed it aside; the state it reports is whatever the test last put in `now`.
struct FakePointer : plat::PointerDevice {
    plat::PointerState now;
    int queries = 0;
    std::vector<QPoint> moves;
    // Counting queries lets StepsBetweenFramesOnlyCount show that a step which does not draw never
    // reads the pointer.
    plat::PointerState state() override {
        ++queries;
        return now;
    }
    // The move is applied to `now` as well, so the next state() sees the pointer where a real move
    // would leave it.
    void moveBy(int dx, int dy) override {
        moves.emplace_back(dx, dy);
        now.x += dx;
        now.y += dy;
    }
};

class Sinkou : public ::testing::Test {
  protected:
    // The device is set before any window exists, and an interval of zero makes every step draw
    // and poll the pointer, so each step in the pointer tests is seen.
    void SetUp() override {
        plat::setPointerDevice(&pointer);
        TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(0)); // every step draws
    }
    void TearDown() override {
        // A window left open by a failing case is ended first, since otherwise the one-window rule
        // would refuse the next test's start; -1 then restores drawing at the screen's pace.
        TDlgSinkou::endSinkou();
        TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(-1));
        plat::setPointerDevice(nullptr);
    }
    // A screen point at (x, y) of the window's client area (offscreen: no frame).
    void pointAt(int x, int y, bool down) {
        // The fake reports screen coordinates, so the client point is offset by the window's
        // origin: with the origin at (40, 40), pointAt(100, 30, …) gives (140, 70). A current
        // window is required.
        const QPoint origin = TDlgSinkou::current()->mapToGlobal(QPoint(0, 0));
        pointer.now = {origin.x() + x, origin.y() + y, down};
    }
    static int countWindows() {
        // Only top levels of the dialog's type are counted, so a refused second start that still
        // made a window would show up as 2.
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += dynamic_cast<TDlgSinkou *>(w) != nullptr;
        return n;
    }
    FakePointer pointer;
};

// Cancel adds 30 to the height (135 against 105, 75 against 45); the animation adds 60 and moves
// the bar from 21 to 81; 0x82 behaves as 2.
TEST_F(Sinkou, LayoutFollowsKindAndCancel) {
    const struct {
        uint8_t kind;
        bool cancel;
        int height, barTop;
        bool animation;
    } cases[] = {
        {2, true, 135, 81, true},  {0, true, 75, 21, false},    {2, false, 105, 81, true},
        {0, false, 45, 21, false}, {0x82, true, 135, 81, true}, // the low seven bits count
        {9, true, 75, 21, false},  {8, true, 135, 81, true},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(TDlgSinkou::startSinkou(c.cancel, "ファイル検索中", 5, 50, c.kind));
        TDlgSinkou *d = TDlgSinkou::current();
        ASSERT_NE(d, nullptr);
        // Client coordinates, below the window's own caption bar.
        const int top = TDlgSinkou::kCaptionHeight;
        EXPECT_EQ(d->clientRect(), QRect(0, top, 312, c.height)) << int(c.kind);
        EXPECT_EQ(d->size(), QSize(312, top + c.height)) << int(c.kind);
        EXPECT_EQ(d->pbSinkou->geometry(), QRect(8, top + c.barTop, 294, 17)) << int(c.kind);
        EXPECT_EQ(d->pbSinkou->minimum(), 5);
        EXPECT_EQ(d->pbSinkou->maximum(), 50);
        EXPECT_EQ(d->pbSinkou->value(), 5);
        EXPECT_EQ(d->animating(), c.animation) << int(c.kind);
        EXPECT_EQ(d->anmSinkou->isVisible(), c.animation);
        if (c.animation) {
            EXPECT_EQ(d->anmSinkou->geometry(), QRect(0, top + 13, 272, 60));
        }
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("ファイル検索中"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->cancelBitmap.size(), QSize(120, 25));
        // Each case ends its window, or the next start would be refused.
        TDlgSinkou::endSinkou();
        EXPECT_EQ(TDlgSinkou::current(), nullptr);
        EXPECT_EQ(plat::windowOfClass("TDlgSinkou"), nullptr);
    }
}

TEST_F(Sinkou, OneWindowAtATimeAndNoneAfterTheEnd) {
    EXPECT_FALSE(TDlgSinkou::stepSinkou(true, "x")); // none yet
    ASSERT_TRUE(TDlgSinkou::startSinkou(true, "first", 0, 999999, 2));
    // The refused start leaves the first window as it was: same title, cancel still shown.
    EXPECT_FALSE(TDlgSinkou::startSinkou(false, "second", 0, 10, 0));
    EXPECT_EQ(countWindows(), 1);
    EXPECT_EQ(TDlgSinkou::current()->windowTitle(), "first");
    EXPECT_TRUE(TDlgSinkou::current()->cancelShown());
    TDlgSinkou::endSinkou();
    TDlgSinkou::endSinkou(); // nothing left: nothing happens
    EXPECT_EQ(countWindows(), 0);
    EXPECT_FALSE(TDlgSinkou::stepSinkou(true, "x"));
}

TEST_F(Sinkou, CounterLimitThenDeferredRelease) {
    // Drawing at the screen's pace, as in use: a million steps stay cheap.
    TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(-1));
    ASSERT_TRUE(TDlgSinkou::startSinkou(true, "count", 0, 999999, 2));
    bool allTrue = true;
    // `&=` keeps any single false; 999999 steps from 0 reach the maximum exactly.
    for (int i = 0; i < 999999; ++i)
        allTrue &= TDlgSinkou::stepSinkou(true, "/some/path");
    EXPECT_TRUE(allTrue);
    EXPECT_EQ(TDlgSinkou::current()->position(), 999999);
    // One step past the maximum answers false and stops the animation, but the window is only
    // released once events are processed.
    EXPECT_FALSE(TDlgSinkou::stepSinkou(true, "/one/more"));
    // Still there until events run (a loop that runs none ends it itself).
    ASSERT_NE(TDlgSinkou::current(), nullptr);
    EXPECT_FALSE(TDlgSinkou::current()->animating());
    EXPECT_FALSE(TDlgSinkou::stepSinkou(false, "again"));
    QApplication::processEvents();
    EXPECT_EQ(TDlgSinkou::current(), nullptr);
    EXPECT_FALSE(TDlgSinkou::stepSinkou(true, "gone"));
    // Nothing is left by now, so this end does nothing, as the second end in OneWindowAtATime
    // shows.
    TDlgSinkou::endSinkou();
}

TEST_F(Sinkou, CancelAreaIsStrictOnEveryEdge) {
    ASSERT_TRUE(TDlgSinkou::startSinkou(true, "edges", 0, 10, 0));
    TDlgSinkou *d = TDlgSinkou::current();
    const int h = d->height();
    const QPoint o = d->mapToGlobal(QPoint(0, 0));
    const struct {
        int x, y;
        bool inside;
    } cases[] = {
        {96, h - 29, true},   {214, h - 6, true},   {95, h - 20, false},
        {215, h - 20, false}, {150, h - 30, false}, {150, h - 5, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d->inCancelArea(o.x() + c.x, o.y() + c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(Sinkou, PressSeenOnOneStepStopsTheNext) {
    ASSERT_TRUE(TDlgSinkou::startSinkou(true, "press", 0, 999999, 2));
    const int h = TDlgSinkou::current()->height();
    // Resting on the button at the start: the first step moves it off, once.
    pointAt(100, h - 20, false);
    EXPECT_TRUE(TDlgSinkou::stepSinkou(true, "1"));
    EXPECT_EQ(pointer.moves, std::vector<QPoint>{QPoint(120, 25)});
    pointAt(100, h - 20, false);
    EXPECT_TRUE(TDlgSinkou::stepSinkou(true, "2"));
    EXPECT_EQ(pointer.moves.size(), 1u);
    // Pressed on a step that does not advance: that step still says go on.
    pointAt(100, h - 20, true);
    EXPECT_TRUE(TDlgSinkou::stepSinkou(false, "3"));
    EXPECT_EQ(TDlgSinkou::current()->position(), 2);
    pointAt(0, 0, false);
    EXPECT_FALSE(TDlgSinkou::stepSinkou(true, "4"));
    EXPECT_FALSE(TDlgSinkou::current()->animating());
}

TEST_F(Sinkou, WithoutCancelAPressNeverStops) {
    // Without a cancel button, presses where the button would be neither stop the steps nor move
    // the pointer.
    ASSERT_TRUE(TDlgSinkou::startSinkou(false, "no cancel", 0, 10, 0));
    const int h = TDlgSinkou::current()->height();
    for (int i = 0; i < 5; ++i) {
        pointAt(100, h - 20, true);
        EXPECT_TRUE(TDlgSinkou::stepSinkou(true, "x"));
    }
    EXPECT_TRUE(pointer.moves.empty());
}

TEST_F(Sinkou, StepsBetweenFramesOnlyCount) {
    // With an interval of an hour, only the first step draws: the next 50 steps update position (1
    // + 50 = 51) and text, but neither the bar nor the pointer.
    TDlgSinkou::setFrameInterval(std::chrono::hours(1));
    ASSERT_TRUE(TDlgSinkou::startSinkou(true, "frames", 0, 100, 2));
    EXPECT_TRUE(TDlgSinkou::stepSinkou(true, "first")); // the first step always draws
    const int asked = pointer.queries;
    EXPECT_EQ(TDlgSinkou::current()->pbSinkou->value(), 1);
    for (int i = 0; i < 50; ++i)
        TDlgSinkou::stepSinkou(true, "later");
    EXPECT_EQ(pointer.queries, asked); // no question to the display server
    EXPECT_EQ(TDlgSinkou::current()->pbSinkou->value(), 1);
    EXPECT_EQ(TDlgSinkou::current()->position(), 51);
    EXPECT_EQ(TDlgSinkou::current()->text(), "later");
}

// Whether any pixel in the rectangle differs from the colour.
bool anyPixelNot(const QImage &img, const QRect &r, QRgb colour) {
    // QRect's right() and bottom() are inclusive, so the loops cover the whole rectangle.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != colour) return true;
    return false;
}

TEST_F(Sinkou, RepaintShowsTheWholeLatestLineAndTheButton) {
    ASSERT_TRUE(TDlgSinkou::startSinkou(true, "paint", 0, 100, 0));
    TDlgSinkou *d = TDlgSinkou::current();
    const QRgb face = d->palette().color(QPalette::Button).rgb();
    TDlgSinkou::stepSinkou(true, "/a/rather/long/path/to/some/file.mp3");
    TDlgSinkou::stepSinkou(true, "/b");
    const QImage img = d->grab().toImage();
    const int lineHeight = d->fontMetrics().height();
    const int shortWidth = d->fontMetrics().horizontalAdvance("/b");
    const int top = TDlgSinkou::kCaptionHeight;
    EXPECT_TRUE(anyPixelNot(img, QRect(0, top, shortWidth, lineHeight), face));
    // The longer first line must be wiped: two pixels past "/b", the next 200 pixels are plain
    // button face.
    EXPECT_FALSE(anyPixelNot(img, QRect(shortWidth + 2, top, 200, lineHeight), face));
    const int h = d->height();
    // (95, h - 30) is just outside the cancel area, on the button's outline.
    EXPECT_EQ(img.pixel(95, h - 30), qRgb(0, 0, 0));                         // the button's outline
    EXPECT_TRUE(anyPixelNot(img, QRect(95 + 30, h - 30 + 6, 60, 12), face)); // its text
}

} // namespace
