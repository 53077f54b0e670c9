// The character is handled with the mouse: a right drag moves it, a right
// click opens the menu, a short left click stops and a long left press plays.
#include "app/mein.h"
#include "platform/desktop.h"
#include "platform/guard.h"

#include <QCursor>
#include <QMenu>

void TForm1::WMRButtonDown() {
    takeServerPlace(); // the press found the window where the server has it
    const QPoint p = QCursor::pos();
    rightDownX = p.x();
    rightDownY = p.y();
    dragOffsetX = p.x() - x();
    dragOffsetY = p.y() - y();
    // On a scaled screen the toolkit's places are rounded to its own coarser
    // pixels, and a drag would stray from the pointer by a pixel: there the
    // drag follows the pointer in the server's pixels.
    int px = 0, py = 0, wx = 0, wy = 0, ww = 0, wh = 0;
    serverDragOffset_ = QPoint();
    if (devicePixelRatioF() != 1.0 && plat::pointerPosition(px, py) &&
        plat::screenGeometry(plat::windowId(this), wx, wy, ww, wh))
        serverDragOffset_ = QPoint(px - wx, py - wy);
    rightDragging = true;
    grabMouse();
}

void TForm1::WMMouseMove(bool rightButtonAlone) {
    if (!rightDragging || !rightButtonAlone) return;
    int px = 0, py = 0;
    if (!serverDragOffset_.isNull() && plat::pointerPosition(px, py)) {
        plat::moveWindow(plat::windowId(this), px - serverDragOffset_.x(),
                         py - serverDragOffset_.y());
        return;
    }
    const QPoint p = QCursor::pos();
    SetLeft(p.x() - dragOffsetX);
    SetTop(p.y() - dragOffsetY);
}

void TForm1::WMRButtonUp() {
    if (rightDragging) {
        rightDragging = false;
        releaseMouse();
    }
    const QPoint p = QCursor::pos();
    if (p.x() == rightDownX && p.y() == rightDownY) PopupMenu1->exec(p);
    dragOffsetX = 0;
    dragOffsetY = 0;
}

void TForm1::WMLButtonDown() {
    if (leftHeld) return;
    longPress = false;
    leftHeld = true;
    holdTicks = 0;
    Timer1->SetInterval(100);
}

void TForm1::WMLButtonUp() {
    holdTicks = 0;
    leftHeld = false;
    Timer1->SetInterval(0);
    plat::setForegroundWindow(lastForeground);
    if (longPress)
        playMedium();
    else
        stopMedium();
    Timer2->SetInterval(100);
    flashTicks = 0;
}

void TForm1::Timer1Timer() {
    if (!leftHeld) return;
    ++holdTicks;
    if (holdTicks > 3) {
        holdTicks = 0;
        Timer1->SetInterval(0);
        leftHeld = false;
        SetColor(kYellow);
        longPress = true;
    }
}

void TForm1::Timer2Timer() {
    ++flashTicks;
    if (flashTicks > 1) {
        flashTicks = 0;
        Timer2->SetInterval(0);
        SetColor(kCyan);
    }
}

void TForm1::Timer3Timer() {
    const uintptr_t foreground = plat::foregroundWindow();
    // "No window" is not a place to hand the foreground back to: window
    // managers pass through it between one active window and the next, and a
    // tick that lands there would make the next hand-back do nothing.
    if (foreground != 0 && foreground != mainWindowHandle) lastForeground = foreground;
}

void TForm1::watchForeground() {
    // Timer3 keeps lastForeground at most 100 ms out of date. Where the
    // window manager announces every change of the active window, each
    // announcement does Timer3's work at once and Timer3 rests, so that an
    // idle player is not woken ten times a second; it ticks again where (or
    // while) no window manager names the active window.
    plat::onForegroundChange(plat::guard([this] { followForeground(); }));
    if (plat::foregroundAnnounced()) followForeground();
}

void TForm1::followForeground() {
    Timer3Timer();
    Timer3->SetInterval(plat::foregroundAnnounced() ? 0 : 100);
}
