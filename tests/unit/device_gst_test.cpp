// The media device over the real GStreamer back end, on generated files of
// every accepted kind and the sample formats, codecs and layouts these
// commonly carry (the folder comes from PINPLY_TEST_MEDIA).
#include "playback/gst_backend.h"
#include "playback/mplayer.h"
#include "tests/support/test_media.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testmedia::gst;
std::string mediaDir() {
    return testmedia::dir();
}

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
    const char *file;      // below the media folder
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
    mp.SetFileName(mediaDir() + "/" + k.file);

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
    {"ok/song.mid", 0, 0},
    {"ok/song.rmi", 0, 0},
    {"ok/song.midi", 0, 0},
    {"ok/clip.asf", 160, 120},
    {"ok/clip.wm", 160, 120},
    {"ok/tone.wma", 0, 0},
    {"ok/clip.wmv", 160, 120},
    {"ok/tone.wav", 0, 0},
    {"ok/tone.snd", 0, 0},
    {"ok/tone.au", 0, 0},
    {"ok/tone.aif", 0, 0},
    {"ok/tone.aifc", 0, 0},
    {"ok/tone.aiff", 0, 0},
    {"ok/tone.mp3", 0, 0},
    // MPEG-4 video with pixels twice as wide as high.
    {"ok/clip.avi", 320, 120},
    {"ok/clip.mpeg", 160, 120},
    {"ok/clip.mpg", 160, 120},
    {"ok/clip.m1v", 160, 120},
    {"ok/tone.mp2", 0, 0},
    {"ok/tone.mpa", 0, 0},
    {"ok/clip.mpe", 160, 120},
    {"ok/tone.mpga", 0, 0},
    // AIFF that one demuxer takes and the other does not, both ways round.
    {"variants/aiff-8bit.aif", 0, 0},
    {"variants/aiff-22khz.aiff", 0, 0},
    {"variants/aiff-24bit.aiff", 0, 0},
    {"variants/aiff-32bit.aif", 0, 0},
    {"variants/aifc-float.aifc", 0, 0},
    {"variants/aifc-ulaw.aifc", 0, 0},
    {"variants/aifc-alaw.aifc", 0, 0},
    // AIFF-C as audio editors write it: the compression type in upper or
    // lower case, chunks of every kind before and after the sound data.
    {"variants/aifc-fl64-chunks.aifc", 0, 0},
    {"variants/aifc-FL64-chunks.aifc", 0, 0},
    {"variants/aifc-FL32-chunks.aifc", 0, 0},
    {"variants/aifc-ULAW-chunks.aifc", 0, 0},
    {"variants/aifc-ima4.aifc", 0, 0},
    {"variants/wav-float.wav", 0, 0},
    {"variants/wav-u8.wav", 0, 0},
    {"variants/wav-24bit.wav", 0, 0},
    {"variants/wav-5.1.wav", 0, 0},
    {"variants/wav-adpcm.wav", 0, 0},
    {"variants/wav-ulaw.wav", 0, 0},
    {"variants/wav-8khz.wav", 0, 0},
    // MP3 inside WAV (format tag 0x0055).
    {"variants/wav-mp3.wav", 0, 0},
    {"variants/au-float.au", 0, 0},
    {"variants/au-alaw.snd", 0, 0},
    {"variants/au-8bit.au", 0, 0},
    {"variants/au-24bit.au", 0, 0},
    {"variants/mp3-8khz.mp3", 0, 0},
    {"variants/mp3-vbr.mp3", 0, 0},
    {"variants/mp3-id3.mp3", 0, 0},
    {"variants/mp2-48khz.mp2", 0, 0},
    {"variants/mpa-16khz.mpa", 0, 0},
    {"variants/wma-v1.wma", 0, 0},
    {"variants/wma-v2-32k.wma", 0, 0},
    {"variants/wmv1.wmv", 160, 120},
    // Uncompressed top-down RGB with 8-bit sound.
    {"variants/avi-rgb.avi", 160, 120},
    {"variants/avi-msmpeg4v2.avi", 160, 120},
    {"variants/avi-mjpeg.avi", 160, 120},
    {"variants/avi-cinepak.avi", 160, 120},
    {"variants/avi-divx.avi", 160, 120},
    {"variants/mpeg1-cif.mpg", 352, 288},
    {"variants/mpeg2.mpeg", 352, 288},
    {"variants/dvd.mpg", 720, 576},
    {"variants/midi-smpte.mid", 0, 0},
    {"variants/midi-type1.mid", 0, 0},
    {"variants/song-list.rmi", 0, 0},
};

std::string kindName(const ::testing::TestParamInfo<Kind> &info) {
    std::string name = info.param.file;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DeviceContract, ::testing::ValuesIn(kKinds), kindName);

// MPEG sound, the commonest kind, takes the small decoder: the FFmpeg
// plugin, which maps some 40 MB of libraries, stays unloaded.
TEST(DeviceDecoders, MpegSoundPlaysWithoutFfmpeg) {
    ASSERT_FALSE(mediaDir().empty()) << "PINPLY_TEST_MEDIA is not set";
    auto backend = gst();
    for (const char *file :
         {"ok/tone.mp3", "ok/tone.mp2", "variants/mp3-vbr.mp3", "variants/wav-mp3.wav"}) {
        std::unique_ptr<media::Device> device;
        ASSERT_EQ(backend->open(mediaDir() + "/" + file, device), 0u) << file;
        EXPECT_EQ(device->play(), 0u) << file;
        std::this_thread::sleep_for(200ms);
        device->close();
    }
    GstPlugin *libav = gst_registry_find_plugin(gst_registry_get(), "libav");
    ASSERT_NE(libav, nullptr) << "the FFmpeg plugin is not installed";
    EXPECT_FALSE(gst_plugin_is_loaded(libav));
    gst_object_unref(libav);
}

} // namespace
