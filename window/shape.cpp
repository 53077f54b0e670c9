// The character's outline: the window's shape and its thin black frame.
#include "app/mein.h"
#include "window/outline.h"

#include <QPainter>

void TForm1::makeRgn() {
    rgnPoints = kWindowOutline;
    QPolygon polygon;
    for (const QPoint &p : rgnPoints)
        polygon << p;
    windowRegion = QRegion(polygon, Qt::WindingFill);
}

void TForm1::futiRgn(QPainter &canvas) {
    // A frame one pixel wide along the inside of the region's edge: the
    // pixels of the region whose neighbour on some side lies outside it.
    const QRegion &r = windowRegion;
    const QRegion inner = r.intersected(r.translated(1, 0))
                              .intersected(r.translated(-1, 0))
                              .intersected(r.translated(0, 1))
                              .intersected(r.translated(0, -1));
    const QRegion frame = r.subtracted(inner);
    for (const QRect &rect : frame)
        canvas.fillRect(rect, Qt::black);
}

void TForm1::FormPaint(QPainter &canvas) {
    makeRgn();
    futiRgn(canvas);
    windowRegion = QRegion(); // this repaint's region is done with
}
