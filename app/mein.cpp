// The main window: layout, start-up, closing, painting and mouse plumbing.
#include "app/mein.h"

#include "app/application.h"
#include "app/artwork.h"
#include "app/help.h"
#include "platform/desktop.h"
#include "platform/guard.h"
#include "platform/toplevel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>
#include <cstdio>

TForm1 *Form1 = nullptr;

namespace {
QColor fromBgr(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}
} // namespace

// --- TForm1 -----------------------------------------------------------------

TForm1::TForm1(const std::vector<std::string> &args, std::shared_ptr<media::Backend> backend)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), args_(args) {
    Form1 = this;
    setObjectName("Form1");
    setWindowTitle(ui::kAppTitle);
    setWindowIcon(programIcon());
    setToolTip("ぴのりちゃんを右ボタンドラッグで移動");
    QFont font("ＭＳ Ｐゴシック");
    font.setPixelSize(12);
    setFont(font);
    setAttribute(Qt::WA_OpaquePaintEvent);
    move(196, 97);
    resize(360, 449); // the designed client area; cut at show

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 200, kPanelWidth, kPanelHeight);
    Panel1->setAttribute(Qt::WA_NativeWindow); // the video is drawn into it
    Panel1->setAutoFillBackground(true);
    {
        QPalette pal = Panel1->palette();
        pal.setColor(QPalette::Window, QColor(Qt::gray));
        Panel1->setPalette(pal);
    }

    Image1 = new TImage(this);
    Image1->setObjectName("Image1");
    Image1->move(0, 0);
    Image1->setPicture(characterPicture(plat::screenDepth()));
    // The larger picture costs its decoding only where a screen is scaled.
    if (qApp->devicePixelRatio() > 1.0)
        Image1->setPicture2x(characterPicture2x(plat::screenDepth()));
    Image1->lower(); // beneath the other controls

    BitBtn1 = new TBitBtn(this, TBitBtn::blGlyphLeft);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(119, 144, 24, 17);
    BitBtn1->setToolTip("前のファイルへ");
    BitBtn1->setGlyph(prevArrowStrip());
    if (qApp->devicePixelRatio() > 1.0) BitBtn1->setGlyph2x(prevArrowStrip2x());
    connect(BitBtn1, &QPushButton::clicked, this, plat::guard([this] { BitBtn1Click(); }));

    BitBtn2 = new TBitBtn(this, TBitBtn::blGlyphRight);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(143, 144, 24, 17);
    BitBtn2->setToolTip("次のファイルへ");
    BitBtn2->setGlyph(nextArrowStrip());
    if (qApp->devicePixelRatio() > 1.0) BitBtn2->setGlyph2x(nextArrowStrip2x());
    connect(BitBtn2, &QPushButton::clicked, this, plat::guard([this] { BitBtn2Click(); }));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(0, 161, 180, 20);
    Edit1->setReadOnly(true);

    MediaPlayer1 = new TMediaPlayer(this, std::move(backend));
    MediaPlayer1->setObjectName("MediaPlayer1");
    MediaPlayer1->setGeometry(0, 180, 57, 20);
    MediaPlayer1->setToolTip("再生、停止");
    MediaPlayer1->SetVisibleButtons({btPlay, btStop});
    MediaPlayer1->SetEnabledButtons({btPlay, btStop});
    MediaPlayer1->AutoEnable = false;
    MediaPlayer1->SetDisplay(Panel1);

    ScrollBar1 = new TScrollBar(Qt::Horizontal, this);
    ScrollBar1->setObjectName("ScrollBar1");
    ScrollBar1->setGeometry(58, 182, 121, 17);
    ScrollBar1->setToolTip("進行位置");
    ScrollBar1->setRange(0, 1);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(10);
    ScrollBar1->setValue(0);
    connectScrollBar();

    setTabOrder(Panel1, MediaPlayer1);
    setTabOrder(MediaPlayer1, ScrollBar1);
    setTabOrder(ScrollBar1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    Timer1 = new TTimer(this);
    Timer2 = new TTimer(this);
    Timer3 = new TTimer(this);
    playTimer = new TTimer(this);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    Timer3->OnTimer = [this] { Timer3Timer(); };
    playTimer->OnTimer = [this] { playTimerTimer(); };
    // The end of a medium is acted on when the device reports it, not at the
    // next tick: one extra run of the poller, which finds it stopped at its
    // end and moves on. A stopped poller stays stopped.
    MediaPlayer1->OnNotify = [this](QObject *) {
        if (playTimer->Interval() != 0) playTimerTimer();
    };
    Timer1->SetInterval(100);
    Timer2->SetInterval(100);
    Timer3->SetInterval(100);
    watchForeground();

    buildMenu();
    connectMenu();
    makeIntakeComponents();

    placeCheck_.setSingleShot(true);
    connect(&placeCheck_, &QTimer::timeout, this, plat::guard([this] {
        if (!rightDragging) takeServerPlace();
    }));
}

TForm1::~TForm1() {
    plat::onForegroundChange(nullptr);
    if (Form2 == help_.get()) Form2 = nullptr;
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::buildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setSeparatorsCollapsible(false);
    // The checked repeat item shows its icon pressed in, not a check mark:
    // the "windows" style draws a checked item with an icon that way, where
    // Fusion draws a flat frame.
    if (PopupMenu1->style()->name().compare("windows", Qt::CaseInsensitive) != 0) {
        if (QStyle *windows = QStyleFactory::create("windows")) {
            windows->setParent(PopupMenu1);
            PopupMenu1->setStyle(windows);
        }
    }
    auto item = [this](const char *caption, int image) {
        QAction *a = PopupMenu1->addAction(menuIcon(image), QString::fromUtf8(caption));
        a->setIconVisibleInMenu(true);
        return a;
    };
    pmOpen = item("ファイルを開く(&O)", 0);
    pmfoldOpen = item("フォルダを開く(&F)", 1);
    N2 = PopupMenu1->addSeparator();
    pmKurikaesi = item("繰り返しする(&R)", 2);
    pmKurikaesi->setCheckable(true);
    pmVajHel = item("バージョン＆ヘルプ(&H)", 3);
    pmSaisyou = item("最小化(&S)", 4);
    pmCansel = item("キャンセル(&C)", 5);
    N1 = PopupMenu1->addSeparator();
    pmSyuryo = item("Playerの終了(&X)", 6);
}

void TForm1::SetColor(uint32_t bgr) {
    color_ = bgr;
    update();
}

void TForm1::SetWidth(int w) {
    resize(w, height());
}
void TForm1::SetHeight(int h) {
    resize(width(), h);
}
void TForm1::SetTop(int y) {
    move(x(), y);
}
void TForm1::SetLeft(int x) {
    move(x, y());
}

void TForm1::FormShow() {
    setAcceptDrops(true);
    mainWindowHandle = plat::windowId(this);
    dragOffsetX = dragOffsetY = 0;
    rightDownX = rightDownY = 0;
    rightDragging = leftHeld = longPress = false;
    holdTicks = flashTicks = 0;
    Timer1->SetInterval(0);
    Timer2->SetInterval(0);
    SetColor(kCyan);
    repeatOn = 0;
    loadSettings();
    // Pin the place for the window manager: without it a stored (0, 0), the
    // toolkit's default, lets the manager choose a place of its own, and a
    // reparenting manager can leave the toolkit believing the window is at
    // its frame's origin.
    if (QWindow *w = windowHandle()) w->setFramePosition(pos());
    SetWidth(181);
    SetHeight(201);
    {
        QPalette pal = Panel1->palette();
        pal.setColor(QPalette::Window, fromBgr(kPanelColour));
        Panel1->setPalette(pal);
    }
    playlist.fileCount = 0;
    playlist.fileIndex = 0;
    makeRgn();
    setMask(windowRegion);
    takeCommandLine();
}

void TForm1::FormCloseQuery(bool &canClose) {
    try {
        MediaPlayer1->Stop();
    } catch (const EMCIDeviceError &) {
        // Nothing was open: there is nothing to stop.
    }
    Timer1->SetInterval(0);
    // The toolkit's idea of the place can be stale for a moment after the
    // window manager has taken the window; the settings get where the
    // window really is.
    takeServerPlace();
    saveSettings();
    canClose = true;
}

void TForm1::showEvent(QShowEvent *) {
    if (shown_) return;
    shown_ = true;
    // Mapped right after this, on the place that FormShow gives it, also
    // where the window manager takes no move made before the mapping.
    const plat::PlaceBeforeMapping placing(this);
    plat::guarded([this] { FormShow(); });
}

int TForm1::endSession() {
    int status = 0;
    if (!ending_) {
        ending_ = true;
        try {
            bool canClose = true;
            FormCloseQuery(canClose);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "pinply: %s\n", e.what());
            status = 1;
        }
    }
    close();
    return status;
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Refused until the close request has run through (at the end of the
    // session it has run already): a failed save leaves the window open.
    event->ignore();
    bool canClose = true;
    if (ending_ || (plat::guarded([&] { FormCloseQuery(canClose); }) && canClose)) {
        event->accept();
        // A folder search runs the window's events: one under way when the
        // window closes (a close from the menu or the session, say) ends now.
        FindFile1->CancelRequested = true;
    }
}

void TForm1::moveEvent(QMoveEvent *event) {
    followServerPlace(event->spontaneous());
}

void TForm1::resizeEvent(QResizeEvent *event) {
    followServerPlace(event->spontaneous());
}

void TForm1::followServerPlace(bool spontaneous) {
    // A window manager that reparents the window can leave the toolkit with
    // a stale idea of where it is (the frame's place before it was moved into
    // position), and the next resize would then move the window there. Once
    // changes from outside have settled, take the server's word for the
    // place, as long as the toolkit agrees with it about the size. Never
    // during a drag of ours, whose own moves may still be on their way.
    if (!spontaneous || rightDragging) return;
    placeCheck_.start(250); // afresh: 250 ms after the last change
}

void TForm1::takeServerPlace() {
    int sx = 0, sy = 0, sw = 0, sh = 0;
    if (!plat::screenGeometry(plat::windowId(this), sx, sy, sw, sh)) return;
    // The server counts in device pixels. On a scaled screen the toolkit's
    // pixels are larger, counted from the screen's corner, which is the same
    // point in both.
    const qreal scale = devicePixelRatioF();
    if (QSize(sw, sh) != size() * scale) return;
    const QPoint corner = screen() ? screen()->geometry().topLeft() : QPoint();
    const QPoint place = (QPoint(sx, sy) - corner) * (1.0 / scale) + corner;
    if (place != pos()) move(place);
}

void TForm1::paintEvent(QPaintEvent *) {
    QPainter canvas(this);
    canvas.fillRect(rect(), fromBgr(color_));
    plat::guarded([&] { FormPaint(canvas); });
}

// Mouse messages on the window's own surface. None of them is passed on, so
// they make no other mouse event and no default menu.
void TForm1::mousePressEvent(QMouseEvent *e) {
    plat::guarded([&] {
        if (e->button() == Qt::RightButton)
            WMRButtonDown();
        else if (e->button() == Qt::LeftButton)
            WMLButtonDown();
    });
}

void TForm1::mouseDoubleClickEvent(QMouseEvent *) {
    // A second press that arrives as a double-click is no gesture.
}

void TForm1::mouseMoveEvent(QMouseEvent *e) {
    const bool rightAlone = e->buttons() == Qt::RightButton &&
                            !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    plat::guarded([&] { WMMouseMove(rightAlone); });
}

void TForm1::mouseReleaseEvent(QMouseEvent *e) {
    plat::guarded([&] {
        if (e->button() == Qt::RightButton) {
            WMRButtonUp();
        } else if (e->button() == Qt::LeftButton) {
            // The left button is not captured: a release away from the
            // window's outline belongs to whatever lies there.
            if (!mask().contains(e->position().toPoint()) && !mask().isEmpty()) return;
            WMLButtonUp();
        }
    });
}
