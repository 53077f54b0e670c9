// The mouse gestures' state machine, driven with simulated timer ticks.
#include "form_fixture.h"

#include <QTest>

namespace {

class Gestures : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        start();
        loadList({"/m/a.mp3"}, 0);
    }
    void ticks1(int n) {
        for (int i = 0; i < n; ++i)
            form->Timer1Timer();
    }
};

TEST_F(Gestures, ShortClickStopsAndRestoresCyan) {
    form->WMLButtonDown();
    EXPECT_TRUE(form->leftHeld);
    EXPECT_EQ(form->Timer1->Interval(), 100);
    ticks1(3); // released before the fourth tick
    EXPECT_EQ(form->Color(), TForm1::kCyan);
    form->WMLButtonUp();
    EXPECT_EQ(sim->log.back(), "stop");
    EXPECT_FALSE(form->leftHeld);
    EXPECT_FALSE(form->longPress);
    EXPECT_EQ(form->Timer1->Interval(), 0);
    EXPECT_EQ(form->Timer2->Interval(), 100);
    EXPECT_EQ(form->flashTicks, 0);
}

TEST_F(Gestures, LongPressTurnsYellowThenPlaysAndTurnsCyanTwoTicksLater) {
    form->MediaPlayer1->Stop();
    form->WMLButtonDown();
    ticks1(3);
    EXPECT_EQ(form->Color(), TForm1::kCyan);
    ticks1(1);
    EXPECT_EQ(form->Color(), TForm1::kYellow);
    EXPECT_TRUE(form->longPress);
    EXPECT_FALSE(form->leftHeld);
    EXPECT_EQ(form->Timer1->Interval(), 0);
    form->WMLButtonUp();
    EXPECT_EQ(sim->log.back(), "play");
    form->Timer2Timer();
    EXPECT_EQ(form->Color(), TForm1::kYellow);
    form->Timer2Timer();
    EXPECT_EQ(form->Color(), TForm1::kCyan);
    EXPECT_EQ(form->Timer2->Interval(), 0);
    EXPECT_TRUE(form->longPress); // kept until the next press
    form->WMLButtonDown();
    EXPECT_FALSE(form->longPress);
}

TEST_F(Gestures, ReleaseOutsideThenSecondPressIgnoredWhileHeld) {
    const int plays = sim->plays;
    form->WMLButtonDown();
    ticks1(2);
    form->WMLButtonDown(); // no release came back: ignored
    EXPECT_EQ(form->holdTicks, 2);
    ticks1(2);
    EXPECT_EQ(form->Color(), TForm1::kYellow);
    EXPECT_TRUE(form->longPress);
    EXPECT_EQ(sim->plays, plays); // nothing played
}

TEST_F(Gestures, NothingLoadedShowsTheNotOpenErrorAndKeepsYellow) {
    form.reset();
    start();
    boxes.clear();
    form->WMLButtonDown();
    ticks1(4);
    // The release's error leaves the handler: Timer2 is not restarted.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(90, 60), QPointF(90, 60),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &release);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "MCI デバイスがありません.");
    EXPECT_EQ(form->Color(), TForm1::kYellow);
    EXPECT_EQ(form->Timer2->Interval(), 0);
}

TEST_F(Gestures, RightDragNeedsTheRightButtonAlone) {
    form->move(100, 100);
    QCursor::setPos(150, 130);
    form->WMRButtonDown();
    EXPECT_TRUE(form->rightDragging);
    EXPECT_EQ(form->dragOffsetX, 50);
    EXPECT_EQ(form->dragOffsetY, 30);
    QCursor::setPos(170, 160);
    form->WMMouseMove(false); // Shift, Ctrl or the left button held too
    EXPECT_EQ(form->pos(), QPoint(100, 100));
    form->WMMouseMove(true);
    EXPECT_EQ(form->pos(), QPoint(120, 130));
}

TEST_F(Gestures, MouseEventsMapToTheGestureRule) {
    // Through the window's own mouse events: Shift or Ctrl, or a second
    // button, keep the window where it is.
    form->move(100, 100);
    QCursor::setPos(150, 130);
    form->WMRButtonDown();
    QCursor::setPos(160, 150);
    const struct {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers mods;
        bool moves;
    } cases[] = {
        {Qt::RightButton, Qt::ShiftModifier, false},
        {Qt::RightButton, Qt::ControlModifier, false},
        {Qt::RightButton | Qt::LeftButton, Qt::NoModifier, false},
        {Qt::RightButton, Qt::AltModifier, true},
        {Qt::RightButton, Qt::NoModifier, true},
    };
    for (const auto &c : cases) {
        form->move(100, 100);
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), QPointF(160, 150), Qt::NoButton,
                         c.buttons, c.mods);
        QApplication::sendEvent(form.get(), &move);
        EXPECT_EQ(form->pos() != QPoint(100, 100), c.moves);
    }
}

TEST_F(Gestures, RightReleaseWhereItStartedOpensTheMenu) {
    bool menuShown = false;
    QMetaObject::Connection c = QObject::connect(form->PopupMenu1, &QMenu::aboutToShow, [&] {
        menuShown = true;
        QMetaObject::invokeMethod(form->PopupMenu1, &QMenu::close, Qt::QueuedConnection);
    });
    form->move(100, 100);
    QCursor::setPos(150, 130);
    form->WMRButtonDown();
    QCursor::setPos(190, 170);
    form->WMMouseMove(true);
    QCursor::setPos(150, 130); // back to the starting pixel
    form->WMMouseMove(true);
    form->WMRButtonUp();
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(form->pos(), QPoint(100, 100));
    EXPECT_FALSE(form->rightDragging);
    EXPECT_EQ(form->dragOffsetX, 0);
    EXPECT_EQ(form->rightDownX, 150); // kept after the release

    menuShown = false;
    form->WMRButtonDown();
    QCursor::setPos(151, 130);
    form->WMMouseMove(true);
    form->WMRButtonUp();
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(form->pos(), QPoint(101, 100));
    QObject::disconnect(c);
}

TEST_F(Gestures, TheForegroundWatchKeepsTheLastWindowWhenNoneIsActive) {
    // Offscreen there is no active window at all, as on X between two
    // active windows: the window to hand back to stays what it was.
    form->lastForeground = 0x4200001;
    form->Timer3Timer();
    EXPECT_EQ(form->lastForeground, 0x4200001u);
}

} // namespace
