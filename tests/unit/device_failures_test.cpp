// Files no device can play, over the real GStreamer back end: an error code,
// a text of our own and no device, within the bounded wait.
#include "playback/gst_backend.h"
#include "tests/support/test_media.h"
#include "playback/mplayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

using testmedia::gst;
std::string mediaDir() { return testmedia::dir(); }

struct BadFile {
    const char *name; // below bad/
    uint32_t code;    // 0: any failure code
};

void PrintTo(const BadFile &f, std::ostream *os) {
    *os << f.name;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, OpenFailsWithOurTextAndNoDevice) {
    const BadFile f = GetParam();
    ASSERT_FALSE(mediaDir().empty()) << "PINPLY_TEST_MEDIA is not set";
    TMediaPlayer mp(nullptr, gst());
    // A device that is open already is closed by the failed open.
    mp.SetFileName(mediaDir() + "/ok/tone.wav");
    mp.Open();
    ASSERT_NE(mp.DeviceID(), 0);

    mp.SetFileName(mediaDir() + "/bad/" + f.name);
    auto t0 = Clock::now();
    std::string what;
    try {
        mp.Open();
    } catch (const EMCIDeviceError &e) {
        what = e.what();
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_LT(ms, media::GstBackend::kWaitMs + 1000);
    EXPECT_NE(mp.Error(), 0u);
    if (f.code) {
        EXPECT_EQ(mp.Error(), f.code) << what;
    }
    EXPECT_EQ(what, mp.ErrorMessage());
    EXPECT_EQ(what, media::errorTextOf(mp.Error())) << "a text of our own";
    EXPECT_EQ(mp.DeviceID(), 0);
    EXPECT_THROW(mp.Play(), EMCIDeviceError);
}

const BadFile kBad[] = {
    {"empty.mp3", media::ErrFormat},
    {"noise.wav", 0},
    {"noise.mpg", 0},
    {"text.mp3", media::ErrFormat},
    {"notes.mid", 0},
    {"header-only.wav", 0},
    {"truncated.avi", 0},
    {"truncated.wmv", 0},
    {"truncated.aiff", 0},
    {"folder.mp3", media::ErrNotAFile},
    {"pipe.wav", media::ErrNotAFile},
    {"missing.mp3", media::ErrNotFound},
};

std::string badName(const ::testing::TestParamInfo<BadFile> &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(All, BadFiles, ::testing::ValuesIn(kBad), badName);

} // namespace
