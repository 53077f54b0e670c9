/*
 * Builds the window's shape from the points of kWindowOutline and then derives its one-pixel edge
 * band. Both regions are built on the first call and kept in function-local statics.
 */
#include "window/outline.h"

#include <QPolygon>

namespace window {

const QRegion &outlineRegion() {
    static const QRegion region = [] {
        QPolygon polygon;
        for (const QPoint &p : kWindowOutline)
            polygon << p;
        return QRegion(polygon, Qt::WindingFill);
    }();
    return region;
}

QRegion innerFrame(const QRegion &r) {
    // The pixels of the region whose neighbour on some side lies outside it.
    const QRegion inner = r.intersected(r.translated(1, 0))
                              .intersected(r.translated(-1, 0))
                              .intersected(r.translated(0, 1))
                              .intersected(r.translated(0, -1));
    // A pixel stays in inner only when all four of its neighbours lie in r, so what remains is a
    // band one pixel wide along every edge.
    return r.subtracted(inner);
}

const QRegion &outlineFrame() {
    static const QRegion frame = innerFrame(outlineRegion());
    return frame;
}

} // namespace window
