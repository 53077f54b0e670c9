// Handlers that Qt calls and that throw: the exception is shown once by the
// standard error display, caught where Qt called the handler, and the program
// goes on.
#include "app/application.h"
#include "app/timer.h"
#include "playback/mplayer.h"
#include "playback/sim_backend.h"

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

namespace {

struct Guarded : ::testing::Test {
    std::vector<std::string> boxes;
    Guarded() {
        ui::setBoxHook([this](const std::string &text, const std::string &caption, ui::Icon icon) {
            EXPECT_EQ(caption, "ぴのりちゃんPlayer");
            EXPECT_EQ(icon, ui::Icon::Error);
            boxes.push_back(text);
        });
    }
    ~Guarded() override { ui::setBoxHook(nullptr); }
};

TEST_F(Guarded, AButtonClickThatThrowsShowsOneBoxAndTheBarGoesOn) {
    auto sim = std::make_shared<media::SimBackend>();
    QWidget window;
    auto *bar = new TMediaPlayer(&window, sim);
    bar->setGeometry(0, 0, 57, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Nothing is open: the play button's action throws.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(14, 10));
    ASSERT_EQ(boxes, std::vector<std::string>{"MCI デバイスがありません."});

    // The bar took the release: the next click works as any other.
    bar->SetFileName("song.wav");
    bar->Open();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(14, 10));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(sim->log.back(), "play");
}

TEST_F(Guarded, ATimerTickThatThrowsShowsOneBoxAndTheLoopGoesOn) {
    TTimer failing, later;
    int failingTicks = 0, laterTicks = 0;
    failing.OnTimer = [&] {
        ++failingTicks;
        failing.SetInterval(0);
        throw std::runtime_error("壊れた");
    };
    later.OnTimer = [&] {
        ++laterTicks;
        later.SetInterval(0);
    };
    failing.SetInterval(10);
    later.SetInterval(60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return laterTicks == 1; }, 5000));
    EXPECT_EQ(failingTicks, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"壊れた."});
}

} // namespace
