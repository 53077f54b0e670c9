/*
 * A media player control: a bar of glyph buttons that drives one device opened through a media
 * back end. Open asks the back end for a device, numbers it and carries its end notices onto the
 * widget's thread. The playback methods check that number and device and store each command's
 * result code in error_, which ErrorMessage turns into text. Pictures go into the Display
 * control's native window, and a watcher reports that window's coming destruction so the picture
 * leaves it first. Mouse and key events press the buttons and run click, which calls OnClick, then
 * the default action, then OnPostClick.
 */
#include "playback/mplayer.h"

#include "platform/guard.h"
#include "platform/image.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <cmath>

// The glyphs live in a static library: their resources need registering.
static void initGlyphResources() {
    // Called from a plain function outside any namespace, as Qt's resource macro requires.
    Q_INIT_RESOURCE(glyphs);
}

namespace {

constexpr const char *kNoDevice = "MCI デバイスがありません";
constexpr const char *kUnknownError = "原因不明のエラー";
constexpr int kMinButtonWidth = 29; // the widest glyph (21) + 8
constexpr int kMinHeight = 20;      // the tallest glyph (16) + 4

// Indexed by the button's number: glyphFor looks images up by TMPBtnType value, so this order must
// follow that enum; Glyphs reads nine entries.
const char *const kButtonNames[] = {"MPPLAY", "MPPAUSE", "MPSTOP",   "MPNEXT", "MPPREV",
                                    "MPSTEP", "MPBACK",  "MPRECORD", "MPEJECT"};

// One glyph; olive pixels are left out and show the button face.
QImage loadGlyph(const char *prefix, int button) {
    // For example, prefix "EN" and button 0 give ":/glyphs/EN_MPPLAY.bmp".
    QImage img(QStringLiteral(":/glyphs/%1_%2.bmp")
                   .arg(QLatin1String(prefix), QLatin1String(kButtonNames[button])));
    if (img.isNull()) return img;
    return plat::keyedOut(img, qRgb(128, 128, 0));
}

// The same glyph drawn at twice the size for scaled screens (null where
// there is none): transparent around the shape, device pixel ratio 2.
QImage loadGlyph2x(const char *prefix, int button) {
    QImage img(QStringLiteral(":/glyphs/%1_%2@2x.png")
                   .arg(QLatin1String(prefix), QLatin1String(kButtonNames[button])));
    // Set even on a null image; glyphFor falls back to the plain glyph when this one is null.
    img.setDevicePixelRatio(2);
    return img;
}

// Built once, by glyphs(), and shared by every player.
struct Glyphs {
    // [kind][button]: kind 0 = CL, 1 = EN, 2 = DI.
    std::array<std::array<QImage, 9>, 3> images, images2x;
    Glyphs() {
        initGlyphResources();
        const char *prefixes[] = {"CL", "EN", "DI"};
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 9; ++b) {
                images[k][b] = loadGlyph(prefixes[k], b);
                images2x[k][b] = loadGlyph2x(prefixes[k], b);
            }
    }
};

const Glyphs &glyphs() {
    // A function-local static: loaded on the first call, which the constructor makes, so the files
    // are read before the first paint.
    static const Glyphs g;
    return g;
}

bool inSet(TButtonSet set, int button) {
    return set.contains(static_cast<TMPBtnType>(button));
}

// Counts the visible buttons from 0 to btEject; bits outside that range are not counted.
int visibleCount(TButtonSet set) {
    int n = 0;
    for (int b = 0; b <= btEject; ++b)
        n += inSet(set, b);
    return n;
}

} // namespace

// Watches the Display control's native window: the device's picture has to
// leave it before the window goes away.
class TMediaPlayer::DisplayWatch : public QObject {
  public:
    // Parented to the player, so it is deleted with it.
    explicit DisplayWatch(TMediaPlayer *owner) : QObject(owner), owner_(owner) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            owner_->displayGone();
        (void)watched;
        // Returning false lets the event go on to the watched object as usual.
        return false;
    }

  private:
    TMediaPlayer *owner_;
};

TMediaPlayer::TMediaPlayer(QWidget *parent, std::shared_ptr<media::Backend> backend)
    : QWidget(parent), backend_(std::move(backend)) {
    glyphs();
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("再生、停止"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(57, 20);
}

TMediaPlayer::~TMediaPlayer() {
    // The close's result is ignored here; the filters come off because the display control may
    // outlive the player.
    if (deviceId_ != 0 && device_) device_->close();
    unwatchDisplay();
}

// ---- Device ----

void TMediaPlayer::checkDevice() const {
    // Commands that need an open device throw here; Position, Mode, Observe and DisplayRect only
    // report the lack instead.
    if (deviceId_ == 0 || !device_) throw EMCIDeviceError(kNoDevice);
}

uintptr_t TMediaPlayer::nativeHandle(QWidget *control) {
    // Asking for winId gives the control a native window if it had none.
    return control ? uintptr_t(control->winId()) : 0;
}

void TMediaPlayer::Open() {
    if (deviceId_ != 0) Close();
    // Whether the close worked or not, only the new device counts from here.
    device_.reset();
    deviceId_ = 0;
    hasVideo_ = false;

    // Video is drawn into X windows; elsewhere (offscreen) there is no host.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // Set before open, as a back end may need its video window while preparing the medium.
    backend_->setVideoHost(x11 && display_ ? nativeHandle(display_) : 0);
    backend_->setVideoScale(display_ ? display_->devicePixelRatioF() : 1.0);
    std::unique_ptr<media::Device> device;
    error_ = backend_->open(fileName_, device);
    if (error_ != 0 || !device) {
        // A back end that reports success without a device still counts as a failure.
        if (error_ == 0) error_ = media::ErrDevice;
        throw EMCIDeviceError(ErrorMessage());
    }
    device_ = std::move(device);
    deviceId_ = nextDeviceId_++;
    // The number is 16-bit and wraps: after 65535 comes 0, which is skipped, so 0 always means no
    // device.
    if (nextDeviceId_ == 0) nextDeviceId_ = 1;
    // The notice comes on a streaming thread: it is carried over to ours.
    // The device closes (and its threads end) before this object goes, and a
    // carried notice that arrives after another open names a device that is
    // gone and is dropped.
    const uint16_t id = deviceId_;
    device_->setEndNotice([this, id] {
        QMetaObject::invokeMethod(
            this, [this, id] { notifyArrived(id); }, Qt::QueuedConnection);
    });

    // hasVideo_ must be set before SetDisplay below, which hands the window over only to a device
    // with video.
    hasVideo_ = device_->hasVideo();
    TRect src;
    error_ = device_->sourceRect(src);
    videoWidth_ = src.Right - src.Left;
    videoHeight_ = src.Bottom - src.Top;
    if (hasVideo_) {
        if (display_) SetDisplay(display_);
        // On a scaled screen the picture in its own size covers more of the
        // server's pixels than it has: the device is told so at once.
        if (display_ && display_->devicePixelRatioF() != 1.0)
            (void)device_->putDestination(toDevice(TRect{0, 0, videoWidth_, videoHeight_}));
        // The destination read back in toolkit pixels becomes the size SetDisplayRect uses for a
        // rectangle with zero Right and Bottom. For example, a 640x480 picture at ratio 2 is
        // placed at 1280x960 server pixels and read back as 640x480.
        TRect r = DisplayRect();
        videoWidth_ = r.Right - r.Left;
        videoHeight_ = r.Bottom - r.Top;
    }
    // Only refreshes error_ with the mode query's result; the mode itself is discarded.
    Mode();
}

void TMediaPlayer::Close() {
    if (deviceId_ == 0 || !device_) return;
    error_ = device_->close();
    // On a failed close the device is kept, so a later Close or the destructor tries again.
    if (error_ == 0) {
        device_.reset();
        deviceId_ = 0;
        hasVideo_ = false;
    }
}

void TMediaPlayer::Play() {
    checkDevice();
    // AutoRewind: at the end of the medium, play starts again from the start.
    if (Position() == Length()) Rewind();
    error_ = device_->play();
}

void TMediaPlayer::Stop() {
    checkDevice();
    error_ = device_->stop();
}

void TMediaPlayer::Rewind() {
    checkDevice();
    (void)device_->seekToStart(); // leaves Error as it was
}

// Without a device this returns 0 and sets ErrNoDevice instead of throwing.
int32_t TMediaPlayer::Position() {
    int32_t value = 0;
    error_ = device_ && deviceId_ ? device_->status(media::StatusItem::Position, value)
                                  : uint32_t(media::ErrNoDevice);
    return value;
}

void TMediaPlayer::SetPosition(int32_t target) {
    checkDevice();
    error_ = device_->seekTo(target);
}

int32_t TMediaPlayer::Length() {
    checkDevice();
    int32_t value = 0;
    error_ = device_->status(media::StatusItem::Length, value);
    return value;
}

uint8_t TMediaPlayer::Mode() {
    int32_t value = 0;
    error_ = device_ && deviceId_ ? device_->status(media::StatusItem::Mode, value)
                                  : uint32_t(media::ErrNoDevice);
    return uint8_t(value);
}

// False without touching error_ when no device is open. The three queries stop at the first
// failure, and only a failure is stored, so a success keeps the previous error_. Outputs after the
// failing query keep what the caller passed.
bool TMediaPlayer::Observe(uint8_t &mode, int32_t &position, int32_t &length) {
    if (deviceId_ == 0 || !device_) return false;
    int32_t m = 0;
    uint32_t failure = device_->status(media::StatusItem::Mode, m);
    if (!failure) failure = device_->status(media::StatusItem::Position, position);
    if (!failure) failure = device_->status(media::StatusItem::Length, length);
    if (failure) error_ = failure;
    mode = uint8_t(m);
    return true;
}

TRect TMediaPlayer::DisplayRect() {
    // An empty rectangle without a video device; error_ is left as it was.
    if (deviceId_ == 0 || !device_ || !hasVideo_) return TRect{};
    TRect r;
    error_ = device_->whereDestination(r);
    return fromDevice(r);
}

// The device places its picture in the server's pixels; the player counts in
// the toolkit's, which a scaled screen makes larger.
TRect TMediaPlayer::toDevice(const TRect &r) const {
    // For example, at k = 1.5 a Right of 101 becomes lround(151.5) = 152; fromDevice turns 152
    // back into lround(101.33) = 101.
    const double k = display_ ? display_->devicePixelRatioF() : 1.0;
    if (k == 1.0) return r;
    auto d = [k](int32_t v) { return int32_t(std::lround(v * k)); };
    return TRect{d(r.Left), d(r.Top), d(r.Right), d(r.Bottom)};
}

TRect TMediaPlayer::fromDevice(const TRect &r) const {
    const double k = display_ ? display_->devicePixelRatioF() : 1.0;
    if (k == 1.0) return r;
    auto l = [k](int32_t v) { return int32_t(std::lround(v / k)); };
    return TRect{l(r.Left), l(r.Top), l(r.Right), l(r.Bottom)};
}

void TMediaPlayer::SetDisplayRect(const TRect &rect) {
    if (deviceId_ == 0 || !device_ || !hasVideo_) return;
    TRect r = rect;
    if (r.Right == 0 && r.Bottom == 0) r = TRect{r.Left, r.Top, videoWidth_, videoHeight_};
    error_ = device_->putDestination(toDevice(r));
}

void TMediaPlayer::SetDisplay(QWidget *control) {
    // With an open video device, the control is kept and watched only if the device accepts its
    // window; a refusal also clears display_.
    if (control && deviceId_ != 0 && device_ && hasVideo_) {
        error_ = device_->setWindow(nativeHandle(control));
        if (error_ == 0) {
            watchDisplay(control);
            display_ = control;
        } else {
            unwatchDisplay();
            display_ = nullptr;
        }
        return;
    }
    // Without such a device the control is only remembered; Open hands it over once a device with
    // video is open.
    if (control != display_) unwatchDisplay();
    display_ = control;
}

void TMediaPlayer::watchDisplay(QWidget *control) {
    // The same control is already watched: nothing to do.
    if (watched_ == control && watch_) return;
    unwatchDisplay();
    // One watcher is made on first use and reused for later controls.
    if (!watch_) watch_ = new DisplayWatch(this);
    watched_ = control;
    watchedWindow_ = control->windowHandle();
    control->installEventFilter(watch_);
    // The filter goes on both the widget and its QWindow, so a surface event sent to either one
    // reaches displayGone.
    if (watchedWindow_) watchedWindow_->installEventFilter(watch_);
}

void TMediaPlayer::unwatchDisplay() {
    // The watcher itself stays, ready for the next watchDisplay.
    if (!watch_) return;
    if (watched_) watched_->removeEventFilter(watch_);
    if (watchedWindow_) watchedWindow_->removeEventFilter(watch_);
    watched_ = nullptr;
    watchedWindow_ = nullptr;
}

void TMediaPlayer::displayGone() {
    // The device stops drawing into the window before the window is destroyed.
    if (deviceId_ != 0 && device_ && hasVideo_) error_ = device_->setWindow(0);
    unwatchDisplay();
    display_ = nullptr;
}

void TMediaPlayer::notifyArrived(uint16_t deviceId) {
    // A notice carried over from an earlier device no longer matches deviceId_ and is dropped, as
    // is any notice while no OnNotify handler is set.
    if (deviceId != deviceId_ || !OnNotify) return;
    plat::guarded([this] { OnNotify(this); });
}

std::string TMediaPlayer::ErrorMessage() const {
    std::string text = backend_->errorText(error_);
    // Codes the back end has no text for, 0 among them, give kUnknownError.
    return text.empty() ? kUnknownError : text;
}

// ---- Button bar ----

int TMediaPlayer::buttonWidth() const {
    int n = std::max(1, visibleCount(visibleButtons_));
    // Neighbouring buttons share one border column. For example, width 57 with two buttons gives
    // 56 / 2 + 1 = 29: the buttons start at 0 and 28.
    return (width() - 1) / n + 1;
}

void TMediaPlayer::correctSize() {
    int n = std::max(1, visibleCount(visibleButtons_));
    // At least kMinButtonWidth for each button, sharing borders.
    int w = std::max(width(), n * (kMinButtonWidth - 1) + 1);
    int bw = (w - 1) / n + 1;
    // Rounds the width to a whole number of buttons. For example, three buttons and width 101 give
    // bw = 34 and w = 100. The resize calls correctSize again, which then finds nothing to change.
    w = n * (bw - 1) + 1;
    int h = std::max(height(), kMinHeight);
    if (w != width() || h != height()) resize(w, h);
}

void TMediaPlayer::SetEnabledButtons(TButtonSet set) {
    // Bits outside kAllButtons are dropped.
    enabledButtons_ = set & kAllButtons;
    update();
}

void TMediaPlayer::SetVisibleButtons(TButtonSet set) {
    visibleButtons_ = set & kAllButtons;
    correctSize();
    update();
}

void TMediaPlayer::SetColoredButtons(TButtonSet set) {
    coloredButtons_ = set & kAllButtons;
    update();
}

const QImage &TMediaPlayer::glyphFor(TMPBtnType button) const {
    // DI when the control or the button is disabled, CL when the button is coloured, else EN.
    const int kind = !isEnabled() || !inSet(enabledButtons_, button) ? 2
                     : inSet(coloredButtons_, button)                ? 0
                                                                     : 1;
    const QImage &sharp = glyphs().images2x[kind][button];
    // The double-size glyph is used only on a scaled screen, and only where such a file exists.
    if (devicePixelRatioF() > 1.0 && !sharp.isNull()) return sharp;
    return glyphs().images[kind][button];
}

void TMediaPlayer::resizeEvent(QResizeEvent *) {
    correctSize();
}

void TMediaPlayer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QPalette &pal = palette();
    // The nearest palette roles to the system colours: window frame, button
    // face, button highlight and button shadow.
    const QColor frame = pal.color(QPalette::Shadow);
    const QColor face = pal.color(QPalette::Button);
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const int W = buttonWidth(), H = height();

    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, width() - 1, height() - 1);

    int k = 0;
    for (int b = 0; b <= btEject; ++b) {
        if (!inSet(visibleButtons_, b)) continue;
        // Each button starts one pixel before the previous one ends, on their shared border.
        const int x = k++ * (W - 1);
        // Drawn down only while the pointer is still over the pressed button.
        const bool down = mouseDown_ && pressed_ && pressedButton_ == b;
        p.fillRect(x, 0, W, H, face);
        p.setPen(frame);
        p.drawRect(x, 0, W - 1, H - 1);
        // Pressed: a shadow on the top and left only. Raised: light on the top and left, shadow on
        // the bottom and right.
        if (down) {
            p.setPen(shadow);
            p.drawLine(x + 1, H - 2, x + 1, 1);
            p.drawLine(x + 1, 1, x + W - 2, 1);
        } else {
            p.setPen(light);
            p.drawLine(x + 1, H - 2, x + 1, 1);
            p.drawLine(x + 1, 1, x + W - 2, 1);
            p.setPen(shadow);
            p.drawLine(x + 2, H - 2, x + W - 3, H - 2);
            p.drawLine(x + W - 2, H - 2, x + W - 2, 2);
        }
        const QImage &glyph = glyphFor(TMPBtnType(b));
        // The glyph and focus rectangle move one pixel down and right while the button is down.
        const int shift = down ? 1 : 0;
        // A double-size image at ratio 2 is centred by half its pixel size, the same as its plain
        // glyph.
        const QSize gs = glyph.deviceIndependentSize().toSize(); // in the bar's pixels
        if (!glyph.isNull())
            p.drawImage(
                QPoint(x + (W / 2 - gs.width() / 2) + shift, H / 2 - gs.height() / 2 + shift),
                glyph);
        if (hasFocus() && focused_ == b) {
            QPen dotted(pal.color(QPalette::WindowText), 1, Qt::DotLine);
            p.setPen(dotted);
            p.drawRect(x + 3 + shift, 3 + shift, W - 7, H - 7);
        }
    }
}

void TMediaPlayer::pressAt(int x) {
    const int W = buttonWidth();
    int k = 0;
    for (int b = 0; b <= btEject; ++b) {
        if (!inSet(visibleButtons_, b)) continue;
        const int start = k++ * (W - 1);
        // The range includes the shared border. Since the first match wins, with W = 29 a click at
        // x = 28 goes to button 0, not button 1.
        if (x < start || x > start + W) continue;
        // A click on a disabled button ends the search without a press.
        if (!inSet(enabledButtons_, b)) return;
        pressedButton_ = TMPBtnType(b);
        if (focused_ != pressedButton_) focused_ = pressedButton_;
        pressRect_ = QRect(start, 0, W, height());
        mouseDown_ = true;
        pressed_ = true;
        update();
        // The grab keeps move and release events coming while the pointer is outside the control.
        grabMouse();
        return;
    }
}

void TMediaPlayer::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) pressAt(int(e->position().x()));
}

// A double click counts as one more press.
void TMediaPlayer::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) pressAt(int(e->position().x()));
}

void TMediaPlayer::mouseMoveEvent(QMouseEvent *e) {
    if (!mouseDown_) return;
    // Leaving the button raises it; releasing outside it runs no click.
    const bool on = pressRect_.contains(e->position().toPoint());
    if (on != pressed_) {
        pressed_ = on;
        update();
    }
}

void TMediaPlayer::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    releaseMouse();
    // The press ends here, before the click's action runs: an action that
    // fails shows its message with the button already up.
    const bool clicked = mouseDown_ && pressed_;
    mouseDown_ = false;
    pressed_ = false;
    update();
    if (clicked) plat::guarded([this] { click(pressedButton_); });
}

void TMediaPlayer::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Space:
        // Only the enabled state is checked; focus moves only among visible buttons.
        if (inSet(enabledButtons_, focused_)) plat::guarded([this] { click(focused_); });
        return;
    case Qt::Key_Left:
        // Focus moves to the nearest visible button on that side and stays put at either end.
        for (int b = focused_ - 1; b >= 0; --b)
            if (inSet(visibleButtons_, b)) {
                focused_ = TMPBtnType(b);
                update();
                break;
            }
        return;
    case Qt::Key_Right:
        for (int b = focused_ + 1; b <= btEject; ++b)
            if (inSet(visibleButtons_, b)) {
                focused_ = TMPBtnType(b);
                update();
                break;
            }
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TMediaPlayer::click(TMPBtnType button) {
    bool doDefault = true;
    // OnClick may clear doDefault to skip the default action.
    if (OnClick) OnClick(this, button, doDefault);
    if (doDefault) {
        switch (button) {
        case btPlay:
            Play();
            break;
        case btStop:
            Stop();
            break;
        default:
            break; // the other kinds are never shown here
        }
    }
    // Runs whether or not the default action ran, but not when Play or Stop throws.
    if (OnPostClick) OnPostClick(this, button);
}
