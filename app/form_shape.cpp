// The character's outline: the window's shape and its thin black frame.
#include "app/mein.h"
#include "window/outline.h"

#include <QPainter>

void TForm1::makeRgn() {
    rgnPoints = kWindowOutline;
    // The outline never changes: its region is built once and shared.
    windowRegion = window::outlineRegion();
}

void TForm1::futiRgn(QPainter &canvas) {
    // The outline's frame is kept; any other region gets its own.
    const QRegion frame = windowRegion == window::outlineRegion()
                              ? window::outlineFrame()
                              : window::innerFrame(windowRegion);
    for (const QRect &rect : frame)
        canvas.fillRect(rect, Qt::black);
}

void TForm1::FormPaint(QPainter &canvas) {
    makeRgn();
    futiRgn(canvas);
    windowRegion = QRegion(); // this repaint's region is done with
}
