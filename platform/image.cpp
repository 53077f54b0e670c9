/*
 * Keys out colours by converting to ARGB32 and clearing matching pixels row by row. Each pixel is
 * tested with its alpha forced to opaque, so the exact-colour overload makes its key opaque too
 * before comparing.
 */
#include "platform/image.h"

namespace plat {

QImage keyedOut(const QImage &image, const std::function<bool(QRgb)> &isKey) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (isKey(line[x] | 0xFF000000u)) line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

QImage keyedOut(const QImage &image, QRgb key) {
    const QRgb opaque = key | 0xFF000000u;
    return keyedOut(image, [opaque](QRgb p) { return p == opaque; });
}

} // namespace plat
