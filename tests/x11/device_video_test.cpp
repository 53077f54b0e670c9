// The media device on a real X display (Xvfb): video drawn into the display
// panel, and the button bar under real mouse and keyboard input.
#include "playback/gst_backend.h"
#include "playback/mplayer.h"
#include "playback/sim_backend.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string mediaDir() {
    const char *dir = std::getenv("PINPLY_TEST_MEDIA");
    return dir ? dir : "";
}

// The character window's lower part: the bar at (0, 180) and the native
// display panel at (0, 200), 360 x 248, in the panel colour.
struct Window : ::testing::Test {
    QWidget window;
    QWidget *panel = new QWidget(&window);
    TMediaPlayer *mp;
    const QColor panelColour{0xBA, 0xDC, 0xFE};

    explicit Window(std::shared_ptr<media::Backend> backend) {
        mp = new TMediaPlayer(&window, std::move(backend));
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(40, 40, 360, 448);
        mp->setGeometry(0, 180, 57, 20);
        panel->setAttribute(Qt::WA_NativeWindow);
        panel->setGeometry(0, 200, 360, 248);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, panelColour);
        panel->setPalette(pal);
        panel->setAutoFillBackground(true);
        mp->SetDisplay(panel);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The panel as it is on the screen.
    QImage panelShot() {
        QPoint at = panel->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), 360, 248)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

bool near(QRgb a, QColor b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

struct VideoInPanel : Window {
    VideoInPanel() : Window(std::make_shared<media::GstBackend>()) {}
};

TEST_F(VideoInPanel, PictureSitsAtTheTopLeftInItsOwnSize) {
    ASSERT_FALSE(mediaDir().empty()) << "PINPLY_TEST_MEDIA is not set";
    const QColor blue(0x20, 0x50, 0xd0); // the generated pictures' colour
    // MPEG-4 in AVI with pixels twice as wide as high: 320 x 120 on screen.
    mp->SetFileName(mediaDir() + "/ok/clip.avi");
    mp->Open();
    mp->SetDisplayRect(TRect{0, 0, 0, 0});
    ASSERT_EQ(mp->DisplayRect(), (TRect{0, 0, 320, 120}));

    auto pictureShown = [&](const QImage &img) {
        return near(img.pixel(2, 2), blue, 40) && near(img.pixel(317, 117), blue, 40) &&
               near(img.pixel(160, 60), blue, 40) && near(img.pixel(322, 2), panelColour, 3) &&
               near(img.pixel(2, 122), panelColour, 3) && near(img.pixel(350, 240), panelColour, 3);
    };
    QImage img;
    for (int i = 0; i < 100 && !pictureShown(img = panelShot()); ++i)
        QTest::qWait(30);
    EXPECT_TRUE(pictureShown(img))
        << "top left " << std::hex << img.pixel(2, 2) << ", bottom right " << img.pixel(317, 117)
        << ", beside " << img.pixel(322, 2) << ", below " << img.pixel(2, 122);
    mp->Play();
    QTest::qWait(300);
    EXPECT_TRUE(pictureShown(panelShot()));

    // The next open takes the picture out of the panel first.
    mp->SetFileName(mediaDir() + "/ok/tone.wav");
    mp->Open();
    for (int i = 0; i < 100 && !near((img = panelShot()).pixel(2, 2), panelColour, 3); ++i)
        QTest::qWait(30);
    EXPECT_TRUE(near(img.pixel(2, 2), panelColour, 3)) << std::hex << img.pixel(2, 2);
}

TEST_F(VideoInPanel, PanelDestroyedWhileShowingVideoIsSurvived) {
    ASSERT_FALSE(mediaDir().empty());
    mp->SetFileName(mediaDir() + "/ok/clip.wmv");
    mp->Open();
    mp->SetDisplayRect(TRect{0, 0, 0, 0});
    mp->Play();
    QTest::qWait(200);
    delete panel;
    QTest::qWait(300); // the sink keeps drawing, now out of sight
    EXPECT_EQ(mp->Display(), nullptr);
    EXPECT_EQ(mp->Mode(), media::ModePlay);
    mp->Close();
}

// The list that once stopped at its start now and then with a picture on
// screen (MPEG program streams, one from a DVD), played entry after entry as
// the player's poller does: each reaches its end, every round.
TEST_F(VideoInPanel, ShortMpegFilesPlayToTheirEnd) {
    ASSERT_FALSE(mediaDir().empty());
    const std::string d = mediaDir() + "/list/";
    const std::string list[] = {d + "1-before.wav", d + "2-short.mpg", d + "3-after.wav",
                                d + "dvd.mpeg"};
    for (int round = 0; round < 2; ++round) {
        for (const auto &file : list) {
            mp->SetDisplay(panel);
            mp->SetFileName(file);
            ASSERT_NO_THROW(mp->Open()) << file << ": " << mp->ErrorMessage();
            mp->SetDisplayRect(TRect{0, 0, 0, 0});
            mp->Play();
            const int32_t len = mp->Length();
            bool ended = false;
            for (int t = 0; !ended && t < len + 2 * int(media::StallWatch::kStill.count());
                 t += 200) {
                QTest::qWait(200);
                ASSERT_EQ(mp->Error(), 0u)
                    << file << " (round " << round << ") at " << mp->Position() << " of " << len;
                ended = mp->Mode() == media::ModeStop && mp->Position() == mp->Length();
            }
            ASSERT_TRUE(ended) << file << " (round " << round << ") stayed at " << mp->Position()
                               << " of " << len;
        }
    }
}

// Real input through the X server (xdotool).
struct BarInput : Window {
    std::shared_ptr<media::SimBackend> sim;
    BarInput() : BarInput(std::make_shared<media::SimBackend>()) {}
    explicit BarInput(std::shared_ptr<media::SimBackend> s) : Window(s), sim(std::move(s)) {
        mp->SetFileName("song.wav");
        mp->Open();
        sim->log.clear();
    }
    void xdo(const QStringList &args) {
        ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
        QTest::qWait(60);
    }
    QStringList moveTo(int x, int y) {
        QPoint p = mp->mapToGlobal(QPoint(x, y));
        return {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())};
    }
};

TEST_F(BarInput, ClicksAndSlidingOff) {
    using Log = std::vector<std::string>;
    xdo(moveTo(14, 10));
    xdo({"click", "1"});
    EXPECT_EQ(sim->log, (Log{"play"}));
    xdo(moveTo(42, 10));
    xdo({"click", "1"});
    EXPECT_EQ(sim->log, (Log{"play", "stop"}));

    sim->log.clear();
    xdo(moveTo(14, 10));
    xdo({"mousedown", "1"});
    xdo(moveTo(14, 60)); // off the bar, into the panel
    xdo({"mouseup", "1"});
    EXPECT_EQ(sim->log, Log{});
    xdo(moveTo(14, 10));
    xdo({"mousedown", "1"});
    xdo(moveTo(42, 10));
    xdo(moveTo(20, 12)); // back on play
    xdo({"mouseup", "1"});
    EXPECT_EQ(sim->log, (Log{"play"}));
}

TEST_F(BarInput, KeysMoveTheFocusAndClick) {
    using Log = std::vector<std::string>;
    mp->setFocus();
    QTest::qWait(50);
    ASSERT_TRUE(mp->hasFocus());
    xdo({"key", "Right", "Right", "space"});
    EXPECT_EQ(sim->log, (Log{"stop"}));
    xdo({"key", "Left", "space"});
    EXPECT_EQ(sim->log, (Log{"stop", "play"}));
}

} // namespace
