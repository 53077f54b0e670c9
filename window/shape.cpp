// The character's outline: the window's shape and its thin black frame.
#include "app/mein.h"

#include <QPainter>

namespace {
constexpr std::array<QPoint, 20> kOutline = {{
    {0, 441},   {0, 161},   {10, 157},  {49, 121},  {29, 107},  {25, 61},  {31, 57},
    {44, 30},   {66, 8},    {91, 8},    {103, 15},  {118, 32},  {134, 70}, {138, 102},
    {133, 112}, {180, 154}, {180, 200}, {354, 200}, {354, 441}, {0, 441},
}};
} // namespace

void TForm1::makeRgn() {
    rgnPoints = kOutline;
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
