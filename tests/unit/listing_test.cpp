// The directory listing layer: name patterns, the record filled from a
// file's status, errors, and DOS date-times in local time.
#include "platform/filetime.h"
#include "platform/listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Listing, PatternsMatchLikeTheirWindowsNamesakes) {
    const struct {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"abc", "*", true},
        {"abc", "*.*", true}, // no dot needed
        {".", "*.*", true},
        {"ABC.Mp3", "*.mp3", true},
        {"abc.mp3x", "*.mp3", false},
        {"a.b.c", "*.c", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "a*.*", true},
        {"bc", "a*.*", false},
        {"abcabd", "*abd", true}, // the "*" has to give back
        {"abcab", "*abd", false},
        {"x", "", false},
        {"\xC3\x9C"
         "ber.txt",
         "\xC3\xBC"
         "*",
         true},                                           // Ü and ü
        {"\xE6\x97\xA5\xE6\x9C\xAC.mp3", "??.mp3", true}, // 日本: one "?" a character
        {"\xE6\x97\xA5\xE6\x9C\xAC.mp3", "?.mp3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plat::matchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(Listing, NamesComeInTheOrderAPersonReadsThem) {
    // Each name sorts before the next one.
    const std::vector<std::string> ordered = {
        "",
        "01.wav", // the same number: its bytes decide, after the number
        "1.wav",
        "2.wav",
        "10.wav",
        "10a.wav",
        "12.wav",
        "99999999999999999999999.wav", // longer than any machine number
        "100000000000000000000000.wav",
        "A",
        "a",
        "a1",
        "a2b",
        "a10",
        "B.mp3",
        "b.mp3",
        "disc 2",
        "disc 10",
        "track",
        "track 1",
        "\xC3\x84pfel", // Ä after the ASCII letters, by its code
    };
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t k = 0; k < ordered.size(); ++k)
            EXPECT_EQ(plat::nameOrderLess(ordered[i], ordered[k]), i < k)
                << '"' << ordered[i] << "\" against \"" << ordered[k] << '"';
}

class ListingDir : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("listing-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "d");
        std::ofstream(dir / "f") << "12345";
        std::ofstream(dir / "ro") << "x";
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::group_read);
        std::ofstream(dir / ".hidden") << "";
        fs::create_directory_symlink("d", dir / "ld");
        fs::create_symlink("nowhere", dir / "dangling");
        // 2001-02-03 04:05:06 UTC
        const timespec times[2] = {{981173106, 0}, {981173106, 0}};
        utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every entry of the folder, copied while the listing stands at it.
    std::map<std::string, plat::FindData> listAll(const std::string &pattern) {
        std::map<std::string, plat::FindData> out;
        auto lister = plat::systemLister();
        plat::FindData d;
        if (!lister->findFirst((dir / pattern).string(), d)) return out;
        do
            out[std::string(d.fileName())] = d;
        while (lister->findNext(d));
        EXPECT_EQ(lister->lastError(), plat::kErrorNoMoreFiles);
        lister->findClose();
        return out;
    }
    fs::path dir;
};

TEST_F(ListingDir, RecordComesFromTheStatus) {
    const auto all = listAll("*.*");
    ASSERT_EQ(all.size(), 8u); // ".", "..", and six entries
    using namespace plat;
    const struct {
        const char *name;
        uint32_t attributes;
        uint64_t size;
    } cases[] = {
        {".", kAttrDirectory | kAttrHidden, 0},
        {"f", kAttrArchive, 5},
        {"ro", kAttrArchive | kAttrReadOnly, 1},
        {".hidden", kAttrArchive | kAttrHidden, 0},
        {"d", kAttrDirectory, 0},
        {"ld", kAttrDirectory, 0}, // a link counts as what it points to
        {"dangling", 0, 7},        // ... or as itself when that is gone
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(all.count(c.name)) << c.name;
        const FindData &d = all.at(c.name);
        EXPECT_EQ(d.attributes(), c.attributes) << c.name;
        EXPECT_EQ(d.isDirectory(), (c.attributes & kAttrDirectory) != 0) << c.name;
        EXPECT_EQ(d.isRegularFile(), (c.attributes & kAttrArchive) != 0) << c.name;
        EXPECT_EQ(d.size(), c.size) << c.name;
    }
    EXPECT_EQ(all.at("f").lastWriteTime(), 126256467060000000ull);
    EXPECT_NE(all.at("f").lastAccessTime(), 0u);
}

TEST_F(ListingDir, AFolderListsInNameOrder) {
    const fs::path album = dir / "album";
    fs::create_directory(album);
    // Made in an order that is neither: the file system's own order is a hash.
    for (const char *name : {"12.wav", "2.wav", "Disc 10", "01.wav", "disc 9", "10.wav", "3.WAV"})
        std::ofstream(album / name) << "";
    auto lister = plat::systemLister();
    std::vector<std::string> names;
    plat::FindData d;
    ASSERT_TRUE(lister->findFirst((album / "*").string(), d));
    do
        names.emplace_back(d.fileName());
    while (lister->findNext(d));
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "01.wav", "2.wav", "3.WAV", "10.wav",
                                               "12.wav", "disc 9", "Disc 10"}));
}

TEST_F(ListingDir, PatternsAndErrors) {
    const auto some = listAll("?");
    EXPECT_EQ(some.size(), 3u); // ".", "f", "d"
    EXPECT_TRUE(some.count("f") && some.count("d") && some.count("."));

    auto lister = plat::systemLister();
    plat::FindData d;
    EXPECT_FALSE(lister->findFirst((dir / "*.none").string(), d));
    EXPECT_EQ(lister->lastError(), plat::kErrorFileNotFound);
    EXPECT_FALSE(lister->findFirst((dir / "missing" / "*").string(), d));
    EXPECT_EQ(lister->lastError(), plat::kErrorPathNotFound);
    EXPECT_FALSE(lister->findFirst((dir / "f" / "*").string(), d)); // below a regular file
    EXPECT_EQ(lister->lastError(), 267u);
    EXPECT_FALSE(lister->findNext(d));
    EXPECT_EQ(lister->lastError(), plat::kErrorInvalidHandle);
}

// Every name the lister gives for the pattern, with each entry's size.
std::map<std::string, uint64_t> sizes(plat::Lister &lister, const std::string &pattern) {
    std::map<std::string, uint64_t> out;
    plat::FindData d;
    if (lister.findFirst(pattern, d)) {
        do
            out[std::string(d.fileName())] = d.isDirectory() ? 1u << 31 : d.size();
        while (lister.findNext(d));
    }
    lister.findClose();
    return out;
}

TEST_F(ListingDir, TheNextListingOfTheSameFolderTakesTheLastReading) {
    const auto shared = plat::makeSharedReading();
    auto files = plat::systemLister(shared), folders = plat::systemLister(shared);
    const auto first = sizes(*files, (dir / "?").string());
    EXPECT_EQ(first.size(), 3u); // ".", "f", "d"
    std::ofstream(dir / "g") << "new";
    // Right after: the entries the first listing read, with their status.
    const auto replayed = sizes(*folders, (dir / "*").string());
    EXPECT_EQ(replayed.count("g"), 0u);
    EXPECT_EQ(replayed.at("f"), 5u);
    EXPECT_EQ(replayed.at("d"), 1u << 31);
    EXPECT_EQ(replayed.at("ld"), 1u << 31);
    // Taken once: the next listing reads the folder again.
    EXPECT_EQ(sizes(*folders, (dir / "*").string()).at("g"), 3u);
    EXPECT_EQ(sizes(*files, (dir / "g").string()).at("g"), 3u);
}

// Runs with a time zone of its own and puts the old one back.
class ZoneScope {
  public:
    explicit ZoneScope(const char *tz) {
        if (const char *old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        had_ ? setenv("TZ", old_.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

  private:
    std::string old_;
    bool had_ = false;
};

TEST(DosTime, LocalTimeBothWaysAndLimits) {
    ZoneScope tokyo("JST-9");
    const plat::FileTime utc = plat::fileTimeFromUnix(981173106, 0); // 2001-02-03 04:05:06 UTC
    const uint32_t local = ((21u << 9 | 2u << 5 | 3u) << 16) | (13u << 11 | 5u << 5 | 3u);
    EXPECT_EQ(plat::dosLocalFromFileTime(utc), local); // 13:05:06 in Tokyo
    plat::FileTime back = 0;
    ASSERT_TRUE(plat::fileTimeFromDosLocal(local, back));
    EXPECT_EQ(back, utc);

    for (const uint32_t limit : {0x00210000u, 0xEF9FBF7Du}) {
        ASSERT_TRUE(plat::fileTimeFromDosLocal(limit, back));
        EXPECT_EQ(plat::dosLocalFromFileTime(back), limit);
    }
    for (const uint32_t bad : {(21u << 9 | 13u << 5 | 1u) << 16, (21u << 9 | 2u << 5 | 29u) << 16,
                               (20u << 9 | 2u << 5 | 0u) << 16})
        EXPECT_FALSE(plat::fileTimeFromDosLocal(bad, back)) << std::hex << bad;
    EXPECT_TRUE(plat::fileTimeFromDosLocal((20u << 9 | 2u << 5 | 29u) << 16, back)); // 2000 leap
    EXPECT_EQ(plat::dosLocalFromFileTime(plat::fileTimeFromUnix(0, 0)), 0u); // 1970: before DOS
}

} // namespace
