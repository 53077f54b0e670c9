#pragma once
// What the artwork program's two files share: the character's painting and
// the writers of the picture files.
#include <QImage>
#include <QPointF>
#include <QString>
#include <string>

namespace art {

// Paints the character over `target`, whose pixels are `scale` times the
// picture's, with the picture's point `origin` at the target's top left.
// Line widths are multiplied by `lineScale`, so that small pictures keep
// their lines.
void paintCharacter(QImage &target, double scale, QPointF origin, double lineScale);

// The character picture at `scale` times 180 x 200: her pixels, and pure
// cyan around her where the program shows the window's own colour.
QImage character(int scale);

void writeFile(const QString &path, const std::string &bytes);
void writeJpeg(const QString &path, const QImage &rgb);
void savePng(const QImage &img, const QString &path);

// The pictures for screens of twice the density (the character, the bar's
// play and stop glyphs, the step buttons' strips) and the desktop's icons
// of the program in the usual sizes.
void drawHiDpiAndIcons(const QString &artDir, const QString &glyphDir, const QString &iconDir);

} // namespace art
