#include "app/controls.h"

#include "platform/image.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents); // presses reach the window
    setEnabled(false);
}

void TImage::setPicture(const QImage &image) {
    // The picture's cyan backdrop is keyed out, so that the window's own
    // background colour shows around the character (and signals a long press).
    picture_ = plat::keyedOut(
        image, [](QRgb p) { return qRed(p) < 48 && qGreen(p) > 208 && qBlue(p) > 208; });
    resize(image.size()); // sizes itself to its picture
    update();
}

void TImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

TBitBtn::TBitBtn(QWidget *parent, Layout layout) : QPushButton(parent), layout_(layout) {}

void TBitBtn::setGlyph(const QImage &strip) {
    // Two 16 x 16 images side by side: normal, then disabled. The colour of
    // the bottom-left pixel is transparent.
    if (strip.isNull()) return;
    const QImage argb = plat::keyedOut(strip, strip.pixel(0, strip.height() - 1));
    const int half = argb.width() / 2;
    normal_ = argb.copy(0, 0, half, argb.height());
    disabled_ = argb.copy(half, 0, half, argb.height());
    update();
}

void TBitBtn::paintEvent(QPaintEvent *) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    const QImage &glyph = isEnabled() ? normal_ : disabled_;
    if (glyph.isNull()) return;
    const int shift = isDown() ? 1 : 0;
    const int top = (height() - glyph.height()) / 2 + shift;
    const int left = layout_ == blGlyphLeft ? shift : width() - glyph.width() + shift;
    p.drawImage(left, top, glyph);
}
