// Files no device can play, over the real GStreamer back end: an error code,
// a text of our own and no device, within the bounded wait.
#include "playback/gst_backend.h"
#include "playback/mplayer.h"
#include "tests/support/test_media.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

using testmedia::gst;
std::string mediaDir() {
    return testmedia::dir();
}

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
    // A WAV file whose codec nothing here can decode.
    {"unknown-codec.wav", media::ErrNoPlugin},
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

// A file that may not be read gets a text that says so. Root reads any file
// whatever its mode, so the open runs in a child process that has given up
// root's rights.
TEST(Access, AFileWithoutReadPermissionIsReportedAsSuch) {
    ASSERT_FALSE(mediaDir().empty()) << "PINPLY_TEST_MEDIA is not set";
    char dirTemplate[] = "/tmp/pinply-access-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate, path = dir + "/locked.mp3";
    std::filesystem::copy_file(mediaDir() + "/ok/tone.mp3", path);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0))
            _exit(1);
        media::GstBackend backend;
        std::unique_ptr<media::Device> device;
        const uint32_t rc = backend.open(path, device);
        _exit(rc == media::ErrNoAccess ? 0 : rc >= 256 ? int(rc - 200) : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the open gave code " << WEXITSTATUS(status) + 200
                                      << " (1: could not drop root's rights)";
    EXPECT_STREQ(media::errorTextOf(media::ErrNoAccess), "読み取る権限がありません");
}

// A valid stream followed by 2 GB of zeros (a sparse file) opens, reports
// the length of the stream and plays to its end like the stream alone.
class ZeroTail : public ::testing::TestWithParam<const char *> {};

TEST_P(ZeroTail, PlaysAsTheStreamItIs) {
    ASSERT_FALSE(mediaDir().empty()) << "PINPLY_TEST_MEDIA is not set";
    TMediaPlayer alone(nullptr, gst());
    alone.SetFileName(mediaDir() + "/ok/" + GetParam());
    alone.Open();
    const int32_t expected = alone.Length();
    alone.Close();

    TMediaPlayer mp(nullptr, gst());
    mp.SetFileName(mediaDir() + "/tail/" + GetParam());
    ASSERT_NO_THROW(mp.Open()) << mp.ErrorMessage();
    const int32_t len = mp.Length();
    EXPECT_NEAR(len, expected, 30);
    mp.Play();
    const auto give = Clock::now() + std::chrono::milliseconds(len + 5000);
    while (mp.Mode() == media::ModePlay && Clock::now() < give)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Mode(), media::ModeStop);
    EXPECT_EQ(mp.Position(), len);
}

INSTANTIATE_TEST_SUITE_P(Streams, ZeroTail, ::testing::Values("tone.mp3", "clip.mpg"),
                         [](const auto &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
