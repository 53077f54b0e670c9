// The progress window: its three driving operations and its painting.
#include "intake/sinkou.h"

#include "intake/search_animation.h"
#include "platform/messages.h"
#include "platform/pointer.h"
#include "platform/toplevel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace {

// One progress window at a time: its state lives here, beside the window.
int32_t sinkouPos = 0;
int32_t sinkouMax = 0;
bool cancelShownFlag = false;
bool cancelHit = false;
bool firstStep = false;
uint8_t aviKind = 0;

int64_t frameIntervalNs = -1; // -1: one screen refresh
int64_t nextFrameAt = 0;

int64_t refreshInterval() {
    if (frameIntervalNs >= 0) return frameIntervalNs;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double hz = std::clamp(screen ? screen->refreshRate() : 60.0, 30.0, 240.0);
    return static_cast<int64_t>(1e9 / hz);
}

constexpr int kAnimationTop = 13;
constexpr int kBarLeft = 8, kBarTop = 81, kBarWidth = 294, kBarHeight = 17;
constexpr int kNoAnimationShrink = 60;
constexpr int kNoCancelShrink = 30;

} // namespace

// The caption and the border are drawn by the window itself, on a window
// that the window manager leaves undecorated: a title bar of the window manager's would
// carry buttons (openbox puts a menu icon, minimise and close on every title
// bar, whatever the window asks), and this one carries the caption alone.
TDlgSinkou::TDlgSinkou() : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    QFont f(QStringLiteral("IPAPGothic"));
    f.setPixelSize(12);
    setFont(f);
    setWindowTitle(QStringLiteral("DlgSinkou"));
    anmSinkou = new SearchAnimation(this);
    anmSinkou->move(0, kCaptionHeight + kAnimationTop);
    pbSinkou = new QProgressBar(this);
    pbSinkou->setGeometry(kBarLeft, kCaptionHeight + kBarTop, kBarWidth, kBarHeight);
    pbSinkou->setRange(0, 100);
    pbSinkou->setTextVisible(false);
    setFixedSize(kClientWidth, kCaptionHeight + kClientHeight);
}

TDlgSinkou *TDlgSinkou::current() {
    // Only TDlgSinkou gives itself this class.
    return static_cast<TDlgSinkou *>(plat::windowOfClass(kWindowClass));
}

bool TDlgSinkou::startSinkou(bool showCancel, const std::string &caption, int32_t minimum,
                             int32_t maximum, uint8_t kind) {
    if (current()) return false;
    auto *dlg = new TDlgSinkou();
    plat::setWindowClass(dlg, kWindowClass);
    dlg->btnEgaku();

    int height = kClientHeight;
    aviKind = kind & 0x7F;
    if (aviKind < 1 || aviKind > 8) aviKind = 0;
    if (aviKind != 0) {
        dlg->anmSinkou->start();
    } else {
        dlg->anmSinkou->hide();
        height -= kNoAnimationShrink;
        dlg->pbSinkou->move(kBarLeft, kCaptionHeight + kBarTop - kNoAnimationShrink);
    }
    cancelShownFlag = showCancel;
    if (!showCancel) height -= kNoCancelShrink;
    dlg->setFixedSize(kClientWidth, kCaptionHeight + height);

    dlg->pbSinkou->setRange(minimum, maximum);
    dlg->pbSinkou->setValue(minimum);
    sinkouMax = maximum;
    sinkouPos = minimum;
    dlg->setWindowTitle(QString::fromLocal8Bit(caption));
    cancelHit = false;
    firstStep = true;
    nextFrameAt = 0;

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dlg->move(area.center() - QPoint(kClientWidth / 2, (kCaptionHeight + height) / 2));
    }
    dlg->show();
    return true;
}

bool TDlgSinkou::stepSinkou(bool advance, std::string_view text) {
    TDlgSinkou *dlg = current();
    if (!dlg) return false;
    bool result = true;
    if (advance && sinkouPos < INT32_MAX) ++sinkouPos;
    if (sinkouPos > sinkouMax || cancelHit) {
        if (aviKind != 0) dlg->anmSinkou->stop();
        result = false;
        dlg->requestRelease();
    }
    dlg->text_.assign(text);

    // Counting is all most steps do: drawing and asking the display server
    // for the pointer happen once a screen refresh (and on the first step).
    const int64_t now = plat::coarseNanoseconds();
    const bool due = firstStep || now >= nextFrameAt;
    if (!due) return result;
    nextFrameAt = now + refreshInterval();
    dlg->drawStep();

    plat::PointerDevice &pointer = plat::pointerDevice();
    if (firstStep) {
        firstStep = false;
        // A pointer resting on the button at the start is moved off it, so
        // that a press meant for something else does not cancel.
        if (cancelShownFlag) {
            const plat::PointerState s = pointer.state();
            if (dlg->inCancelArea(s.x, s.y))
                pointer.moveBy(dlg->cancelBitmap.width(), dlg->cancelBitmap.height());
        }
    }
    if (cancelShownFlag) {
        const plat::PointerState s = pointer.state();
        if (s.leftDown && dlg->inCancelArea(s.x, s.y)) cancelHit = true;
    }
    return result;
}

void TDlgSinkou::endSinkou() {
    delete current();
}

void TDlgSinkou::requestRelease() {
    if (releaseRequested_) return;
    releaseRequested_ = true;
    // Gone the next time the application runs its events, whoever runs them.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [p = QPointer<TDlgSinkou>(this)] { delete p.data(); },
        Qt::QueuedConnection);
}

void TDlgSinkou::setFrameInterval(std::chrono::nanoseconds interval) {
    frameIntervalNs = interval.count();
}

std::chrono::nanoseconds TDlgSinkou::frameInterval() {
    return std::chrono::nanoseconds(refreshInterval());
}

int32_t TDlgSinkou::position() const {
    return sinkouPos;
}

bool TDlgSinkou::animating() const {
    return anmSinkou->running();
}

bool TDlgSinkou::cancelShown() const {
    return cancelShownFlag;
}

bool TDlgSinkou::inCancelArea(int screenX, int screenY) const {
    // Measured from the outer corner of the frame: the caption's height
    // (with the border above it) is taken off y, the frame's width is not
    // taken off x.
    const plat::WindowFrame f = plat::windowFrame(const_cast<TDlgSinkou *>(this));
    const int x = screenX - (f.clientX - f.left);
    const int y = screenY - (f.clientY - f.top) - (f.top + kCaptionHeight);
    const int h = clientRect().height();
    const int w = cancelBitmap.width();
    return kButtonLeft < x && x < kButtonLeft + w && h - 30 < y && y < h - 5;
}

void TDlgSinkou::drawStep() {
    pbSinkou->setValue(sinkouPos);
    if (!plat::toolkitSeesWindow(this)) {
        // Shown by a loop that has run no events since: Qt has not heard that
        // the window is on the screen and would not paint it. Draw it whole,
        // straight onto the window.
        if (plat::canDrawOnWindow(this)) plat::drawOnWindow(this, grab().toImage(), QPoint(0, 0));
        return;
    }
    repaint(textRect());
    if (cancelShownFlag) btnHyouji();
    anmSinkou->drawFrame();
}

QRect TDlgSinkou::textRect() const {
    return {0, kCaptionHeight, width(), fontMetrics().height()};
}

QRect TDlgSinkou::clientRect() const {
    return {0, kCaptionHeight, width(), height() - kCaptionHeight};
}

void TDlgSinkou::btnEgaku() {
    cancelBitmap = QPixmap(kButtonWidth, kButtonHeight);
    const QColor face = palette().color(QPalette::Button);
    QPainter p(&cancelBitmap);
    p.fillRect(0, 0, 125, 25, face);
    p.setBrush(face);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 119, 24); // the outline of (0, 0)-(120, 25)
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(2, 2, 115, 20); // (2, 2)-(118, 23)
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(QRect(30, 6, kButtonWidth - 30, kButtonHeight - 6), Qt::AlignLeft | Qt::AlignTop,
               QString::fromUtf8("キャンセル"));
}

void TDlgSinkou::btnHyouji() {
    repaint(kButtonLeft, height() - 30, cancelBitmap.width(), cancelBitmap.height());
}

void TDlgSinkou::mousePressEvent(QMouseEvent *event) {
    // The caption bar moves the window, as a title bar does.
    if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight) {
        captionGrip_ = event->globalPosition().toPoint() - pos();
        movingByCaption_ = true;
    }
}

void TDlgSinkou::mouseMoveEvent(QMouseEvent *event) {
    if (movingByCaption_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - captionGrip_);
}

void TDlgSinkou::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) movingByCaption_ = false;
}

void TDlgSinkou::paintEvent(QPaintEvent *event) {
    // The line and the button are part of the window's own painting, so they
    // come back after the window was covered; the line is drawn across the
    // whole width, so a shorter text leaves nothing of a longer one.
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Button));
    const QRect caption(0, 0, width(), kCaptionHeight);
    if (event->rect().intersects(caption)) {
        p.fillRect(caption, palette().color(QPalette::Active, QPalette::Highlight));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
        const QRect room = caption.adjusted(4, 0, -4, 0);
        p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, room.width()));
        p.setFont(font());
    }
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(QPoint(0, kCaptionHeight + fontMetrics().ascent()), QString::fromLocal8Bit(text_));
    if (cancelShownFlag) p.drawPixmap(kButtonLeft, height() - 30, cancelBitmap);
    // The dialog's border, also its own.
    p.setPen(palette().color(QPalette::Shadow));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
