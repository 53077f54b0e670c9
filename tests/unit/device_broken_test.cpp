// Broken files of every accepted kind through the real GStreamer back end:
// each is refused with one of our texts or plays to its end, and none keeps
// the device playing for ever.
#include "playback/gst_backend.h"
#include "tests/support/test_media.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How each file of the set is broken (see tools/gen_media.sh).
const char *const kDamage[] = {"empty", "noise", "text",  "cut1k",
                               "cut10", "cut50", "cut90", "zerohead"};

class BrokenSet : public ::testing::TestWithParam<const char *> {};

TEST_P(BrokenSet, EachIsRefusedOrPlaysToItsEnd) {
    ASSERT_FALSE(testmedia::dir().empty()) << "PINPLY_TEST_MEDIA is not set";
    auto backend = testmedia::gst();
    struct Playing {
        std::string name;
        std::unique_ptr<media::Device> device;
        int32_t length = 0;
    };
    std::vector<Playing> playing;
    int32_t longest = 0;
    for (const char *damage : kDamage) {
        const std::string name = std::string(damage) + "." + GetParam();
        std::unique_ptr<media::Device> device;
        const uint32_t rc = backend->open(testmedia::dir() + "/broken/" + name, device);
        if (rc != 0) {
            EXPECT_STRNE(media::errorTextOf(rc), "") << name << ": code " << rc;
            EXPECT_EQ(device, nullptr) << name;
            continue;
        }
        ASSERT_NE(device, nullptr) << name;
        int32_t length = 0;
        EXPECT_EQ(device->status(media::StatusItem::Length, length), 0u) << name;
        EXPECT_GT(length, 0) << name;
        EXPECT_EQ(device->play(), 0u) << name;
        longest = std::max(longest, length);
        playing.push_back({name, std::move(device), length});
    }

    // The files that opened play side by side, each to its end. A device
    // that stops making progress has to say so within its watch time.
    const auto give =
        Clock::now() + std::chrono::milliseconds(longest) + 2 * media::StallWatch::kStill;
    for (auto &p : playing) {
        int32_t mode = media::ModePlay;
        uint32_t error = 0;
        while (Clock::now() < give) {
            error = p.device->status(media::StatusItem::Mode, mode);
            if (error != 0 || mode != media::ModePlay) break;
            std::this_thread::sleep_for(20ms);
        }
        int32_t position = -1;
        p.device->status(media::StatusItem::Position, position);
        EXPECT_EQ(error, 0u) << p.name << " broke off at " << position;
        EXPECT_EQ(mode, media::ModeStop) << p.name << " never ended";
        EXPECT_EQ(position, p.length) << p.name;
        p.device->close();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BrokenSet,
                         ::testing::Values("mid", "rmi", "midi", "asf", "wm", "wma", "wmv", "wav",
                                           "snd", "au", "aif", "aifc", "aiff", "mp3", "avi", "mpeg",
                                           "mpg", "m1v", "mp2", "mpa", "mpe", "mpga", "ulaw.aifc"),
                         [](const auto &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
