// The playlist's rules on their own: stepping, wrapping, the end of a medium.
#include "playback/playlist.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kThree = {"/m/a.mp3", "/m/b.mid", "/m/c.wav"};

// Builds a list as if it were already playing entry `index`, setting fileIndex and currentFile
// directly instead of going through start(); with no paths the current file is empty, otherwise
// `index` must lie inside paths.
TPlaylist listOf(const std::vector<std::string> &paths, int32_t index) {
    TPlaylist list;
    list.reset();
    for (const auto &p : paths)
        list.append(p);
    list.fileIndex = index;
    list.currentFile = paths.empty() ? "" : paths[static_cast<std::size_t>(index)];
    return list;
}

// A fresh TPlaylist starts at index 0, but reset() puts it at -1 with no entries; start() returns
// false while nothing is appended, and after appends it moves to entry 0 and makes it current.
// Equal paths are both counted.
TEST(Playlist, ResetAppendStart) {
    TPlaylist list;
    EXPECT_EQ(list.fileIndex, 0); // as at program start
    list.append("/m/old.mp3");
    list.reset();
    EXPECT_EQ(list.fileCount, 0);
    EXPECT_EQ(list.fileIndex, -1);
    EXPECT_EQ(list.currentFile, "");
    EXPECT_FALSE(list.start()); // nothing taken: nothing to open
    EXPECT_EQ(list.fileIndex, -1);
    list.append("/m/a.mp3");
    list.append("/m/a.mp3"); // duplicates are kept
    EXPECT_EQ(list.fileCount, 2);
    EXPECT_TRUE(list.start());
    EXPECT_EQ(list.fileIndex, 0);
    EXPECT_EQ(list.currentFile, "/m/a.mp3");
    EXPECT_EQ(list.memoFilmei[1], "/m/a.mp3");
}

// Each entry must come back from TLines unchanged, among them the CP932 name whose second byte
// 0x5C is the code of a backslash.
TEST(Playlist, EntriesComeBackByteForByte) {
    // Folders shared and not, no folder at all, the root, names in UTF-8 and
    // in CP932 (a second byte 0x5C), an empty entry.
    const std::vector<std::string> lines = {"/m/a.mp3",
                                            "/m/b.mp3",
                                            "/other/c.wav",
                                            "/m/d.mid",
                                            "rel.mp3",
                                            "/x.mp3",
                                            "",
                                            "/曲/クラシック.mp3",
                                            "/m/\x83\x5c\x83\x93\x83\x4f.mp3",
                                            "/m/",
                                            "dir/sub/e.wav"};
    TLines memo;
    // Two rounds through one TLines check that clear() leaves it ready for a second fill of the
    // same lines.
    for (int round = 0; round < 2; ++round) {
        for (const auto &l : lines)
            memo.push_back(l);
        ASSERT_EQ(memo.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(memo[i], lines[i]) << i;
        memo.clear();
        EXPECT_TRUE(memo.empty());
    }
}

TEST(Playlist, NavigationTable) {
    // Rows read: at the last of three entries, next with repeat 0 stays and opens nothing, repeat
    // 1 wraps to 0 and opens, repeat 5 acts like 0; previous does not wrap from entry 0; a single
    // entry does not reopen itself on next.
    const struct {
        std::vector<std::string> list;
        int index;
        int repeat;
        bool next; // else previous
        int wantIndex;
        bool opens;
    } cases[] = {
        {{"/m/one.mp3"}, 0, 1, true, 0, false}, {{"/m/one.mp3"}, 0, 0, false, 0, false},
        {kThree, 2, 0, true, 2, false},         {kThree, 2, 1, true, 0, true},
        {kThree, 2, 5, true, 2, false},         {kThree, 0, 1, false, 0, false},
        {kThree, 0, 0, false, 0, false},        {kThree, 1, 0, false, 0, true},
        {kThree, 1, 0, true, 2, true},
    };
    for (const auto &c : cases) {
        TPlaylist list = listOf(c.list, c.index);
        // The questions answer what the step then does.
        EXPECT_EQ(c.next ? list.canStepNext(c.repeat) : list.canStepBack(), c.opens);
        // tugie steps forward and modoru back; each returns whether the new current file must be
        // opened, and in these rows a false result leaves fileIndex and currentFile where they
        // were.
        const bool opens = c.next ? list.tugie(c.repeat) : list.modoru();
        EXPECT_EQ(opens, c.opens) << c.index << (c.next ? " next" : " previous");
        EXPECT_EQ(list.fileIndex, c.wantIndex);
        EXPECT_EQ(list.currentFile, c.list[static_cast<std::size_t>(c.wantIndex)]);
    }
    // After reset() with nothing appended, neither question nor step says open, and the index
    // stays at -1.
    TPlaylist empty;
    empty.reset();
    EXPECT_FALSE(empty.canStepNext(1) || empty.canStepBack());
    EXPECT_FALSE(empty.tugie(1));
    EXPECT_FALSE(empty.modoru());
    EXPECT_EQ(empty.fileIndex, -1);
}

TEST(Playlist, EndOfMediumTable) {
    using End = TPlaylist::EndAction;
    // endOfMedium moves the index as a step would: Open advances, from the last entry only with
    // repeat 1 and then to 0; a single entry with repeat 1 gives Replay without moving, and repeat
    // 2 gives Nothing, like repeat 0.
    const struct {
        std::vector<std::string> list;
        int index, repeat;
        End want;
        int wantIndex;
    } cases[] = {
        {kThree, 0, 0, End::Open, 1},
        {kThree, 2, 0, End::Nothing, 2},
        {kThree, 2, 1, End::Open, 0},
        {{"/m/one.mp3"}, 0, 1, End::Replay, 0},
        {{"/m/one.mp3"}, 0, 0, End::Nothing, 0},
        {{"/m/one.mp3"}, 0, 2, End::Nothing, 0},
    };
    for (const auto &c : cases) {
        TPlaylist list = listOf(c.list, c.index);
        EXPECT_EQ(list.endOfMedium(c.repeat), c.want) << c.list.size() << " " << c.index;
        EXPECT_EQ(list.fileIndex, c.wantIndex);
    }
    // An intake that found nothing while a file played: no replay, no step.
    TPlaylist none;
    none.reset();
    EXPECT_EQ(none.endOfMedium(1), End::Nothing);
}

TEST(Playlist, StepsWhileASearchIsFillingTheList) {
    // From the reset until the start, the index is -1 and the count grows.
    TPlaylist list;
    list.reset();
    list.append("/m/a.mp3");
    list.append("/m/b.mp3");
    EXPECT_FALSE(list.canStepBack());
    EXPECT_FALSE(list.modoru());
    // With the index at -1, a forward step with repeat 0 lands on entry 0 and opens it, while a
    // backward step is refused.
    EXPECT_TRUE(list.canStepNext(0));
    EXPECT_TRUE(list.tugie(0));
    EXPECT_EQ(list.fileIndex, 0);
    EXPECT_EQ(list.currentFile, "/m/a.mp3");
}

TEST(Playlist, AStepFromAnEntryThatFailedGoesOnFromIt) {
    TPlaylist list = listOf(kThree, 0);
    ASSERT_TRUE(list.tugie(0)); // b.mid: say it fails to open
    // tugie has already moved the index to b.mid when it returns, so a second step after that file
    // fails to open goes on to c.wav rather than back to b.
    EXPECT_TRUE(list.tugie(0));
    EXPECT_EQ(list.currentFile, "/m/c.wav");
}

} // namespace
