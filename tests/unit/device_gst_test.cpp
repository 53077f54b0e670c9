// The media device over the real GStreamer back end, on generated files of
// every accepted kind (the folder comes from PINPLY_TEST_MEDIA).
#include "playback/gst_backend.h"
#include "tests/support/test_media.h"
#include "playback/mplayer.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testmedia::gst;
std::string mediaDir() { return testmedia::dir(); }

int msSince(Clock::time_point t) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Waits for the device to stop on its own; false when it did not in time.
bool waitForStop(TMediaPlayer &mp, int timeoutMs) {
    auto t0 = Clock::now();
    while (msSince(t0) < timeoutMs) {
        if (mp.Mode() == media::ModeStop) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct Kind {
    const char *file;
    int32_t width, height; // the picture's size, 0 x 0 for sound
};

void PrintTo(const Kind &k, std::ostream *os) {
    *os << k.file;
}

class DeviceContract : public ::testing::TestWithParam<Kind> {};

TEST_P(DeviceContract, PlaysStopsSeeksAndEnds) {
    const Kind k = GetParam();
    ASSERT_FALSE(mediaDir().empty()) << "PINPLY_TEST_MEDIA is not set";
    QWidget panel;
    panel.resize(360, 248);
    TMediaPlayer mp(nullptr, gst());
    mp.SetDisplay(&panel);
    mp.SetFileName(mediaDir() + "/ok/" + k.file);

    mp.Open();
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_NE(mp.DeviceID(), 0);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
    EXPECT_EQ(mp.Position(), 0);
    const int32_t len = mp.Length();
    // Every generated medium lasts 1.4 to 2 s.
    EXPECT_GE(len, 1350);
    EXPECT_LE(len, 2100);
    EXPECT_EQ(mp.HasVideo(), k.width > 0);
    mp.SetDisplayRect(TRect{0, 0, 0, 0});
    EXPECT_EQ(mp.DisplayRect(), (TRect{0, 0, k.width, k.height}));

    // From the start to the end, in real time.
    auto t0 = Clock::now();
    mp.Play();
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Mode(), media::ModePlay);
    ASSERT_TRUE(waitForStop(mp, len + 3000));
    EXPECT_GE(msSince(t0), len * 8 / 10);
    EXPECT_EQ(mp.Position(), len);
    EXPECT_EQ(mp.Length(), len);

    // Again: from the start.
    mp.Play();
    EXPECT_EQ(mp.Mode(), media::ModePlay);
    EXPECT_LT(mp.Position(), 300);
    std::this_thread::sleep_for(400ms);

    // Stop in the middle: the position stays; play continues from there.
    mp.Stop();
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
    const int32_t stoppedAt = mp.Position();
    EXPECT_GT(stoppedAt, 150);
    EXPECT_LT(stoppedAt, len);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(mp.Position(), stoppedAt);
    mp.Play();
    EXPECT_EQ(mp.Mode(), media::ModePlay);
    EXPECT_GE(mp.Position(), stoppedAt);
    std::this_thread::sleep_for(100ms);

    // A seek while playing leaves the device stopped at the target.
    mp.SetPosition(len / 2);
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
    EXPECT_EQ(mp.Position(), len / 2);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
    EXPECT_EQ(mp.Position(), len / 2);

    // A seek while stopped does not start playback; playing from there runs
    // on to the end (not at once).
    const int32_t late = len * 2 / 3;
    mp.SetPosition(late);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
    EXPECT_EQ(mp.Position(), late);
    t0 = Clock::now();
    mp.Play();
    ASSERT_TRUE(waitForStop(mp, len + 3000));
    EXPECT_GE(msSince(t0), (len - late) * 6 / 10);
    EXPECT_EQ(mp.Position(), len);

    mp.Close();
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.DeviceID(), 0);
}

const Kind kKinds[] = {
    {"song.mid", 0, 0},
    {"song.rmi", 0, 0},
    {"song.midi", 0, 0},
    {"clip.asf", 160, 120},
    {"clip.wm", 160, 120},
    {"tone.wma", 0, 0},
    {"clip.wmv", 160, 120},
    {"tone.wav", 0, 0},
    {"tone.snd", 0, 0},
    {"tone.au", 0, 0},
    {"tone.aif", 0, 0},
    {"tone.aifc", 0, 0},
    {"tone.aiff", 0, 0},
    {"tone.mp3", 0, 0},
    // MPEG-4 video with pixels twice as wide as high.
    {"clip.avi", 320, 120},
    {"clip.mpeg", 160, 120},
    {"clip.mpg", 160, 120},
    {"clip.m1v", 160, 120},
    {"tone.mp2", 0, 0},
    {"tone.mpa", 0, 0},
    {"clip.mpe", 160, 120},
    {"tone.mpga", 0, 0},
};

std::string kindName(const ::testing::TestParamInfo<Kind> &info) {
    std::string name = info.param.file;
    for (char &c : name)
        if (c == '.') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DeviceContract, ::testing::ValuesIn(kKinds), kindName);

} // namespace
