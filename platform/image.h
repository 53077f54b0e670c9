#pragma once
// Pictures with a key colour: the pixels that stand for "transparent" in our
// 16-colour bitmaps and in the character's backdrop are made transparent.
#include <QImage>
#include <functional>

namespace plat {

// A 32-bit copy of `image` in which every pixel that `isKey` accepts (its
// alpha ignored) is fully transparent.
QImage keyedOut(const QImage &image, const std::function<bool(QRgb)> &isKey);

// The same for one exact key colour.
QImage keyedOut(const QImage &image, QRgb key);

} // namespace plat
