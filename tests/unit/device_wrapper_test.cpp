// TMediaPlayer's device operations over the simulated back end: what each
// operation sends, which need a device, and what they leave in Error.
#include "playback/mplayer.h"
#include "playback/sim_backend.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

namespace {

using media::SimBackend;
using media::SimScript;
using Log = std::vector<std::string>;

// Each test gets a fresh SimBackend that the player shares, so the test can script how a file
// behaves and then read the sim's command log, its status-query count and its count of closes.
struct Wrapper : ::testing::Test {
    std::shared_ptr<SimBackend> sim = std::make_shared<SimBackend>();
    TMediaPlayer mp{nullptr, sim};

    // Open throws EMCIDeviceError when the open fails, so tests that expect a failure wrap this
    // helper in EXPECT_THROW or a try block.
    void open(const std::string &path) {
        mp.SetFileName(path);
        mp.Open();
    }
};

TEST_F(Wrapper, OperationsWithoutADeviceRaiseBeforeSendingAnything) {
    // The failed open leaves the player with no device and a nonzero code in Error, which is saved
    // below to show that the raising operations leave it untouched.
    sim->script("bad.wav", SimScript{.openError = media::ErrDamaged});
    EXPECT_THROW(open("bad.wav"), EMCIDeviceError);
    const uint32_t before = mp.Error();
    // The log is cleared here, so a still-empty log after the loop shows that every operation
    // raised before sending anything to the back end.
    sim->log.clear();
    const std::vector<std::pair<const char *, std::function<void()>>> ops = {
        {"Play", [&] { mp.Play(); }},     {"Stop", [&] { mp.Stop(); }},
        {"Rewind", [&] { mp.Rewind(); }}, {"seek", [&] { mp.SetPosition(100); }},
        {"Length", [&] { mp.Length(); }},
    };
    for (const auto &[name, op] : ops) {
        try {
            op();
            ADD_FAILURE() << name << " did not raise";
        } catch (const EMCIDeviceError &e) {
            EXPECT_STREQ(e.what(), "MCI デバイスがありません") << name;
        }
        EXPECT_EQ(mp.Error(), before) << name;
    }
    EXPECT_EQ(sim->log, Log{});

    // Mode and Position do not raise; Error says that they failed.
    EXPECT_NO_THROW(mp.Mode());
    EXPECT_NE(mp.Error(), 0u);
    EXPECT_NO_THROW(mp.Position());
    EXPECT_NE(mp.Error(), 0u);
    // Without a device with video DisplayRect is only zeros.
    mp.SetDisplayRect(TRect{1, 2, 3, 4});
    EXPECT_EQ(mp.DisplayRect(), TRect{});
    EXPECT_EQ(sim->log, Log{});
}

TEST_F(Wrapper, OpenClosesFirstAppliesTheDisplayAndEndsWithAModeQuery) {
    QWidget panel;
    mp.SetDisplay(&panel);
    // The two files have different picture sizes, so the 160 x 120 rectangle seen after the second
    // open can only come from the new device.
    sim->script("a.avi", SimScript{.lengthMs = 3000, .videoW = 320, .videoH = 240});
    sim->script("b.avi", SimScript{.lengthMs = 2000, .videoW = 160, .videoH = 120});
    open("a.avi");
    const uint16_t first = mp.DeviceID();
    EXPECT_NE(first, 0);
    EXPECT_TRUE(mp.HasVideo());
    EXPECT_EQ(sim->currentWindow(), uintptr_t(panel.winId()));
    EXPECT_EQ(mp.Display(), &panel);
    EXPECT_EQ(mp.DisplayRect(), (TRect{0, 0, 320, 240}));

    sim->log.clear();
    // Reopening must add exactly one status query, the Mode query that ends Open.
    int queries = sim->statusQueries;
    open("b.avi");
    // The old device is closed before the new file is opened.
    ASSERT_GE(sim->log.size(), 2u);
    EXPECT_EQ(sim->log[0], "close");
    EXPECT_EQ(sim->log[1], "open b.avi");
    EXPECT_NE(mp.DeviceID(), first);
    EXPECT_EQ(sim->statusQueries, queries + 1); // the closing Mode query

    // (0, 0, 0, 0) places the picture at the top left in its own size.
    mp.SetDisplayRect(TRect{0, 0, 0, 0});
    EXPECT_EQ(sim->log.back(), "put 0 0 160 120");
    EXPECT_EQ(mp.DisplayRect(), (TRect{0, 0, 160, 120}));
    mp.SetDisplayRect(TRect{5, 6, 50, 60});
    EXPECT_EQ(sim->log.back(), "put 5 6 50 60");
}

TEST_F(Wrapper, ErrorAfterOpenIsTheModeQuerys) {
    sim->script("odd.wav", SimScript{.statusError = media::ErrPlayback});
    open("odd.wav");
    EXPECT_NE(mp.DeviceID(), 0);
    EXPECT_EQ(mp.Error(), media::ErrPlayback);
}

TEST_F(Wrapper, SoundHasNoPictureRectangle) {
    QWidget panel;
    mp.SetDisplay(&panel);
    open("song.wav");
    EXPECT_FALSE(mp.HasVideo());
    sim->log.clear();
    mp.SetDisplayRect(TRect{0, 0, 0, 0});
    EXPECT_EQ(mp.DisplayRect(), TRect{});
    EXPECT_EQ(sim->log, Log{}); // no window, no placing
}

// Play continues from where it stopped, unless the device stands at its length. advance(5000) runs
// past the 1000 ms length, so the device stops at the end, and the next Play sends rewind before
// play.
TEST_F(Wrapper, PlayRewindsOnlyAtTheEnd) {
    sim->script("s.wav", SimScript{.lengthMs = 1000});
    open("s.wav");
    mp.Play();
    sim->advance(400);
    mp.Stop();
    EXPECT_EQ(mp.Position(), 400);
    sim->log.clear();
    mp.Play(); // continues
    EXPECT_EQ(sim->log, (Log{"play"}));
    sim->advance(5000);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
    EXPECT_EQ(mp.Position(), mp.Length());
    sim->log.clear();
    mp.Play(); // at the end: from the start
    EXPECT_EQ(sim->log, (Log{"rewind", "play"}));
    EXPECT_EQ(mp.Mode(), media::ModePlay);
}

TEST_F(Wrapper, RewindLeavesErrorAlonePlayAndSeekSetIt) {
    // With playError set, each play reports ErrPlayback. Rewind keeps that code, but a successful
    // seek sets Error back to 0 and leaves the device stopped at the target.
    sim->script("s.wav", SimScript{.lengthMs = 1000, .playError = media::ErrPlayback});
    open("s.wav");
    mp.Play();
    EXPECT_EQ(mp.Error(), media::ErrPlayback);
    mp.Rewind();
    EXPECT_EQ(mp.Error(), media::ErrPlayback);
    mp.SetPosition(500);
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Position(), 500);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
}

TEST_F(Wrapper, ErrorMessageFallsBackForCodesWithoutText) {
    // 9999 has no text of its own, so the exception carries the fallback text while Error keeps
    // the raw code.
    sim->script("x.wav", SimScript{.openError = 9999});
    try {
        open("x.wav");
        FAIL() << "no error";
    } catch (const EMCIDeviceError &e) {
        EXPECT_STREQ(e.what(), "原因不明のエラー");
    }
    EXPECT_EQ(mp.Error(), 9999u);
    sim->script("y.wav", SimScript{.openError = media::ErrNotFound});
    EXPECT_THROW(open("y.wav"), EMCIDeviceError);
    EXPECT_EQ(mp.ErrorMessage(), "ファイルが見つかりません");
}

TEST_F(Wrapper, DisplayDestroyedWhileOpenTakesThePictureOut) {
    // The panel is deleted while the device is open; the player must then take the picture off the
    // window and forget the widget, so Display returns null.
    auto *panel = new QWidget;
    // Calling winId creates the native window up front, so the id checked after the open is the
    // same one the sim received.
    panel->winId();
    mp.SetDisplay(panel);
    sim->script("v.avi", SimScript{.videoW = 10, .videoH = 10});
    open("v.avi");
    EXPECT_EQ(sim->currentWindow(), uintptr_t(panel->winId()));
    delete panel;
    EXPECT_EQ(sim->currentWindow(), 0u);
    EXPECT_EQ(mp.Display(), nullptr);
}

TEST(WrapperLifetime, DestructionClosesTheOpenDevice) {
    // The sim outlives the player's scope, so its close count can show that the destructor alone
    // closed the device.
    auto sim = std::make_shared<SimBackend>();
    {
        TMediaPlayer mp(nullptr, sim);
        mp.SetFileName("a.wav");
        mp.Open();
        EXPECT_EQ(sim->closes, 0);
    }
    EXPECT_EQ(sim->closes, 1);
    EXPECT_EQ(sim->current(), nullptr);
}

} // namespace
