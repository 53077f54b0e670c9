// MIDI files cut back to whole events before the parser sees them: a file
// cut short anywhere must come out as a file whose every length is true.
#include "playback/media_files.h"
#include "tests/support/test_media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using media::files::wholeMidi;

std::string be32(size_t n) {
    return {char(n >> 24), char(n >> 16 & 0xFF), char(n >> 8 & 0xFF), char(n & 0xFF)};
}

std::string header(int tracks) {
    return std::string("MThd\0\0\0\6\0\1\0", 11) + char(tracks) + std::string("\0\x60", 2);
}

std::string track(const std::string &events) {
    return "MTrk" + be32(events.size()) + events;
}

const std::string kEnd("\0\xFF\x2F\0", 4);
const std::string kNotes("\0\x90\x3C\x64\x60\x80\x3C\x40" // note on, note off
                         "\0\x40\x64\x60\x80\x40\x40",    // the same in running status
                         15);

struct Case {
    const char *what;
    std::string in;
    std::string out; // empty: refused
    bool changed;
};

TEST(WholeMidi, CutsEachTrackBackToItsWholeEvents) {
    const std::string song = header(1) + track(kNotes + kEnd);
    const std::string cutTrack = header(1) + track(kNotes); // no end of track
    const Case cases[] = {
        {"whole", song, song, false},
        {"a file with no end-of-track event", cutTrack, song, true},
        {"cut in the last note", song.substr(0, song.size() - 5),
         header(1) + track(kNotes.substr(0, 11) + kEnd), true},
        {"cut in a delta time", header(1) + track(kNotes + "\x81"), song, true},
        {"a chunk longer than the file", header(1) + "MTrk" + be32(500) + kNotes, song, true},
        {"running status after a meta event",
         header(1) + track(kNotes + std::string("\0\xFF\x01\x01x\0\x3C\x40", 8) + kEnd),
         header(1) + track(kNotes + std::string("\0\xFF\x01\x01x", 5) + kEnd), true},
        {"a data byte with the high bit set",
         header(1) + track(std::string("\0\x90\x3C\xE4", 4) + kEnd), header(1) + track(kEnd), true},
        {"a meta event longer than its track",
         header(1) + track(kNotes + std::string("\0\xFF\x01\x7Fxyz", 7)), song, true},
        {"an end of track longer than its track (the same size mended)",
         header(1) + track(kNotes + std::string("\0\xFF\x2F\x01", 4)), song, true},
        {"a system event", header(1) + track(kNotes + std::string("\0\xF8", 2) + kEnd), song, true},
        {"a second track cut in its header", header(2) + track(kNotes + kEnd) + "MTr", song, true},
        {"a foreign chunk kept whole", header(1) + "XFIH" + be32(2) + "ab" + track(kNotes + kEnd),
         header(1) + "XFIH" + be32(2) + "ab" + track(kNotes + kEnd), false},
        {"a foreign chunk cut short", header(1) + track(kNotes + kEnd) + "XFIH" + be32(9) + "ab",
         song, true},
        {"only a header", header(1), "", true},
        {"a header cut short", header(1).substr(0, 12), "", false},
        {"not a MIDI file", "RIFF\0\0\0\0WAVEfmt ", "", false},
    };
    for (const auto &c : cases) {
        bool changed = false;
        const std::string got = wholeMidi(c.in, changed);
        EXPECT_EQ(got, c.out) << c.what;
        if (!c.out.empty()) {
            EXPECT_EQ(changed, c.changed) << c.what;
        }
    }
}

// Every cut of a real song gives either nothing or a file that walks
// cleanly, which is what the parser needs.
TEST(WholeMidi, EveryCutOfASongComesOutWhole) {
    const std::string song = header(2) + track(kNotes + kEnd) + track(kNotes + kEnd);
    for (size_t n = 0; n <= song.size(); ++n) {
        bool changed = false;
        const std::string out = wholeMidi(song.substr(0, n), changed);
        if (out.empty()) continue;
        bool again = true;
        EXPECT_EQ(wholeMidi(out, again), out) << "cut at " << n;
        EXPECT_FALSE(again) << "cut at " << n;
        EXPECT_EQ(changed, n != song.size()) << "cut at " << n;
    }
}

} // namespace

// The span of an MPEG program stream's times, read from its two ends, against
// the length each file was made with (a frame's time short at most), and
// nothing for what is no program stream.
namespace {

TEST(MpegPsSpan, ReadFromBothEnds) {
    ASSERT_FALSE(testmedia::dir().empty()) << "PINPLY_TEST_MEDIA is not set";
    const struct {
        const char *file;
        int64_t ms; // -1: no span
    } rows[] = {
        {"ok/clip.mpg", 1500},         {"variants/mpeg1-cif.mpg", 1500},
        {"variants/mpeg2.mpeg", 1500}, {"variants/dvd.mpg", 1500},
        {"list/dvd.mpeg", 1000},       {"ok/clip.m1v", -1},
        {"ok/tone.mp2", -1},           {"bad/noise.mpg", -1},
        {"broken/cut1k.mpg", -1},
    };
    for (const auto &r : rows) {
        const std::string path = testmedia::dir() + "/" + r.file;
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << path;
        struct stat st {};
        fstat(fd, &st);
        const int64_t span = media::files::mpegPsSpan(fd, st.st_size);
        close(fd);
        if (r.ms < 0) {
            EXPECT_EQ(span, -1) << r.file;
        } else {
            EXPECT_LE(span / 90, r.ms) << r.file;
            EXPECT_GE(span / 90, r.ms - 80) << r.file;
        }
    }
}

} // namespace
