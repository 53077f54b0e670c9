// Draws the program's artwork into a folder (normally resources/art):
//   character.jpg         the character picture, 180 x 200, baseline JFIF, 3 components
//   arrow_prev.bmp        the previous-file button strip, 32 x 16, 4 bits per pixel
//   arrow_next.bmp        the next-file button strip, its mirror image
//   menu0.png..menu6.png  the popup menu's icons, 16 x 16 with transparency
//   mainicon.png          the program icon, 32 x 32, 24-bit colour
// and, given the two other folders, the pictures for screens of twice the
// density and the desktop's icons (draw_hidpi.cpp).
//
// Usage: draw_art <art folder> [<glyph folder> <icon folder>]
//        (normally resources/art resources/glyphs resources/icons)
// The character is painted at four times its size and scaled down; the small
// pictures are pixel maps, one character per pixel.
#include "tools/art.h"
#include "window/outline.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace art {

// ---------------------------------------------------------------------------
// Palette of the character.

const QColor kCyan(0, 255, 255);
const QColor kHair(244, 142, 182);
const QColor kHairShade(214, 96, 146);
const QColor kHairDeep(176, 66, 116);
const QColor kHairLight(255, 214, 230);
const QColor kHairLine(112, 36, 74);
const QColor kSkin(255, 232, 214);
const QColor kSkinShade(246, 196, 178);
const QColor kSkinLine(150, 84, 70);
const QColor kDress(70, 110, 214);
const QColor kDressShade(44, 72, 160);
const QColor kDressLine(24, 36, 96);
const QColor kCollar(255, 255, 255);
const QColor kCollarShade(206, 218, 240);
const QColor kRibbon(232, 48, 72);
const QColor kRibbonShade(170, 24, 48);
const QColor kRibbonLine(110, 12, 30);

// Line widths are multiplied by this, so that the small icon keeps its lines.
double g_line = 1.0;

QPen pen(const QColor &c, double w) {
    QPen p(c, w * g_line);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

QPolygonF outline() {
    return pictureOutline();
}

// The backdrop shows as a rim this wide between the window's edge and the
// character's own outline, so the window's background colour (and its thin
// black frame) shows all round her.
constexpr double kRim = 6.0;
// How much of a pixel (of 255) the character must cover to be hers.
constexpr int kEdgeCut = 128;

// The window's shape shrunk by `d` on every side, its outward corners rounded
// with `radius`. Below the picture the window goes on (the display panel), so
// its bottom edge is no edge of the character. The path operations run at 16
// times the size so that the curves they flatten stay smooth.
QPainterPath insideBy(double d, double radius = 0) {
    constexpr double k = 16;
    const QTransform up = QTransform::fromScale(k, k);
    QPolygonF window = outline();
    window.removeFirst();
    window.removeLast();
    window.prepend({0, 260});
    window << QPointF(180, 200) << QPointF(260, 200) << QPointF(260, 260);
    QPainterPath shape;
    shape.addPolygon(up.map(window));
    shape.closeSubpath();
    QPainterPathStroker band;
    band.setJoinStyle(Qt::RoundJoin);
    band.setCapStyle(Qt::RoundCap);
    band.setWidth(2 * (d + radius) * k);
    QPainterPath inner = shape.subtracted(band.createStroke(shape));
    if (radius > 0) {
        band.setWidth(2 * radius * k);
        inner = inner.united(band.createStroke(inner));
    }
    return up.inverted().map(inner);
}

// The part of `area` at least `d` inside the window's edge.
QPainterPath within(const QPainterPath &area, double d, double radius = 0) {
    constexpr double k = 16;
    const QTransform up = QTransform::fromScale(k, k);
    return up.inverted().map(up.map(area).intersected(up.map(insideBy(d, radius))));
}

QPainterPath polygonPath(const QPolygonF &poly) {
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

void fillAndLine(QPainter &p, const QPainterPath &path, const QBrush &fill, const QColor &line,
                 double width) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(line, width));
    p.drawPath(path);
}

QLinearGradient vertical(double y0, double y1, const QColor &a, const QColor &b) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// ---------------------------------------------------------------------------
// The character, in picture pixels (180 x 200).

// Her head is drawn about the chin at (83, 111) and placed, a little smaller,
// with the chin at (kMid, 111), so that it sits inside the rim.
constexpr double kMid = 80.5;
constexpr double kHeadScale = 0.9;

QTransform headTransform() {
    return QTransform::fromTranslate(kMid, 111).scale(kHeadScale, kHeadScale).translate(-83, -111);
}

void drawBackHair(QPainter &p) {
    // The hair fills the head's part of the window's shape, short of the rim,
    // and ends behind the jaw, so the backdrop shows beside the neck.
    constexpr double kPen = 2.2;
    const QPainterPath area = polygonPath(QPolygonF({{0, 0},
                                                     {180, 0},
                                                     {180, 121},
                                                     {122, 121},
                                                     {104, 99},
                                                     {kMid, 104},
                                                     {57, 99},
                                                     {42, 121},
                                                     {0, 121}}));
    const QPainterPath path = within(area, kRim + kPen / 2, 2.5);
    QRadialGradient g(QPointF(kMid, 42), 90);
    g.setColorAt(0, kHair);
    g.setColorAt(0.55, kHair);
    g.setColorAt(1, kHairShade);
    fillAndLine(p, path, g, kHairLine, kPen);

    // Inner shadow where the hair falls behind the face.
    QPainterPath behind;
    behind.moveTo(40, 70);
    behind.cubicTo(38, 100, 60, 122, 83, 122);
    behind.cubicTo(106, 122, 128, 100, 126, 70);
    behind.closeSubpath();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kHairDeep);
    p.setClipPath(path, Qt::IntersectClip);
    p.setTransform(headTransform(), true);
    p.drawPath(behind);
    p.restore();
    // The outline again, over the shadow's edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kHairLine, kPen));
    p.drawPath(path);
}

void drawBody(QPainter &p) {
    // The top of the shoulders runs from the neck out to the rim; the collar
    // shares it.
    constexpr double kPen = 1.7;
    constexpr double kInset = kRim + kPen / 2;
    QPainterPath area;
    area.moveTo(kMid - 9.5, 118);
    area.cubicTo(kMid - 17, 121, kMid - 25, 125, kMid - 37, 134);
    area.lineTo(-40, 200);
    area.lineTo(-40, 240);
    area.lineTo(220, 240);
    area.lineTo(220, 160);
    area.lineTo(kMid + 37, 134);
    area.cubicTo(kMid + 25, 125, kMid + 17, 121, kMid + 9.5, 118);
    area.closeSubpath();
    const QPainterPath body = within(area, kInset);
    QLinearGradient g(0, 0, 180, 0);
    g.setColorAt(0, kDressShade);
    g.setColorAt(0.3, kDress);
    g.setColorAt(0.6, kDress);
    g.setColorAt(1, kDressShade);
    fillAndLine(p, body, g, kDressLine, kPen);
    // Where the arms part from the body.
    p.save();
    p.setClipPath(body, Qt::IntersectClip);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kDressLine, 1.0));
    QPainterPath arms;
    arms.moveTo(kMid - 43, 142);
    arms.cubicTo(kMid - 41, 150, kMid - 41, 158, kMid - 43, 168);
    arms.moveTo(kMid + 43, 142);
    arms.cubicTo(kMid + 41, 150, kMid + 41, 158, kMid + 43, 168);
    p.drawPath(arms);
    p.restore();

    // Neck.
    QPainterPath neck;
    neck.moveTo(kMid - 9, 100);
    neck.lineTo(kMid - 9, 118);
    neck.quadTo(kMid, 123, kMid + 9, 118);
    neck.lineTo(kMid + 9, 100);
    neck.closeSubpath();
    fillAndLine(p, neck, kSkin, kSkinLine, 1.1);
    p.setPen(Qt::NoPen);
    p.setBrush(kSkinShade);
    QPainterPath chinShadow;
    chinShadow.moveTo(kMid - 9, 104);
    chinShadow.quadTo(kMid, 116, kMid + 9, 104);
    chinShadow.lineTo(kMid + 9, 100);
    chinShadow.lineTo(kMid - 9, 100);
    p.drawPath(chinShadow);

    // Sailor collar: two white wings meeting in a V at the front.
    QPainterPath wings;
    wings.moveTo(kMid - 9.5, 118);
    wings.cubicTo(kMid - 17, 121, kMid - 25, 125, kMid - 37, 134);
    wings.lineTo(kMid - 52, 148);
    wings.cubicTo(kMid - 38, 151, kMid - 22, 153, kMid - 11, 150);
    wings.lineTo(kMid, 136);
    wings.lineTo(kMid + 11, 150);
    wings.cubicTo(kMid + 22, 153, kMid + 38, 151, kMid + 52, 148);
    wings.lineTo(kMid + 37, 134);
    wings.cubicTo(kMid + 25, 125, kMid + 17, 121, kMid + 9.5, 118);
    wings.quadTo(kMid, 126, kMid - 9.5, 118);
    wings.closeSubpath();
    const QPainterPath collar = within(wings, kInset);
    fillAndLine(p, collar, vertical(118, 150, kCollar, kCollarShade), kDressLine, 1.2);
    // Its blue stripe.
    QPainterPath stripe;
    stripe.moveTo(kMid - 48, 144);
    stripe.cubicTo(kMid - 36, 147.5, kMid - 22, 149, kMid - 12.5, 146.5);
    stripe.moveTo(kMid + 48, 144);
    stripe.cubicTo(kMid + 36, 147.5, kMid + 22, 149, kMid + 12.5, 146.5);
    p.save();
    p.setClipPath(collar, Qt::IntersectClip);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kDress, 1.6));
    p.drawPath(stripe);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kDressLine, 1.2));
    p.drawPath(collar);

    // Neckerchief: a knot and two tails.
    QPainterPath tails;
    tails.moveTo(kMid - 3, 134);
    tails.lineTo(kMid - 11, 154);
    tails.lineTo(kMid - 5, 152);
    tails.lineTo(kMid, 158);
    tails.lineTo(kMid + 5, 152);
    tails.lineTo(kMid + 11, 154);
    tails.lineTo(kMid + 3, 134);
    tails.closeSubpath();
    fillAndLine(p, tails, vertical(134, 158, kRibbon, kRibbonShade), kRibbonLine, 1.1);
    QPainterPath knot;
    knot.addRoundedRect(QRectF(kMid - 6, 127, 12, 9), 3.5, 3.5);
    fillAndLine(p, knot, vertical(127, 136, QColor(255, 110, 120), kRibbon), kRibbonLine, 1.1);
}

void drawFace(QPainter &p) {
    QPainterPath face;
    face.moveTo(46, 44);
    face.cubicTo(43, 84, 58, 110, 83, 111);
    face.cubicTo(108, 110, 123, 84, 120, 44);
    face.closeSubpath();
    QRadialGradient g(QPointF(83, 70), 48);
    g.setColorAt(0, kSkin);
    g.setColorAt(0.75, kSkin);
    g.setColorAt(1, kSkinShade);
    fillAndLine(p, face, g, kSkinLine, 1.2);

    // Cheeks.
    for (double cx : {57.0, 109.0}) {
        QRadialGradient blush(QPointF(cx, 95), 9);
        blush.setColorAt(0, QColor(255, 120, 150, 170));
        blush.setColorAt(1, QColor(255, 120, 150, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(blush);
        p.drawEllipse(QPointF(cx, 95), 10, 6);
        p.setPen(pen(QColor(240, 110, 140, 200), 0.7));
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(cx + 3 * i - 1, 96.5), QPointF(cx + 3 * i + 1, 93.5));
    }

    // Eyes.
    for (double cx : {65.0, 101.0}) {
        const double cy = 80;
        const QRectF iris(cx - 7, cy - 9.5, 14, 19);
        QLinearGradient ig(0, cy - 9.5, 0, cy + 9.5);
        ig.setColorAt(0, QColor(58, 34, 102));
        ig.setColorAt(0.55, QColor(112, 72, 190));
        ig.setColorAt(1, QColor(190, 150, 250));
        p.setPen(pen(QColor(40, 20, 60), 1.0));
        p.setBrush(ig);
        p.drawEllipse(iris);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(36, 16, 64));
        p.drawEllipse(QPointF(cx, cy + 1), 3.6, 5.2);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(cx - 2.8, cy - 4), 2.9, 3.3);
        p.drawEllipse(QPointF(cx + 3, cy + 4.5), 1.3, 1.3);
        // Upper lashes: a thick arc with a small flick outwards.
        const double side = cx < 83 ? -1 : 1;
        QPainterPath lash;
        lash.moveTo(cx - 8.5, cy - 5);
        lash.quadTo(cx, cy - 14.5, cx + 8.5, cy - 5);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(QColor(50, 22, 40), 2.4));
        p.drawPath(lash);
        QPainterPath flick;
        flick.moveTo(cx + side * 7.5, cy - 6.5);
        flick.lineTo(cx + side * 10.5, cy - 8.5);
        p.setPen(pen(QColor(50, 22, 40), 1.5));
        p.drawPath(flick);
        // Brows.
        p.setPen(pen(kHairLine, 1.1));
        QPainterPath brow;
        brow.moveTo(cx - 5.5, cy - 17.5);
        brow.quadTo(cx, cy - 20.5, cx + 5.5, cy - 17.5);
        p.drawPath(brow);
    }

    // Nose and mouth.
    p.setPen(Qt::NoPen);
    p.setBrush(kSkinLine);
    p.drawEllipse(QPointF(83, 91), 0.7, 0.6);
    QPainterPath mouth;
    mouth.moveTo(78, 97.5);
    mouth.quadTo(83, 99, 88, 97.5);
    mouth.quadTo(87, 104.5, 83, 104.5);
    mouth.quadTo(79, 104.5, 78, 97.5);
    mouth.closeSubpath();
    fillAndLine(p, mouth, QColor(190, 60, 70), QColor(120, 30, 40), 0.9);
    QPainterPath tongue;
    tongue.moveTo(80.2, 103);
    tongue.quadTo(83, 100.4, 85.8, 103);
    tongue.quadTo(83, 104.6, 80.2, 103);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 140, 150));
    p.drawPath(tongue);
}

void drawFrontHair(QPainter &p) {
    // Fringe: from temple to temple, its lower edge in pointed locks.
    QPainterPath fringe;
    fringe.moveTo(40, 76);
    fringe.cubicTo(38, 40, 56, 20, 83, 19);
    fringe.cubicTo(110, 20, 128, 40, 126, 76);
    // Lower edge, right to left: rounded locks between sharp partings, each
    // lock's tip swept a little towards the middle of the face.
    const QPointF parting[] = {{120, 44}, {110, 41}, {97, 39}, {84, 41},
                               {71, 39},  {58, 41},  {48, 46}};
    const QPointF tip[] = {{115, 61}, {103, 56}, {91, 59}, {77, 55}, {64, 58}, {52, 61}};
    fringe.lineTo(parting[0]);
    for (size_t i = 0; i < std::size(tip); ++i) {
        const QPointF a = parting[i], t = tip[i], b = parting[i + 1];
        fringe.quadTo(QPointF(a.x() - 1, (a.y() + t.y()) / 2 + 3), t);
        fringe.quadTo(QPointF(b.x() + 1, (b.y() + t.y()) / 2 + 3), b);
    }
    fringe.lineTo(40, 76);
    fringe.closeSubpath();
    QRadialGradient g(QPointF(83, 30), 52);
    g.setColorAt(0, kHair);
    g.setColorAt(0.7, kHair);
    g.setColorAt(1, kHairShade);
    // Its soft shadow on the forehead.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 170, 160, 150));
    p.translate(1, 2.8);
    p.drawPath(fringe);
    p.restore();
    fillAndLine(p, fringe, g, kHairLine, 1.3);

    // Side locks falling in front of the cheeks.
    for (int side : {-1, 1}) {
        const double x0 = 83 + side * 37;
        QPainterPath lock;
        lock.moveTo(x0 + side * 4, 48);
        lock.cubicTo(x0 + side * 5, 70, x0 + side * 3, 92, x0 - side * 1, 110);
        lock.cubicTo(x0 - side * 3, 96, x0 - side * 5, 74, x0 - side * 6, 54);
        lock.closeSubpath();
        fillAndLine(p, lock, vertical(48, 110, kHair, kHairShade), kHairLine, 1.2);
    }

    // Strand lines.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kHairShade, 0.9));
    QPainterPath strands;
    strands.moveTo(83, 24);
    strands.quadTo(80, 32, 83, 40);
    strands.moveTo(66, 27);
    strands.quadTo(60, 36, 58, 43);
    strands.moveTo(100, 27);
    strands.quadTo(106, 36, 109, 42);
    strands.moveTo(52, 36);
    strands.quadTo(47, 46, 48, 50);
    strands.moveTo(114, 36);
    strands.quadTo(118, 46, 118, 52);
    p.drawPath(strands);

    // The shine across the crown.
    QPainterPath shine;
    shine.moveTo(53, 31);
    shine.quadTo(83, 15, 113, 31);
    p.setPen(QPen(QColor(255, 255, 255, 150), 3.2 * g_line, Qt::DashLine, Qt::RoundCap));
    QPen dash = p.pen();
    dash.setDashPattern({2.6, 1.4});
    p.setPen(dash);
    p.drawPath(shine);
}

void drawSideTail(QPainter &p) {
    // A side tail tied low behind the right ear, falling over the shoulder
    // along the window's edge, short of the rim.
    constexpr double kPen = 1.7;
    QPainterPath area;
    area.moveTo(119, 112);
    area.cubicTo(124, 105, 134, 103, 142, 108);
    area.lineTo(220, 168);
    area.lineTo(190, 190);
    area.cubicTo(162, 168, 128, 148, 109, 125);
    area.closeSubpath();
    const QPainterPath tail = within(area, kRim + kPen / 2, 1.5);
    fillAndLine(p, tail, vertical(100, 166, kHair, kHairShade), kHairLine, kPen);
    p.save();
    p.setClipPath(tail, Qt::IntersectClip);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kHairShade, 0.9));
    QPainterPath strands;
    strands.moveTo(132, 122);
    strands.cubicTo(146, 134, 156, 144, 170, 156);
    strands.moveTo(128, 126);
    strands.cubicTo(138, 138, 148, 144, 158, 152);
    p.drawPath(strands);
    p.setPen(pen(QColor(255, 255, 255, 130), 1.6));
    QPainterPath shine;
    shine.moveTo(140, 128);
    shine.lineTo(152, 138);
    p.drawPath(shine);
    p.restore();
}

void drawBow(QPainter &p, QPointF at, double angle, double size) {
    p.save();
    p.translate(at);
    p.rotate(angle);
    p.scale(size, size);
    for (int side : {-1, 1}) {
        QPainterPath tail;
        tail.moveTo(0, 0);
        tail.lineTo(side * 5, 9);
        tail.lineTo(side * 2.5, 9.5);
        tail.lineTo(side * 1.5, 11.5);
        tail.closeSubpath();
        fillAndLine(p, tail, kRibbonShade, kRibbonLine, 1.0 / size);
    }
    for (int side : {-1, 1}) {
        QPainterPath loop;
        loop.moveTo(0, 0);
        loop.cubicTo(side * 5, -8, side * 11, -7, side * 10.5, 0);
        loop.cubicTo(side * 10, 6, side * 5, 6, 0, 0);
        fillAndLine(p, loop, vertical(-7, 6, QColor(255, 104, 118), kRibbonShade), kRibbonLine,
                    1.1 / size);
        p.setPen(pen(QColor(255, 196, 200), 0.9 / size));
        p.drawLine(QPointF(side * 3.5, -3), QPointF(side * 7.5, -3.8));
    }
    QPainterPath knot;
    knot.addEllipse(QPointF(0, 0), 2.8, 3.2);
    fillAndLine(p, knot, kRibbon, kRibbonLine, 1.0 / size);
    p.restore();
}

void drawStarClip(QPainter &p, QPointF at, double r) {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        const QPointF v = at + QPointF(std::cos(a) * rr, std::sin(a) * rr);
        if (i == 0)
            star.moveTo(v);
        else
            star.lineTo(v);
    }
    star.closeSubpath();
    QRadialGradient g(at - QPointF(r * 0.3, r * 0.3), r * 1.4);
    g.setColorAt(0, QColor(255, 250, 190));
    g.setColorAt(1, QColor(255, 200, 40));
    fillAndLine(p, star, g, QColor(150, 96, 0), 1.0);
}

// Paints the character over `target`, whose pixels are `scale` times the
// picture's.
void paintCharacter(QImage &target, double scale, QPointF origin, double lineScale) {
    g_line = lineScale;
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-origin);
    // Nothing reaches into the rim, whatever a part's pen does.
    p.setClipPath(insideBy(kRim));
    drawBackHair(p);
    drawBody(p);
    drawSideTail(p);
    drawBow(p, QPointF(123, 113), 42, 1.0);
    // The head's inside, smaller; its lines keep their widths.
    p.save();
    p.setTransform(headTransform(), true);
    const double line = g_line;
    g_line = line / kHeadScale;
    drawFace(p);
    drawFrontHair(p);
    drawStarClip(p, QPointF(52, 36), 6.5);
    g_line = line;
    p.restore();
    g_line = 1.0;
}

QImage character(int scale) {
    // Painted on nothing and scaled down, then every pixel is either the
    // character or the backdrop: a pixel of her edge half mixed with cyan
    // would show as a cyan fringe against the window's other colour, since
    // the program keys out only (nearly) pure cyan.
    constexpr int kSuper = 4;
    const int w = 180 * scale, h = 200 * scale;
    QImage big(w * kSuper, h * kSuper, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    paintCharacter(big, kSuper * scale, {0, 0}, 1.0);
    const QImage small = big.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = small.pixel(x, y);
            out.setPixel(x, y,
                         qAlpha(c) >= kEdgeCut ? qRgb(qRed(c), qGreen(c), qBlue(c)) : kCyan.rgb());
        }
    return out;
}

QImage programIcon() {
    // The face, cropped square from the crown to the chin.
    constexpr int kSuper = 8;
    const QRectF crop(34, 14, 96, 96);
    QImage big(32 * kSuper, 32 * kSuper, QImage::Format_RGB32);
    big.fill(kCyan);
    paintCharacter(big, 32.0 * kSuper / crop.width(), crop.topLeft(), 1.9);
    return big.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

// ---------------------------------------------------------------------------
// Pixel maps.

using Palette = std::map<char, QColor>;

QImage fromMap(const std::vector<std::string> &rows, const Palette &palette) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows.at(0).size());
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        if (static_cast<int>(rows[y].size()) != w)
            throw std::runtime_error("pixel map row " + std::to_string(y) + " has the wrong width");
        for (int x = 0; x < w; ++x) {
            const char c = rows[y][x];
            if (c == '.') {
                img.setPixel(x, y, 0);
                continue;
            }
            const auto it = palette.find(c);
            if (it == palette.end())
                throw std::runtime_error(std::string("pixel map colour '") + c + "' undefined");
            img.setPixel(x, y, it->second.rgba());
        }
    }
    return img;
}

QImage menuPixelIcon(int index) {
    switch (index) {
    case 0: // a sheet of paper with lines of text
        return fromMap(
            {"................", "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwggggwwksk...",
             "..kwwwwwwwkssk..", "..kwggggwwkkkk..", "..kwwwwwwwwwwk..", "..kwggggggggwk..",
             "..kwwwwwwwwwwk..", "..kwggggggggwk..", "..kwwwwwwwwwwk..", "..kwggggggwwwk..",
             "..kwwwwwwwwwwk..", "..kwgggggggwwk..", "..kkkkkkkkkkkk..", "................"},
            {{'k', QColor(64, 64, 72)},
             {'w', QColor(255, 255, 255)},
             {'s', QColor(200, 200, 208)},
             {'g', QColor(96, 104, 144)}});
    case 1: // a chequered box with a handle on top
        return fromMap(
            {"................", "................", ".....kkkkkk.....", ".....k....k.....",
             ".....k....k.....", ".kkkkkkkkkkkkkk.", ".kYYwwYYwwYYwwk.", ".kYYwwYYwwYYwwk.",
             ".kwwYYwwYYwwYYk.", ".kwwYYwwYYwwYYk.", ".kYYwwYYwwYYwwk.", ".kYYwwYYwwYYwwk.",
             ".kwwYYwwYYwwYYk.", ".kwwYYwwYYwwYYk.", ".kkkkkkkkkkkkkk.", "................"},
            {{'k', QColor(104, 72, 0)}, {'w', QColor(255, 255, 255)}, {'Y', QColor(255, 216, 40)}});
    case 2: // a red square, a yellow cross and a blue wedge
        return fromMap(
            {"mmmmmmm...oooo..", "mrrrrrm...oYYo..", "mrRRRRm.oooYYooo", "mrRRRRm.oYYYYYYo",
             "mrRRRRm.oYYYYYYo", "mrRRRRm.oooYYooo", "mmmmmmm...oYYo..", "..........oooo..",
             "................", "..nnnnnnnnnnn...", "...nbBBBBBBn....", "....nbBBBBn.....",
             ".....nbBBn......", "......nBn.......", ".......n........", "................"},
            {{'m', QColor(128, 0, 0)},
             {'r', QColor(255, 112, 112)},
             {'R', QColor(232, 0, 0)},
             {'o', QColor(150, 120, 0)},
             {'Y', QColor(255, 232, 0)},
             {'n', QColor(0, 0, 120)},
             {'b', QColor(96, 128, 255)},
             {'B', QColor(0, 48, 232)}});
    case 3: // a question mark over an open book
        return fromMap(
            {"......RRRR......", ".....RRRRRR.....", ".....RR..RR.....", "........RRR.....",
             ".......RRR......", ".......RR.......", "................", ".......RR.......",
             ".......RR.......", ".kkkk......kkkk.", "kwwwwkk..kkwwwwk", "kwsswwwkkwwwsswk",
             "kwwwwwwkkwwwwwwk", "kwsssswkkwsssswk", "kwwwwwwkkwwwwwwk", ".bbbbbbbbbbbbbb."},
            {{'R', QColor(232, 0, 0)},
             {'k', QColor(48, 48, 96)},
             {'w', QColor(255, 255, 255)},
             {'s', QColor(168, 176, 208)},
             {'b', QColor(32, 64, 176)}});
    case 4: // a red arrow pointing down
        return fromMap(
            {"................", ".....mmmmmm.....", ".....mrRRRm.....", ".....mrRRRm.....",
             ".....mrRRRm.....", ".....mrRRRm.....", ".....mrRRRm.....", ".mmmmmrRRRmmmmm.",
             "..mrrrRRRRRRRm..", "...mrRRRRRRRm...", "....mrRRRRRm....", ".....mrRRRm.....",
             "......mrRm......", ".......mm.......", "................", "................"},
            {{'m', QColor(128, 0, 0)}, {'r', QColor(255, 112, 112)}, {'R', QColor(232, 0, 0)}});
    case 6: // an open door
        return fromMap(
            {".k..............", ".kkk............", ".kDDkkkkkkkkkkk.", ".kDDekyyyyyyyyk.",
             ".kDDekyyyyyyyyk.", ".kDDekyyyyyyyyk.", ".kDDekyyyyyyyyk.", ".kDDekzyyyyyyyk.",
             ".kYDekzzyyyyyyk.", ".kDDekzzzyyyyyk.", ".kDDekzzzzyyyyk.", ".kDDekzzzzzyyyk.",
             ".kDDekzzzzzzyyk.", ".kDDekzzzzzzzyk.", ".kDkkkkkkkkkkkk.", ".kk............."},
            {{'k', QColor(72, 40, 8)},
             {'D', QColor(184, 118, 52)},
             {'e', QColor(132, 80, 28)},
             {'Y', QColor(255, 216, 40)},
             {'y', QColor(255, 250, 200)},
             {'z', QColor(255, 226, 140)}});
    }
    throw std::logic_error("no pixel map for that icon");
}

// The prohibition sign is round: paint it large and scale it down.
QImage prohibitionIcon() {
    constexpr int kSuper = 8;
    QImage big(16 * kSuper, 16 * kSuper, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kSuper, kSuper);
    const QPointF c(8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 6, 6);
    QPen ring(QColor(220, 0, 0), 2.4);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 6.3, 6.3);
    const double d = 6.3 / std::sqrt(2.0);
    p.setPen(QPen(QColor(220, 0, 0), 2.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.setPen(QPen(QColor(120, 0, 0), 0.6));
    p.drawEllipse(c, 7.5, 7.5);
    p.end();
    return big.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

QImage menuIcon(int index) {
    return index == 5 ? prohibitionIcon() : menuPixelIcon(index);
}

// ---------------------------------------------------------------------------
// The arrow strips: 16-colour pictures in the standard palette.

const QRgb kVga[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
enum Vga { Olive = 3, Navy = 4, Grey = 8, Red = 9, Blue = 12, White = 15 };

// 16 x 16 palette indexes of the wedge pointing left: blue above the red
// middle line, navy below it.
std::vector<std::vector<int>> leftWedge() {
    std::vector<std::vector<int>> px(16, std::vector<int>(16, Olive));
    for (int d = 0; d <= 6; ++d)
        for (int x = 4 + d; x <= 11; ++x) {
            px[7 - d][x] = d == 0 ? Red : Blue;
            px[7 + d][x] = d == 0 ? Red : Navy;
        }
    return px;
}

// The strip: the normal look, then the disabled look (the shape in grey over
// its white shadow one pixel down and right).
std::vector<std::vector<int>> strip(bool mirrored) {
    auto wedge = leftWedge();
    if (mirrored)
        for (auto &row : wedge)
            std::reverse(row.begin(), row.end());
    std::vector<std::vector<int>> out(16, std::vector<int>(32, Olive));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            out[y][x] = wedge[y][x];
            if (wedge[y][x] != Olive) {
                if (y + 1 < 16 && x + 1 < 16) out[y + 1][16 + x + 1] = White;
            }
        }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (wedge[y][x] != Olive) out[y][16 + x] = Grey;
    return out;
}

void put16(std::string &s, unsigned v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
void put32(std::string &s, unsigned v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A 4 bits per pixel Windows bitmap, rows bottom-up, each padded to 4 bytes.
std::string bmp4(const std::vector<std::vector<int>> &px) {
    const int h = static_cast<int>(px.size()), w = static_cast<int>(px[0].size());
    const int rowBytes = ((w * 4 + 31) / 32) * 4;
    const unsigned offset = 14 + 40 + 16 * 4;
    const unsigned size = offset + static_cast<unsigned>(rowBytes * h);
    std::string s;
    s += "BM";
    put32(s, size);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, static_cast<unsigned>(w));
    put32(s, static_cast<unsigned>(h));
    put16(s, 1); // planes
    put16(s, 4); // bits per pixel
    put32(s, 0); // no compression
    put32(s, static_cast<unsigned>(rowBytes * h));
    put32(s, 2835); // 72 dpi
    put32(s, 2835);
    put32(s, 16); // colours used
    put32(s, 0);
    for (QRgb c : kVga) {
        s += char(qBlue(c));
        s += char(qGreen(c));
        s += char(qRed(c));
        s += char(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(rowBytes), '\0');
        for (int x = 0; x < w; ++x)
            row[static_cast<size_t>(x / 2)] |= char(x % 2 ? px[y][x] : px[y][x] << 4);
        s += row;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Output.

void writeFile(const QString &path, const std::string &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                                             static_cast<qint64>(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Baseline JFIF, full-resolution chroma and a high quality, so the outline
// stays crisp and the backdrop decodes close enough to cyan to be keyed out.
void writeJpeg(const QString &path, const QImage &rgb) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 97, TRUE);
    for (int i = 0; i < 3; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const std::string bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    writeFile(path, bytes);
}

void savePng(const QImage &img, const QString &path) {
    if (!img.save(path, "PNG")) throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace art

int main(int argc, char **argv) {
    using namespace art;
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <art folder> [<glyph folder> <icon folder>]\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
    try {
        if (argc == 4)
            drawHiDpiAndIcons(dir, QString::fromLocal8Bit(argv[2]) + "/",
                              QString::fromLocal8Bit(argv[3]) + "/");
        writeJpeg(dir + "character.jpg", character(1));
        writeFile(dir + "arrow_prev.bmp", bmp4(strip(false)));
        writeFile(dir + "arrow_next.bmp", bmp4(strip(true)));
        for (int i = 0; i < 7; ++i)
            savePng(menuIcon(i), dir + QString("menu%1.png").arg(i));
        savePng(programIcon(), dir + "mainicon.png");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "draw_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
