// Every medium comes to an end: a list with media that used to play for ever
// (AIFF files cut short, a short MPEG-1 program stream between WAV files)
// plays through over the real GStreamer back end, and the watch that ends a
// device that stops making progress.
#include "playback/gst_backend.h"
#include "playback/mplayer.h"
#include "tests/support/test_media.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Opens and plays each entry the way the player's poller does (a tick every
// 200 ms; the next entry at the tick that finds the device stopped at its
// length), three times round.
TEST(List, PlaysThroughToTheEnd) {
    ASSERT_FALSE(testmedia::dir().empty()) << "PINPLY_TEST_MEDIA is not set";
    const std::string d = testmedia::dir();
    const std::string list[] = {d + "/list/1-before.wav", d + "/broken/cut50.aif",
                                d + "/list/2-short.mpg",  d + "/broken/cut90.aiff",
                                d + "/broken/cut10.aifc", d + "/list/3-after.wav"};
    QWidget panel;
    panel.resize(360, 248);
    TMediaPlayer mp(nullptr, testmedia::gst());
    for (int round = 0; round < 3; ++round) {
        for (const auto &file : list) {
            mp.SetDisplay(&panel);
            mp.SetFileName(file);
            ASSERT_NO_THROW(mp.Open()) << file << ": " << mp.ErrorMessage();
            mp.SetDisplayRect(TRect{0, 0, 0, 0});
            mp.Play();
            const int32_t len = mp.Length();
            const auto give =
                Clock::now() + std::chrono::milliseconds(len) + 2 * media::StallWatch::kStill;
            bool ended = false;
            while (!ended && Clock::now() < give) {
                std::this_thread::sleep_for(200ms);
                ASSERT_EQ(mp.Error(), 0u) << file << ": " << mp.ErrorMessage();
                ended = mp.Mode() == media::ModeStop && mp.Position() == mp.Length();
            }
            ASSERT_TRUE(ended) << file << " (round " << round << ") stayed at " << mp.Position()
                               << " of " << len;
        }
    }
}

// The watch's verdicts on a sequence of position samples.
struct Samples {
    const char *what;
    int64_t end;                             // ns
    std::vector<std::pair<int, int64_t>> at; // ms since start, position in ns
    bool buffering;
    media::StallWatch::Verdict verdict; // after the last sample
};

void PrintTo(const Samples &s, std::ostream *os) {
    *os << s.what;
}

class Watch : public ::testing::TestWithParam<Samples> {};

TEST_P(Watch, Verdict) {
    const Samples &s = GetParam();
    media::StallWatch watch;
    const auto t0 = Clock::now();
    watch.start(t0, 0);
    media::StallWatch::Verdict v = media::StallWatch::Moving;
    for (auto [ms, pos] : s.at)
        v = watch.sample(t0 + std::chrono::milliseconds(ms), pos, s.end, s.buffering);
    EXPECT_EQ(v, s.verdict);
}

constexpr int64_t kSec = 1000000000;
const int kStill = int(media::StallWatch::kStill.count());

INSTANTIATE_TEST_SUITE_P(
    Sequences, Watch,
    ::testing::Values(Samples{"moving",
                              10 * kSec,
                              {{1000, kSec}, {5000, 5 * kSec}, {9000, 9 * kSec}},
                              false,
                              media::StallWatch::Moving},
                      Samples{"still for less than the watch time",
                              10 * kSec,
                              {{1000, kSec}, {1000 + kStill - 100, kSec}},
                              false,
                              media::StallWatch::Moving},
                      Samples{"still in the middle",
                              10 * kSec,
                              {{1000, kSec}, {1000 + kStill, kSec}},
                              false,
                              media::StallWatch::Broken},
                      Samples{"still at the very end",
                              10 * kSec,
                              {{9900, 9900000000}, {9900 + kStill, 9900000000}},
                              false,
                              media::StallWatch::Ended},
                      Samples{"still while buffering",
                              10 * kSec,
                              {{1000, kSec}, {1000 + kStill, kSec}},
                              true,
                              media::StallWatch::Moving},
                      Samples{"no position to be had",
                              10 * kSec,
                              {{1000, -1}, {1000 + kStill, -1}},
                              false,
                              media::StallWatch::Moving}),
    [](const auto &info) {
        std::string name = info.param.what;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

} // namespace
