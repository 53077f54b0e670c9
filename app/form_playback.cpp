// The playback handlers: open the current entry, watch it play, move on at
// its end, the step buttons, the position bar and the status line.
#include "app/application.h"
#include "app/mein.h"
#include "platform/codepage.h"
#include "platform/guard.h"
#include "platform/text.h"
#include "window/outline.h"

#include <QLineEdit>
#include <QMetaMethod>
#include <QScrollBar>
#include <algorithm>

namespace {

// Extensions whose pictures the window grows to show, in the order tested.
constexpr std::array<std::string_view, 7> kVideoExtensions = {".MPEG", ".MPG", ".M1V", ".MP2",
                                                              ".MPE",  ".WMV", ".AVI"};

bool isVideoExtension(const std::string &path) {
    const std::string ext = plat::asciiUpper(plat::extensionOf(path));
    return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), ext) !=
           kVideoExtensions.end();
}

} // namespace

void TForm1::mediaEturan() {
    const std::string &currentFile = playlist.currentFile;
    openedFile = currentFile;
    MediaPlayer1->SetDisplay(Panel1);
    MediaPlayer1->SetFileName(currentFile);
    openFailed = false;
    try {
        MediaPlayer1->Open();
    } catch (const EMCIDeviceError &) {
        openFailed = true;
        const std::string text = currentFile + " を開こうとして\r\n\r\n" +
                                 MediaPlayer1->ErrorMessage() + "\r\n\r\nというエラーが発生したよ";
        ui::messageBox(text, "Hakobune2 ♪メディアファイルのオープンエラー", ui::Icon::Exclamation);
    }
    if (!openFailed) playTimer->SetInterval(200);
    MediaPlayer1->SetDisplayRect(TRect{0, 0, 0, 0});
    if (isVideoExtension(currentFile)) {
        SetWidth(MediaPlayer1->DisplayRect().Right + 1);
        SetHeight(MediaPlayer1->DisplayRect().Bottom + 201);
        if (width() < 181) SetWidth(181);
        if (height() < 201) SetHeight(201);
        fitPanel(MediaPlayer1->DisplayRect());
    } else {
        SetWidth(181);
        SetHeight(201);
        fitPanel(TRect{});
    }
    MediaPlayer1->SetEnabledButtons({btPlay, btStop});
    MediaPlayer1->Play();
}

void TForm1::fitPanel(const TRect &picture) {
    // A picture larger than the panel would be cut at the panel's edges, and
    // beyond the outline the desktop would show through: the panel and the
    // window's shape take the picture's size, and give it back for the next.
    const int w = std::max(picture.Right, 0), h = std::max(picture.Bottom, 0);
    Panel1->resize(std::max(kPanelWidth, w), std::max(kPanelHeight, h));
    setMask(window::outlineRegion().united(QRect(0, 200, w, h)));
}

void TForm1::playTimerTimer() {
    poll();
    if (isSignalConnected(QMetaMethod::fromSignal(&TForm1::polled))) emit polled(state());
}

void TForm1::poll() {
    if (MediaPlayer1->Error() != 0) {
        playTimer->SetInterval(0);
        return;
    }
    // Asking the mode never raises: a failure would show in Error at the next tick.
    const uint8_t mode = MediaPlayer1->Mode();
    auto show = [this](const char *state) { showStatus(filemeihyouji(state)); };
    auto follow = [this] {
        ScrollBar1->setMaximum(MediaPlayer1->Length());
        ScrollBar1->setValue(MediaPlayer1->Position());
    };
    if (mode == media::ModePlay) {
        show("再生中");
        follow();
        return;
    }
    if (MediaPlayer1->Mode() == media::ModeNotReady) show("準備中");
    if (MediaPlayer1->Mode() == media::ModeStop) {
        if (MediaPlayer1->Position() == MediaPlayer1->Length()) {
            show("完了");
            switch (playlist.endOfMedium(repeatOn)) {
            case TPlaylist::EndAction::Open:
                mediaEturan();
                break;
            case TPlaylist::EndAction::Replay:
                MediaPlayer1->Rewind();
                MediaPlayer1->Play();
                break;
            case TPlaylist::EndAction::Nothing:
                break;
            }
        } else {
            show("停止中");
        }
    }
    follow();
}

void TForm1::ScrollBar1Scroll() {
    const uint8_t mode = MediaPlayer1->Mode();
    MediaPlayer1->SetPosition(ScrollBar1->value());
    if (mode == media::ModePlay) MediaPlayer1->Play();
}

void TForm1::connectScrollBar() {
    // Every notification of the bar seeks to the position it had when the
    // notification came: a step, a page, each move of the thumb (before the
    // bar takes the new value), and the end of the user's action.
    ScrollBar1->setTracking(true);
    connect(ScrollBar1, &QAbstractSlider::actionTriggered, this,
            plat::guard([this](int) { ScrollBar1Scroll(); }));
    ScrollBar1->installEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ScrollBar1 && event->type() == QEvent::MouseButtonRelease) {
        // The end of a scroll action, once the bar has taken its last value.
        QMetaObject::invokeMethod(this, plat::guard([this] { ScrollBar1Scroll(); }),
                                  Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::tugie() {
    if (playlist.tugie(repeatOn)) mediaEturan();
}

void TForm1::modoru() {
    if (playlist.modoru()) mediaEturan();
}

void TForm1::BitBtn1Click() {
    stepBack();
}

void TForm1::BitBtn2Click() {
    stepNext();
}

std::string TForm1::filemeihyouji(const std::string &state) {
    const QString hint = plat::toQString(openedFile);
    // The hint is set anew only when it changes: a hint shown while the
    // pointer rests on the line would otherwise be redone at every tick.
    if (Edit1->toolTip() != hint) Edit1->setToolTip(hint);
    return state + " " + std::to_string(playlist.fileIndex + 1) + "/" +
           std::to_string(playlist.fileCount) + " " + std::string(plat::fileNameOf(openedFile));
}

void TForm1::showStatus(const std::string &text) {
    // The poller shows the same text five times a second; a line edit given
    // its own text again still lays it out anew.
    const QString line = plat::toQString(text);
    if (Edit1->text() != line) Edit1->setText(line);
}

// --- The door for remote controls -------------------------------------------

void TForm1::playMedium() {
    MediaPlayer1->Play();
}

void TForm1::stopMedium() {
    MediaPlayer1->Stop();
}

void TForm1::stepNext() {
    playTimer->SetInterval(0);
    tugie();
}

void TForm1::stepBack() {
    playTimer->SetInterval(0);
    modoru();
}

void TForm1::seekTo(int64_t position) {
    const int32_t length = MediaPlayer1->Length(); // raises when nothing is open
    if (position >= length) {
        // Played to its end, as far as the list is concerned: the bar's seek
        // would play on from there, and the device starts a medium that is at
        // its end again from the start.
        ScrollBar1->setMaximum(length);
        ScrollBar1->setValue(length);
        MediaPlayer1->SetPosition(length);
        if (playTimer->Interval() != 0) playTimerTimer();
        return;
    }
    ScrollBar1->setMaximum(length);
    ScrollBar1->setValue(int(std::max<int64_t>(position, 0)));
    ScrollBar1Scroll();
}

void TForm1::quitPlayer() {
    // A box that waits holds the program in its own loop: it takes its
    // default answer, and once the window has closed so do the boxes that
    // the interrupted handler still raises on its way out. A close that a
    // failed save refuses shows its box as ever.
    ui::answerOpenBoxes();
    pmSyuryoClick();
    if (!isVisible()) ui::answerLaterBoxes();
}

TPlayerState TForm1::state() {
    TPlayerState s;
    s.open = MediaPlayer1->Observe(s.mode, s.position, s.length);
    s.medium = MediaPlayer1->DeviceID();
    s.file = openedFile;
    s.repeatOn = repeatOn;
    s.canNext = playlist.canStepNext(repeatOn);
    s.canPrevious = playlist.canStepBack();
    return s;
}
