// Which paths count as media files, in UTF-8 with "/" and in CP932 with the
// separators "\" and ":".
#include "intake/filter.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

struct Case {
    const char *path;
    bool accepted;
};

TEST(MediaFilter, Utf8WithSlash) {
    const Case cases[] = {
        {"/home/me/Music/Song.Mp3", true},
        {"a.WAV", true},
        {".mp3", true},
        {"x.mpga", true},
        {"x.Midi", true},
        {"dir.d/クラシック.aifc", true},
        {"song.mp3.bak", false},
        {"noext", false},
        {"dot.", false},
        {"blank.mp3 ", false},
        {"/a.mp3/track", false},
        {"a.mp3/", false},
        {"full.\xEF\xBC\xAD\xEF\xBC\xB0\xEF\xBC\x93", false}, // ".ＭＰ３": full-width letters
        {"", false},
        {"C:\\a.mp3", true}, // a backslash is a plain character here
        // Names that are not UTF-8 (here Latin-1 "Café"): a byte that only starts
        // a multibyte character never takes the ASCII bytes after it.
        {"Caf\xE9.mp3", true},
        {"/Caf\xE9/song.wav", true},
        {"/m/\xF0.mp3/x", false},
        {"/m/\xE3\x81.mid", true}, // a character cut short
    };
    for (const auto &c : cases)
        EXPECT_EQ(isMediaExtension(c.path, "/", plat::CodePage::utf8()), c.accepted) << c.path;
}

TEST(MediaFilter, Cp932WithBackslashAndColon) {
    // "表" is 0x95 0x5C in CP932: its trail byte has the value of "\".
    const Case cases[] = {
        {"C:\\MUSIC\\Song.Mp3", true},
        {"C:\\a.mp3\\track", false},
        {"C:a.mid", true},
        {"C:\\x.mp3:stream", false},
        {"C:\\\x95\x5C.mp3", true},       // 表.mp3
        {"C:\\dir.mp3\\\x95\x5C", false}, // ends in a trail byte 0x5C: no split there
        {"a.m\x95\x5C", false},
        {"C:\\\x83\x5C\x83\x93\x83\x4F.wav", true}, // ソング.wav
    };
    for (const auto &c : cases)
        EXPECT_EQ(isMediaExtension(c.path, "\\:", plat::CodePage::cp932()), c.accepted) << c.path;
}

TEST(PathScan, FileNameAndTrailingSeparator) {
    const auto sj = plat::CodePage::cp932();
    EXPECT_EQ(plat::fileNameOf("C:\\dir\\\x95\x5C.mp3", "\\:", sj), "\x95\x5C.mp3");
    EXPECT_EQ(plat::fileNameOf("\x95\x5C", "\\:", sj), "\x95\x5C"); // no separator at all
    EXPECT_EQ(plat::fileNameOf("/a/b/ソング.mp3", "/", plat::CodePage::utf8()), "ソング.mp3");
    EXPECT_EQ(plat::fileNameOf("name", "/", plat::CodePage::utf8()), "name");
    EXPECT_EQ(plat::fileNameOf("/Caf\xE9/x", "/", plat::CodePage::utf8()), "x");
    EXPECT_EQ(plat::fileNameOf("a\xF4\x8F/b", "/", plat::CodePage::utf8()), "b");
    EXPECT_TRUE(plat::endsWithSeparator("C:\\dir\\", "\\:", sj));
    EXPECT_FALSE(plat::endsWithSeparator("C:\\dir\\\x95\x5C", "\\:", sj));
    EXPECT_TRUE(plat::endsWithSeparator("/music/", "/", plat::CodePage::utf8()));
    EXPECT_FALSE(plat::endsWithSeparator("/music", "/", plat::CodePage::utf8()));
    EXPECT_TRUE(plat::endsWithSeparator("/Caf\xE9/", "/", plat::CodePage::utf8()));
}

TEST(FolderLookup, AbsoluteTrailingSlashRootAndFiles) {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("pinply-folder-" + std::to_string(getpid()));
    fs::create_directories(base / "sub" / "Live.mp3");
    std::ofstream(base / "file.mp3") << "x";
    const auto old = fs::current_path();
    fs::current_path(base);

    EXPECT_TRUE(plat::isExistingFolder(base.string()));
    EXPECT_TRUE(plat::isExistingFolder(base.string() + "/"));
    EXPECT_TRUE(plat::isExistingFolder("sub"));
    EXPECT_TRUE(plat::isExistingFolder("./sub/../sub/Live.mp3"));
    EXPECT_TRUE(plat::isExistingFolder("nowhere/../sub"));
    EXPECT_FALSE(plat::isExistingFolder("file.mp3"));
    EXPECT_FALSE(plat::isExistingFolder("missing"));
    EXPECT_TRUE(plat::isExistingFolder("/"));
    EXPECT_FALSE(plat::isExistingFolder(""));
    EXPECT_EQ(plat::absolutePath("a/./b/../c"), (base / "a/c").string());

    fs::current_path(old);
    fs::remove_all(base);
}

} // namespace
