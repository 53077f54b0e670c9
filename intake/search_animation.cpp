// Drawing the search animation, one frame from its number.
#include "intake/search_animation.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

// The widget is opaque because paintFrame fills the whole 272 x 60 area first, so Qt need not
// clear it. Each timer tick asks for a paint only when the due frame differs from the one on
// screen.
SearchAnimation::SearchAnimation(QWidget *parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    tick_.setInterval(kFrameMs);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (currentFrame() != shownFrame_) update();
    });
}

// A second start does nothing; a fresh start restarts the clock, so the animation begins again at
// frame 0.
void SearchAnimation::start() {
    if (running_) return;
    running_ = true;
    clock_.start();
    tick_.start();
}

// Reads the frame before running_ is cleared, since currentFrame consults the clock only while
// running.
void SearchAnimation::stop() {
    if (!running_) return;
    stoppedAt_ = currentFrame();
    running_ = false;
    tick_.stop();
}

// For example, after 1900 ms elapsed: 1900 / 50 = 38, and 38 % 36 = frame 2.
int SearchAnimation::currentFrame() const {
    if (!running_) return stoppedAt_;
    return static_cast<int>((clock_.elapsed() / kFrameMs) % kFrames);
}

// repaint paints at once, unlike update, so this works inside loops that run no events; a hidden
// widget is skipped.
void SearchAnimation::drawFrame() {
    if (isVisible() && currentFrame() != shownFrame_) repaint();
}

void SearchAnimation::paintEvent(QPaintEvent *) {
    QPainter p(this);
    shownFrame_ = currentFrame();
    paintFrame(p, shownFrame_, palette().color(QPalette::Button));
}

void SearchAnimation::paintFrame(QPainter &p, int frame, const QColor &background) {
    p.fillRect(0, 0, kWidth, kHeight, background);
    p.setRenderHint(QPainter::Antialiasing);

    // The folder: back, three papers standing in it, the front flap.
    const QColor edge(150, 105, 20);
    QPainterPath back;
    back.moveTo(86, 52);
    back.lineTo(86, 14);
    back.lineTo(110, 14);
    back.lineTo(116, 19);
    back.lineTo(186, 19);
    back.lineTo(186, 52);
    back.closeSubpath();
    p.setPen(QPen(edge, 1.2));
    p.setBrush(QColor(222, 170, 60));
    p.drawPath(back);
    for (int i = 0; i < 3; ++i) {
        const QRectF paper(96 + i * 24, 10 + (i % 2) * 4, 30, 34);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(Qt::white);
        p.drawRect(paper);
        p.setPen(QPen(QColor(150, 170, 210), 1));
        for (int l = 0; l < 4; ++l)
            p.drawLine(QPointF(paper.left() + 4, paper.top() + 6 + l * 5),
                       QPointF(paper.right() - 4, paper.top() + 6 + l * 5));
    }
    QPainterPath front;
    front.moveTo(82, 52);
    front.lineTo(88, 28);
    front.lineTo(192, 28);
    front.lineTo(186, 52);
    front.closeSubpath();
    p.setPen(QPen(edge, 1.2));
    p.setBrush(QColor(245, 200, 90));
    p.drawPath(front);

    // The glass sweeps left and right over the folder and bobs a little.
    const double phase = 2.0 * std::numbers::pi * frame / kFrames;
    const QPointF lens(136 - 62 * std::cos(phase), 26 + 6 * std::sin(2 * phase));
    const double r = 13;
    // The handle points down and right at 45 degrees. It starts 1 px outside the rim and runs 13
    // px.
    const QPointF dir(std::cos(std::numbers::pi / 4), std::sin(std::numbers::pi / 4));
    p.setPen(QPen(QColor(70, 45, 25), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens + dir * (r + 1), lens + dir * (r + 14));
    p.setPen(QPen(QColor(60, 60, 70), 3));
    p.setBrush(QColor(170, 215, 255, 140));
    p.drawEllipse(lens, r, r);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree: the highlight starts at 100 degrees and spans 60
    // degrees, on an ellipse inset 4 px inside the lens.
    p.drawArc(QRectF(lens.x() - r + 4, lens.y() - r + 4, 2 * r - 8, 2 * r - 8), 100 * 16, 60 * 16);
}
