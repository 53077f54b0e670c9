#pragma once
// The character window's outline: the character's silhouette above the
// control strip, the full width of the strip, and below it the rectangle that
// frames the display panel. Window pixels, origin at the top-left corner; the
// last point repeats the first.
#include <QPoint>
#include <QPolygonF>
#include <QRegion>
#include <array>

inline constexpr std::array<QPoint, 20> kWindowOutline = {{
    {0, 441},   {0, 161},   {10, 157},  {49, 121},  {29, 107},  {25, 61},  {31, 57},
    {44, 30},   {66, 8},    {91, 8},    {103, 15},  {118, 32},  {134, 70}, {138, 102},
    {133, 112}, {180, 154}, {180, 200}, {354, 200}, {354, 441}, {0, 441},
}};

// The part of the outline over the 180 x 200 character picture, closed along
// the picture's bottom edge.
inline QPolygonF pictureOutline() {
    QPolygonF p;
    p << QPointF(0, 200);
    for (std::size_t i = 1; i <= 16; ++i)
        p << QPointF(kWindowOutline[i]);
    return p;
}

namespace window {

// The outline as a region (winding fill), built once.
const QRegion &outlineRegion();

// A frame one pixel wide along the inside of a region's edge.
QRegion innerFrame(const QRegion &region);

// The frame of the outline, built once.
const QRegion &outlineFrame();

} // namespace window
