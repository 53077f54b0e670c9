#include "app/controls.h"

#include "platform/image.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <tuple>
#include <utility>

namespace {
// The character's cyan backdrop.
bool backdrop(QRgb p) {
    return qRed(p) < 48 && qGreen(p) > 208 && qBlue(p) > 208;
}

// A strip's two halves, the device pixel ratio kept.
std::pair<QImage, QImage> halves(const QImage &strip) {
    const int half = strip.width() / 2;
    QImage a = strip.copy(0, 0, half, strip.height()),
           b = strip.copy(half, 0, half, strip.height());
    a.setDevicePixelRatio(strip.devicePixelRatio());
    b.setDevicePixelRatio(strip.devicePixelRatio());
    return {a, b};
}
} // namespace

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents); // presses reach the window
    setEnabled(false);
}

void TImage::setPicture(const QImage &image) {
    // The picture's cyan backdrop is keyed out, so that the window's own
    // background colour shows around the character (and signals a long press).
    picture_ = plat::keyedOut(image, backdrop);
    resize(image.size()); // sizes itself to its picture
    update();
}

void TImage::setPicture2x(const QImage &image) {
    picture2x_ = plat::keyedOut(image, backdrop);
    picture2x_.setDevicePixelRatio(image.devicePixelRatio());
    update();
}

void TImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool sharp = devicePixelRatioF() > 1.0 && !picture2x_.isNull();
    p.drawImage(QPointF(0, 0), sharp ? picture2x_ : picture_);
}

TBitBtn::TBitBtn(QWidget *parent, Layout layout) : QPushButton(parent), layout_(layout) {}

void TBitBtn::setGlyph(const QImage &strip) {
    // Two 16 x 16 images side by side: normal, then disabled. The colour of
    // the bottom-left pixel is transparent.
    if (strip.isNull()) return;
    std::tie(normal_, disabled_) =
        halves(plat::keyedOut(strip, strip.pixel(0, strip.height() - 1)));
    update();
}

void TBitBtn::setGlyph2x(const QImage &strip) {
    if (strip.isNull()) return;
    std::tie(normal2x_, disabled2x_) = halves(strip); // transparent where nothing is drawn
    update();
}

void TBitBtn::paintEvent(QPaintEvent *) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    const bool sharp = devicePixelRatioF() > 1.0 && !normal2x_.isNull();
    const QImage &glyph =
        isEnabled() ? (sharp ? normal2x_ : normal_) : (sharp ? disabled2x_ : disabled_);
    if (glyph.isNull()) return;
    const QSize size = glyph.deviceIndependentSize().toSize();
    const int shift = isDown() ? 1 : 0;
    const int top = (height() - size.height()) / 2 + shift;
    const int left = layout_ == blGlyphLeft ? shift : width() - size.width() + shift;
    p.drawImage(QPoint(left, top), glyph);
}

TScrollBar::TScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect TScrollBar::thumb() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
}

void TScrollBar::sliderChange(SliderChange change) {
    if (change == SliderValueChange) {
        const QRect now = thumb();
        if (now == painted_) return;
        painted_ = now;
    }
    QScrollBar::sliderChange(change);
}

void TScrollBar::paintEvent(QPaintEvent *event) {
    // Not every style covers every pixel of the bar.
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
    }
    painted_ = thumb();
    QScrollBar::paintEvent(event);
}
