// The play/stop button bar: layout, drawing, mouse and keys, on Qt's
// offscreen platform, over the simulated back end.
#include "app/application.h"
#include "playback/mplayer.h"
#include "playback/sim_backend.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
constexpr TButtonSet kPlayStop = {btPlay, btStop};

struct Bar : ::testing::Test {
    std::shared_ptr<media::SimBackend> sim = std::make_shared<media::SimBackend>();
    QWidget window;
    TMediaPlayer *mp = new TMediaPlayer(&window, sim);
    std::vector<std::string> boxes;

    Bar() {
        window.resize(200, 100);
        mp->setGeometry(0, 0, 57, 20);
        window.show();
        ui::setBoxHook([this](const std::string &text, const std::string &, ui::Icon) {
            boxes.push_back(text);
        });
    }
    ~Bar() override { ui::setBoxHook(nullptr); }

    void openSong() {
        mp->SetFileName("song.wav");
        mp->Open();
        sim->log.clear();
    }
    QImage shot() { return mp->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Button k's centre column.
    QPoint centre(int k) { return QPoint(k * 28 + 14, 10); }
};

TEST_F(Bar, LayoutKeepsSharedColumnsAndTheMinimumSize) {
    struct Case {
        TButtonSet visible;
        int w, h, expectW, expectH;
    };
    const Case cases[] = {
        {kPlayStop, 57, 20, 57, 20},                         // the main window's bar: two of 29
        {kPlayStop, 10, 5, 57, 20},                          // never below 29 x 20 a button
        {kPlayStop, 60, 30, 59, 30},                         // W = 59 div 2 + 1 = 30: 2 * 29 + 1
        {kPlayStop, 62, 20, 61, 20},                         // W = 61 div 2 + 1 = 31: 2 * 30 + 1
        {{btPlay}, 40, 25, 40, 25},      {{}, 5, 5, 29, 20}, // none visible counts as one
        {kAllButtons, 100, 20, 253, 20},
    };
    for (const Case &c : cases) {
        mp->SetVisibleButtons(c.visible);
        mp->resize(c.w, c.h);
        EXPECT_EQ(mp->size(), QSize(c.expectW, c.expectH))
            << "case " << (&c - cases) << " at " << c.w << "x" << c.h;
    }
}

TEST_F(Bar, DrawsColouredGlyphsCentredAndShiftsThemWhenPressed) {
    openSong();
    const QRgb green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
    const QRgb face = mp->palette().color(QPalette::Button).rgb();
    QImage img = shot();
    // Play's glyph sits at (6, 2): its inside includes glyph pixel (3, 7);
    // stop's at (28 + 6, 2), inside from (3, 4) to (13, 11).
    EXPECT_EQ(img.pixel(6 + 3, 2 + 7), green);
    EXPECT_EQ(img.pixel(6 + 14, 2 + 7) | 0xFF000000u, 0xFFFFFFFFu); // play's white tip
    EXPECT_EQ(img.pixel(34 + 3, 2 + 4), red);
    EXPECT_EQ(img.pixel(34 + 13, 2 + 11), red);
    EXPECT_EQ(img.pixel(6 + 0, 2 + 0), face); // olive shows the face
    // The shared column and the outline in the frame colour.
    const QRgb frame = mp->palette().color(QPalette::Shadow).rgb();
    EXPECT_EQ(img.pixel(28, 10), frame);
    EXPECT_EQ(img.pixel(0, 0), frame);
    EXPECT_EQ(img.pixel(56, 19), frame);
    // Raised: highlight at the top left, shadow at the bottom right.
    EXPECT_EQ(img.pixel(1, 5), mp->palette().color(QPalette::Light).rgb());
    EXPECT_EQ(img.pixel(27, 5), mp->palette().color(QPalette::Dark).rgb());

    QTest::mousePress(mp, Qt::LeftButton, {}, centre(0));
    img = shot();
    EXPECT_EQ(img.pixel(6 + 3 + 1, 2 + 7 + 1), green);
    EXPECT_EQ(img.pixel(6 + 14 + 1, 2 + 7 + 1) | 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(27, 5), face); // pressed: no shadow on the right
    QTest::mouseRelease(mp, Qt::LeftButton, {}, centre(0));
}

TEST_F(Bar, GlyphFollowsEnabledColouredAndTheWholeBar) {
    const QRgb green = qRgb(0, 255, 0), black = qRgb(0, 0, 0);
    const QRgb face = mp->palette().color(QPalette::Button).rgb();
    const QPoint inside(6 + 5, 2 + 7);
    EXPECT_EQ(shot().pixel(inside), green); // CL
    mp->SetColoredButtons({btStop});
    EXPECT_EQ(shot().pixel(inside), black); // EN
    mp->SetColoredButtons(kAllButtons);
    mp->SetEnabledButtons({btStop});
    EXPECT_EQ(shot().pixel(inside), face); // DI: the face shows through
    mp->SetEnabledButtons(kPlayStop);
    mp->setEnabled(false);
    EXPECT_EQ(shot().pixel(inside), face);
    EXPECT_EQ(shot().pixel(34 + 5, 2 + 7), face);
}

TEST_F(Bar, ClickSlideOffAndBackOn) {
    openSong();
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(sim->log, (Log{"play"}));
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(sim->log, (Log{"play", "stop"}));

    // Off the button before the release: nothing.
    sim->log.clear();
    QTest::mousePress(mp, Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(mp, QPoint(45, 10));
    QTest::mouseRelease(mp, Qt::LeftButton, {}, QPoint(45, 10));
    EXPECT_EQ(sim->log, Log{});
    // Off and back on: plays.
    QTest::mousePress(mp, Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(mp, QPoint(45, 10));
    QTest::mouseMove(mp, centre(0));
    QTest::mouseRelease(mp, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(sim->log, (Log{"play"}));

    // A disabled button takes no press.
    sim->log.clear();
    mp->SetEnabledButtons({btPlay});
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(sim->log, Log{});
}

TEST_F(Bar, ArrowsMoveTheFocusAndSpaceClicks) {
    openSong();
    mp->setFocus();
    QTest::keyClick(mp, Qt::Key_Right);
    QTest::keyClick(mp, Qt::Key_Right); // no button right of stop
    QTest::keyClick(mp, Qt::Key_Space);
    EXPECT_EQ(sim->log, (Log{"stop"}));
    QTest::keyClick(mp, Qt::Key_Left);
    QTest::keyClick(mp, Qt::Key_Left);
    QTest::keyClick(mp, Qt::Key_Space);
    EXPECT_EQ(sim->log, (Log{"stop", "play"}));
    // A click moves the focus too.
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(1));
    sim->log.clear();
    QTest::keyClick(mp, Qt::Key_Space);
    EXPECT_EQ(sim->log, (Log{"stop"}));
}

TEST_F(Bar, OnClickCanSkipTheActionAndOnPostClickFollows) {
    openSong();
    std::vector<std::string> events;
    mp->OnClick = [&](QObject *sender, TMPBtnType b, bool &doDefault) {
        EXPECT_EQ(sender, mp);
        events.push_back("click " + std::to_string(b));
        doDefault = b != btStop;
    };
    mp->OnPostClick = [&](QObject *, TMPBtnType b) {
        events.push_back("post " + std::to_string(b));
    };
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(0));
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(events, (std::vector<std::string>{"click 0", "post 0", "click 2", "post 2"}));
    EXPECT_EQ(sim->log, (Log{"play"}));
}

TEST_F(Bar, NotOpenErrorReachesTheStandardDisplayOnceAndThePressEnds) {
    const QRgb green = qRgb(0, 255, 0);
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(boxes, (std::vector<std::string>{"MCI デバイスがありません."}));
    // Drawn raised again, and the next press works as usual.
    EXPECT_EQ(shot().pixel(6 + 3, 2 + 7), green);
    QTest::mouseMove(mp, centre(0));
    EXPECT_EQ(boxes.size(), 1u);
    openSong();
    QTest::mouseClick(mp, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(sim->log, (Log{"play"}));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(mp->toolTip(), QStringLiteral("再生、停止"));
}

} // namespace
