// Opens the current entry, watches it play, and moves on at its end.
#include "app/application.h"
#include "app/mein.h"
#include "platform/codepage.h"

#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

namespace {

// Extensions whose pictures the window grows to show.
constexpr std::array<std::string_view, 7> kVideoExtensions = {".MPEG", ".MPG", ".M1V", ".MP2",
                                                              ".MPE",  ".WMV", ".AVI"};

bool isVideoExtension(const std::string &path) {
    const std::string ext = plat::asciiUpper(plat::extensionOf(path));
    return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), ext) !=
           kVideoExtensions.end();
}

QString fromLocal(const std::string &s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

void TForm1::mediaEturan() {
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
    } else {
        SetWidth(181);
        SetHeight(201);
    }
    MediaPlayer1->SetEnabledButtons(btnBit(btPlay) | btnBit(btStop));
    MediaPlayer1->Play();
}

void TForm1::playTimerTimer() {
    if (MediaPlayer1->Error() != 0) {
        playTimer->SetInterval(0);
        return;
    }
    // Asking the mode never raises: a failure would show in Error at the next tick.
    const uint8_t mode = MediaPlayer1->Mode();
    auto show = [this](const char *state) { Edit1->setText(fromLocal(filemeihyouji(state))); };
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
            if (fileCount != 1) {
                tugie();
            } else if (repeatOn == 1) {
                MediaPlayer1->Rewind();
                MediaPlayer1->Play();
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
            [this](int) { ScrollBar1Scroll(); });
    ScrollBar1->installEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ScrollBar1 && event->type() == QEvent::MouseButtonRelease) {
        // The end of a scroll action, once the bar has taken its last value.
        QMetaObject::invokeMethod(
            this, [this] { ScrollBar1Scroll(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
