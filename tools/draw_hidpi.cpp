// The pictures for screens of twice the density and the desktop's icons,
// each drawn afresh at its own size rather than enlarged:
//   <art>/character@2x.jpg                     the character, 360 x 400
//   <art>/arrow_prev@2x.png, arrow_next@2x.png the step buttons' strips, 64 x 32
//   <glyphs>/{CL,EN,DI}_{MPPLAY,MPSTOP}@2x.png  the bar's glyphs, 34 x 32
//   <icons>/hicolor/<n>x<n>/apps/pinply.png    the program's icon, n = 16 ... 256
#include "tools/art.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

namespace art {
namespace {

const QColor kGrey(128, 128, 128);
const QColor kWhite(255, 255, 255);

QImage transparent(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The play glyph: a triangle pointing right, its left side and upper slope
// dark grey, its lower slope white, filled with `fill` (none: open).
QImage playGlyph(const QColor *fill) {
    QImage img = transparent(34, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF top(5, 5), tip(29, 15), bottom(5, 26);
    QPainterPath triangle;
    triangle.moveTo(top);
    triangle.lineTo(tip);
    triangle.lineTo(bottom);
    triangle.closeSubpath();
    if (fill) p.fillPath(triangle, *fill);
    p.setPen(QPen(kGrey, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF({bottom, top, tip}));
    p.setPen(QPen(kWhite, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(tip, bottom + QPointF(1, 1));
    return img;
}

// The stop glyph: a square, its top and left edges dark grey, its right and
// bottom edges white; the edges are the 17 x 16 glyph's, two pixels wide.
QImage stopGlyph(const QColor *fill) {
    QImage img = transparent(34, 32);
    QPainter p(&img);
    if (fill) p.fillRect(6, 8, 22, 16, *fill);
    p.fillRect(4, 6, 24, 2, kGrey);
    p.fillRect(4, 6, 2, 18, kGrey);
    p.fillRect(28, 8, 2, 16, kWhite);
    p.fillRect(6, 24, 24, 2, kWhite);
    return img;
}

// A step button's wedge pointing left in a 32 x 32 square: blue above the
// red middle line, navy below it; `disabled` draws the shape in grey over
// its white shadow.
QImage leftWedge(bool disabled) {
    QImage img = transparent(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath wedge;
    wedge.moveTo(8, 15);
    wedge.lineTo(24, 2);
    wedge.lineTo(24, 28);
    wedge.closeSubpath();
    if (disabled) {
        p.fillPath(wedge.translated(2, 2), kWhite);
        p.fillPath(wedge, kGrey);
        return img;
    }
    p.setClipPath(wedge);
    p.fillRect(0, 0, 32, 14, QColor(0, 0, 255));
    p.fillRect(0, 16, 32, 16, QColor(0, 0, 128));
    p.fillRect(0, 14, 32, 2, QColor(255, 0, 0));
    return img;
}

QImage arrowStrip(bool next) {
    QImage strip = transparent(64, 32);
    QPainter p(&strip);
    p.drawImage(0, 0, leftWedge(false).mirrored(next, false));
    p.drawImage(32, 0, leftWedge(true).mirrored(next, false));
    return strip;
}

// The icon: her head and shoulders on nothing, drawn at `size` pixels.
QImage desktopIcon(int size) {
    const QRectF crop(18, 4, 128, 128);
    const int super = std::max(2, 1024 / size);
    QImage big = transparent(size * super, size * super);
    // Small icons need bolder lines to keep them.
    const double lines = size <= 16   ? 2.6
                         : size <= 24 ? 2.2
                         : size <= 32 ? 1.9
                         : size <= 64 ? 1.5
                                      : 1.0;
    paintCharacter(big, size * super / crop.width(), crop.topLeft(), lines);
    return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void drawHiDpiAndIcons(const QString &artDir, const QString &glyphDir, const QString &iconDir) {
    writeJpeg(artDir + "character@2x.jpg", character(2));
    savePng(arrowStrip(false).convertToFormat(QImage::Format_ARGB32), artDir + "arrow_prev@2x.png");
    savePng(arrowStrip(true).convertToFormat(QImage::Format_ARGB32), artDir + "arrow_next@2x.png");

    const QColor green(0, 255, 0), red(255, 0, 0), black(0, 0, 0);
    const struct {
        const char *name;
        QImage (*draw)(const QColor *);
        const QColor *colour;
    } glyphs[] = {{"MPPLAY", playGlyph, &green}, {"MPSTOP", stopGlyph, &red}};
    for (const auto &g : glyphs) {
        const auto save = [&](const char *prefix, const QColor *fill) {
            savePng(g.draw(fill).convertToFormat(QImage::Format_ARGB32),
                    glyphDir + QString("%1_%2@2x.png").arg(prefix, g.name));
        };
        save("CL", g.colour);
        save("EN", &black);
        save("DI", nullptr);
    }

    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = iconDir + QString("hicolor/%1x%1/apps/").arg(size);
        if (!QDir().mkpath(dir)) throw std::runtime_error("cannot make " + dir.toStdString());
        savePng(desktopIcon(size), dir + "pinply.png");
    }
}

} // namespace art
