// The recursive file finder over made-up listings (order, masks, tests,
// cancels, errors) and over real folders (a missing base, a link loop).
#include "intake/findfile.h"
#include "platform/filetime.h"
#include "tests/support/fake_listing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the finder and collects "CurrentDir/name" of every report.
struct Recorder {
    // Full paths in the order OnFind reported them; a report that cancels is still recorded,
    // because the push comes before the hook runs.
    std::vector<std::string> seen;
    // Optional hook run after each report with the path just recorded and the handler's cancel
    // flag, so a test can cancel, set properties or throw mid-run.
    std::function<void(const std::string &path, bool &cancel)> onEntry;

    // Replaces any OnFind the finder had. The handler gets the folder without its trailing
    // separator, so joining with "/" gives "/f/a" for base "/f/"; for the root, whose folder is
    // "", it gives "/name".
    void attach(TFindFile &f) {
        f.OnFind = [this](TFindFile *, const TFindData &d, const std::string &dir, bool &cancel) {
            seen.push_back(dir + "/" + std::string(d.fileName()));
            if (onEntry) onEntry(seen.back(), cancel);
        };
    }
};

// /f holds a, b and the folders x (x1) and y (y1).
FakeTree abxyTree() {
    FakeTree t;
    t.add("/f", {fakeFile("a"), fakeFile("b"), fakeFolder("x"), fakeFolder("y")});
    t.add("/f/x", {fakeFile("x1")});
    t.add("/f/y", {fakeFile("y1")});
    return t;
}

// Every entry of a folder is reported, folders included, before any subfolder is read. Subfolders
// are then read in the order their folder listed them: x before y, so x1 comes before y1.
TEST(FindFile, BreadthFirstInListingOrderWithFoldersReported) {
    const FakeTree tree = abxyTree();
    for (const bool sub : {true, false}) {
        TFindFile f(nullptr, fakeListing(tree));
        Recorder r;
        r.attach(f);
        // The trailing "/" is dropped, so paths come out as "/f/a", not "/f//a".
        f.SetBaseDir("/f/");
        f.SetSearchSubDir(sub);
        EXPECT_EQ(f.Run(), 0);
        const std::vector<std::string> all = {"/f/a", "/f/b", "/f/x", "/f/y", "/f/x/x1", "/f/y/y1"};
        // Without subfolders only the first four are reported: the entries of /f itself.
        EXPECT_EQ(r.seen, sub ? all : std::vector<std::string>(all.begin(), all.begin() + 4));
    }
}

// FileMask picks which entries are reported, folders among them, case-insensitively; DirMask
// separately picks which folders are entered. With "a*", alpha and alpha/ax are searched but beta
// and alpha/sub are not. With "none" no folder is entered, yet alpha and beta are still reported
// because "*" matches them. Results stay level by level: /m, then alpha and beta, then alpha's
// subfolders.
TEST(FindFile, FileMaskChoosesReportsAndDirMaskChoosesFolders) {
    FakeTree t;
    t.add("/m", {fakeFile("a.mp3"), fakeFile("b.txt"), fakeFolder("alpha"), fakeFolder("beta")});
    t.add("/m/alpha", {fakeFile("c.MP3"), fakeFolder("sub"), fakeFolder("ax")});
    t.add("/m/alpha/sub", {fakeFile("s.mp3")});
    t.add("/m/alpha/ax", {fakeFile("d.mp3")});
    t.add("/m/beta", {fakeFile("e.mp3")});
    const struct {
        const char *fileMask, *dirMask;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.mp3",
         "*.*",
         {"/m/a.mp3", "/m/alpha/c.MP3", "/m/beta/e.mp3", "/m/alpha/sub/s.mp3",
          "/m/alpha/ax/d.mp3"}},
        {"*.mp3", "a*", {"/m/a.mp3", "/m/alpha/c.MP3", "/m/alpha/ax/d.mp3"}},
        {"?.*",
         "*",
         {"/m/a.mp3", "/m/b.txt", "/m/alpha/c.MP3", "/m/beta/e.mp3", "/m/alpha/sub/s.mp3",
          "/m/alpha/ax/d.mp3"}},
        {"*", "none", {"/m/a.mp3", "/m/b.txt", "/m/alpha", "/m/beta"}},
    };
    for (const auto &c : cases) {
        TFindFile f(nullptr, fakeListing(t));
        Recorder r;
        r.attach(f);
        f.SetBaseDir("/m");
        f.SetSearchSubDir(true);
        f.FileMask = c.fileMask;
        f.DirMask = c.dirMask;
        EXPECT_EQ(f.Run(), 0);
        EXPECT_EQ(r.seen, c.expected) << c.fileMask << " " << c.dirMask;
    }
}

// Turns a DOS local date-time into a FileTime for the fake entries; an invalid value fails the
// test and leaves 0.
plat::FileTime dosTime(uint32_t dos) {
    plat::FileTime t = 0;
    EXPECT_TRUE(plat::fileTimeFromDosLocal(dos, t));
    return t;
}

// DOS date-time layout: years since 1980 from bit 25, month from bit 21, day from bit 16, hour
// from bit 11, minute from bit 5, and seconds halved in the low five bits; a year field of 20
// gives 2000.
constexpr uint32_t k2000Jan1 = (20u << 25) | (1u << 21) | (1u << 16);          // 2000-01-01 00:00
constexpr uint32_t k2000Jan1Noon = k2000Jan1 | (12u << 11);                    // 12:00
constexpr uint32_t k2000Jan2 = (20u << 25) | (1u << 21) | (2u << 16);          // 2000-01-02 00:00
// A year field of 30 gives 2010; 0x6000 is 12 << 11, which is hour 12.
constexpr uint32_t k2010Jun5 = (30u << 25) | (6u << 21) | (5u << 16) | 0x6000; // 12:00

TEST(FindFile, ConditionsOnAttributesSizeAndTimes) {
    FakeTree t;
    // Both large sizes lie above 2147483647, the default upper size bound. 4GB+10 also needs more
    // than 32 bits: its low 32 bits alone would read as 10 and pass the default range, which the
    // whole-size case below rules out.
    FakeEntry small = fakeFile("small", 10), zero = fakeFile("zero", 0),
              big3 = fakeFile("3GB", 3ull << 30), big4 = fakeFile("4GB+10", (4ull << 30) + 10);
    FakeEntry dir = fakeFolder("dir");
    FakeEntry ro = fakeFile("ro", 1);
    ro.status.attributes |= plat::kAttrReadOnly;
    FakeEntry hidden = fakeFile(".hid", 1);
    hidden.status.attributes |= plat::kAttrHidden;
    // Times: "small" and "dir" on 2000-01-01 noon, the rest in 2010; "zero"
    // has no creation time at all.
    for (FakeEntry *e : {&small, &zero, &big3, &big4, &dir, &ro, &hidden}) {
        const plat::FileTime when = dosTime(e == &small || e == &dir ? k2000Jan1Noon : k2010Jun5);
        e->status.lastWriteTime = e->status.lastAccessTime = e->status.creationTime = when;
    }
    // With both of these times at 0, "zero" fails every creation-time and last-access condition,
    // as the cases below show.
    zero.status.creationTime = 0;
    zero.status.lastAccessTime = 0;
    t.add("/c", {small, zero, big3, big4, dir, ro, hidden});

    // Conditions lists the tests that apply. A listed attribute test requires the entry's
    // attribute to equal the matching Attr property, which is false unless set. So {fcDirectory}
    // alone keeps only files, and listing fcHidden drops .hid.
    const struct {
        const char *what;
        std::function<void(TFindFile &)> set;
        std::vector<std::string> expected;
    } cases[] = {
        {"files only",
         [](TFindFile &f) { f.Conditions = {fcDirectory}; },
         {"small", "zero", "3GB", "4GB+10", "ro", ".hid"}},
        {"folders only",
         [](TFindFile &f) {
             f.Conditions = {fcDirectory};
             f.AttrDirectory = true;
         },
         {"dir"}},
        {"read-only and not hidden",
         [](TFindFile &f) {
             f.Conditions = {fcReadOnly, fcHidden};
             f.AttrReadOnly = true;
         },
         {"ro"}},
        {"size 0 to 2147483647: the whole size counts",
         [](TFindFile &f) { f.Conditions = {fcSize}; },
         {"small", "zero", "dir", "ro", ".hid"}},
        {"size from 5",
         [](TFindFile &f) {
             f.Conditions = {fcSize};
             // Only small (10) is at least 5 and within the default maximum; the 0- and 1-byte
             // entries and dir fall below the minimum, the large files above the maximum.
             f.MinSize = 5;
         },
         {"small"}},
        {"negative minimum: no lower bound",
         [](TFindFile &f) {
             f.Conditions = {fcSize};
             // A negative MinSize sets no lower bound, so sizes 0 and 1 pass, while small (10)
             // exceeds MaxSize 1.
             f.MinSize = -5;
             f.MaxSize = 1;
         },
         {"zero", "dir", "ro", ".hid"}},
        {"negative maximum",
         [](TFindFile &f) {
             f.Conditions = {fcSize};
             f.MinSize = -100;
             // A negative MaxSize passes nothing, even with a lower minimum.
             f.MaxSize = -1;
         },
         {}},
        {"last write on 2000-01-01, bounds inclusive",
         [](TFindFile &f) {
             f.Conditions = {fcLastWriteTime};
             // With both bounds at the same moment, entries at exactly that moment pass, so both
             // bounds are inclusive.
             f.SetFromLastWriteTime(static_cast<int32_t>(k2000Jan1Noon));
             f.SetToLastWriteTime(static_cast<int32_t>(k2000Jan1Noon));
         },
         {"small", "dir"}},
        {"creation time zero never passes, whatever the bounds",
         [](TFindFile &f) {
             f.Conditions = {fcCreationTime};
             // Zero given to a time setter stores the widest limits (see the next test), so this
             // range covers every valid time; "zero" still fails because its creation time is 0.
             f.SetFromCreationTime(0);
             f.SetToCreationTime(0);
         },
         {"small", "3GB", "4GB+10", "dir", "ro", ".hid"}},
        {"last access after 2000-01-02",
         [](TFindFile &f) {
             f.Conditions = {fcLastAccessTime};
             f.SetFromLastAccessTime(static_cast<int32_t>(k2000Jan2));
             // A zero upper bound leaves no upper bound. Everything dated 2010 passes except
             // "zero", whose access time is 0.
             f.SetToLastAccessTime(0);
         },
         {"3GB", "4GB+10", "ro", ".hid"}},
        {"no conditions: all",
         [](TFindFile &) {},
         {"small", "zero", "3GB", "4GB+10", "dir", "ro", ".hid"}},
    };
    // A fresh finder per case, recording only names, since every entry sits in /c.
    for (const auto &c : cases) {
        TFindFile f(nullptr, fakeListing(t));
        std::vector<std::string> seen;
        f.OnFind = [&](TFindFile *, const TFindData &d, const std::string &, bool &) {
            seen.emplace_back(d.fileName());
        };
        f.SetBaseDir("/c");
        f.SetSearchSubDir(true);
        // Applied after the base folder and subfolder switch, on top of the default properties.
        c.set(f);
        EXPECT_EQ(f.Run(), 0) << c.what;
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

TEST(FindFile, TimePropertiesStoreLimitsForZeroAndKeepTwoSecondSteps) {
    TFindFile f;
    // Walks every time index. The indexes alternate From and To, with each From at an even value,
    // which the expected limit below relies on.
    for (int i = TFindFile::tiFromLastWriteTime; i <= TFindFile::tiToLastAccessTime; ++i) {
        const auto index = static_cast<TFindFile::TimeIndex>(i);
        // Zero is stored as the limit for that bound, kFromLimit for a From and kToLimit for a To,
        // and reads back as that limit.
        f.SetTime(index, 0);
        EXPECT_EQ(static_cast<uint32_t>(f.Time(index)),
                  i % 2 == 0 ? TFindFile::kFromLimit : TFindFile::kToLimit);
        // The low five bits count two-second steps: 0x1D is 29, so 58 seconds. An odd count reads
        // back unchanged.
        f.SetTime(index, static_cast<int32_t>(k2010Jun5 | 0x1D)); // 12:00:58
        EXPECT_EQ(static_cast<uint32_t>(f.Time(index)), k2010Jun5 | 0x1D);
        // Month 13 is no date: the value stays.
        f.SetTime(index, static_cast<int32_t>((30u << 25) | (13u << 21) | (1u << 16)));
        EXPECT_EQ(static_cast<uint32_t>(f.Time(index)), k2010Jun5 | 0x1D);
    }
    f.SetToLastWriteTime(0);
    // The named setters reach the same slots as SetTime; this pins kToLimit to 0xEF9FBF7D, and the
    // check below pins kFromLimit to 0x00210000.
    EXPECT_EQ(static_cast<uint32_t>(f.ToLastWriteTime()), 0xEF9FBF7Du);
    f.SetFromCreationTime(0);
    EXPECT_EQ(static_cast<uint32_t>(f.FromCreationTime()), 0x00210000u);
}

// trimmedBaseDir takes the new value, the value to return on refusal, the separator characters and
// the code page. It drops one trailing separator; the rows expecting "prev" are values it refuses,
// returning its second argument. Under cp932, a 0x5C that trails a lead byte belongs to that
// character and is not trimmed.
TEST(FindFile, BaseDirDropsOneOwnTrailingSeparator) {
    const auto utf8 = plat::CodePage::utf8();
    const auto sj = plat::CodePage::cp932();
    const struct {
        const char *value, *separators;
        const plat::CodePage &cp;
        std::string expected;
    } cases[] = {
        {"/music/", "/", utf8, "/music"},
        {"/music", "/", utf8, "/music"},
        {"/", "/", utf8, ""}, // the root: its entries come out as "/name"
        {"a", "/", utf8, "prev"},
        {"", "/", utf8, "prev"},
        {"C:\\Music\\", "\\", sj, "C:\\Music"},
        {"C:\\", "\\", sj, "C:"},
        {"C", "\\", sj, "prev"},
        // "表" is 0x95 0x5C: its trail byte is no separator.
        {"C:\\\x95\x5C", "\\", sj, "C:\\\x95\x5C"},
        {"C:\\\x95\x5C\\", "\\", sj, "C:\\\x95\x5C"},
        {"\x95\x5C", "\\", sj, "\x95\x5C"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFindFile::trimmedBaseDir(c.value, "prev", c.separators, c.cp), c.expected)
            << c.value;
}

// Setting CancelRequested inside a handler does not stop the current report. The finder checks it
// at the next entry it visits, reported or not, and then returns 1223; if nothing is visited after
// the request, Run ends normally with 0. In a recursive search, a folder's file entries are
// followed by a second, folder listing under DirMask.
TEST(FindFile, CancelRequestedEndsAtTheNextVisitedEntry) {
    FakeTree t = abxyTree();
    t.add("/g", {fakeFile("a"), fakeFile("b"), fakeFolder("x")});
    t.add("/g/x", {fakeFile("x1")});
    const struct {
        const char *base;
        bool sub;
        const char *dirMask;
        const char *cancelAt;
        int result;
        std::vector<std::string> expected;
    } cases[] = {
        {"/f", true, "*.*", "/f/a", 1223, {"/f/a"}},
        {"/f", false, "*.*", "/f/b", 1223, {"/f/a", "/f/b"}},
        // The last entry of a flat search: nothing is visited after it.
        {"/f", false, "*.*", "/f/y", 0, {"/f/a", "/f/b", "/f/x", "/f/y"}},
        // The last file entry of a folder: its folder listing visits "." next.
        {"/f", true, "*.*", "/f/y", 1223, {"/f/a", "/f/b", "/f/x", "/f/y"}},
        // The last folder's folder listing has no match: nothing after x1.
        {"/g", true, "x", "/g/x/x1", 0, {"/g/a", "/g/b", "/g/x", "/g/x/x1"}},
    };
    for (const auto &c : cases) {
        TFindFile f(nullptr, fakeListing(t));
        Recorder r;
        r.attach(f);
        // The hook sets the property, not the handler's cancel argument, so the stop waits for the
        // next visit.
        r.onEntry = [&](const std::string &path, bool &) {
            if (path == c.cancelAt) f.CancelRequested = true;
        };
        f.SetBaseDir(c.base);
        f.SetSearchSubDir(c.sub);
        f.DirMask = c.dirMask;
        EXPECT_EQ(f.Run(), c.result) << c.cancelAt;
        EXPECT_EQ(r.seen, c.expected) << c.cancelAt;
    }
}

// The handler's cancel argument stops the search at once, so /f/x is never reported. The same
// finder is reused in every run below, which also shows that a cancel does not carry into the next
// Run.
TEST(FindFile, CancelThroughTheArgumentAndAsAnException) {
    const FakeTree tree = abxyTree();
    TFindFile f(nullptr, fakeListing(tree));
    Recorder r;
    r.attach(f);
    r.onEntry = [](const std::string &path, bool &cancel) { cancel = path == "/f/b"; };
    f.SetBaseDir("/f");
    f.SetSearchSubDir(true);
    EXPECT_EQ(f.Run(), 1223);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"/f/a", "/f/b"}));

    // With ExceptionOnCancel set, the same cancel throws EFindFileCancel out of Run instead of
    // returning 1223.
    f.ExceptionOnCancel = true;
    try {
        f.Run();
        ADD_FAILURE() << "no exception";
    } catch (const EFindFileCancel &e) {
        EXPECT_STREQ(e.what(), "TFindFile.Run Cancelled");
    }
    // A handler's own exception leaves Run too, and the next Run works.
    r.onEntry = [](const std::string &, bool &) { throw std::runtime_error("handler"); };
    // The handler's runtime_error passes out of Run as it is.
    EXPECT_THROW(f.Run(), std::runtime_error);
    r.onEntry = nullptr;
    r.seen.clear();
    // After a handler has thrown, the finder runs again from the start: all six entries, returning
    // 0.
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(r.seen.size(), 6u);
}

// Run called while running returns 170 at once, without searching or disturbing the outer run,
// which still reports all six entries. Running is true inside every handler and false afterwards.
TEST(FindFile, ARunInsideARunSearchesNothing) {
    const FakeTree tree = abxyTree();
    TFindFile f(nullptr, fakeListing(tree));
    Recorder r;
    r.attach(f);
    int inner = -1;
    r.onEntry = [&](const std::string &path, bool &) {
        EXPECT_TRUE(f.Running());
        if (path == "/f/b") inner = f.Run();
    };
    f.SetBaseDir("/f");
    f.SetSearchSubDir(true);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(inner, 170);
    EXPECT_FALSE(f.Running());
    EXPECT_EQ(r.seen.size(), 6u);
}

// TFindFirstLoop walks one pattern in one folder. A cancel makes Execute return 1223, or throw
// EFindFirstLoopCancel when ExceptionOnCancel is set. The exception text differs between a cancel
// at the first report and a cancel at a later one.
TEST(FindFirstLoop, CancelTextsAndRunningFlag) {
    const FakeTree tree = abxyTree();
    for (const int cancelAt : {0, 2}) {
        TFindFirstLoop loop(nullptr, std::make_unique<FakeLister>(tree));
        loop.SetPath("/f/*");
        int n = 0;
        loop.OnFind = [&](TFindFirstLoop *sender, const TFindData &, bool &cancel) {
            EXPECT_TRUE(sender->Running());
            sender->SetPath("/elsewhere/*"); // ignored while running
            cancel = n++ == cancelAt;
        };
        EXPECT_EQ(loop.Execute(), 1223);
        loop.ExceptionOnCancel = true;
        // Reset so the throwing run cancels at the same report as the first one.
        n = 0;
        try {
            loop.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const EFindFirstLoopCancel &e) {
            EXPECT_STREQ(e.what(), cancelAt == 0 ? "TFindFirstLoop Cancelled" : "Search Canceled");
        }
        EXPECT_FALSE(loop.Running());
        // The SetPath calls made while running left the path as it was before Execute.
        EXPECT_EQ(loop.Path(), "/f/*");
    }
}

// Folders that cannot be read are skipped and counted, and the entries read before a failure are
// still reported. a_proc is appended to /f's listing, so it is reported after y and searched after
// /f/y. /f/y fails partway, p2 fails on open, and /f/x/gone is listed but absent.
TEST(FindFile, AFolderThatCannotBeReadIsSkippedCountedAndTheSearchGoesOn) {
    FakeTree t = abxyTree();
    t.add("/f/a_proc", {fakeFolder("p1"), fakeFolder("p2")});
    t.add("/f/a_proc/p1", {fakeFile("p1file")});
    t.add("/f/a_proc/p2", {fakeFile("never")});
    t.add("/f/x", {fakeFile("x1"), fakeFolder("deep")});
    t.add("/f/x/deep", {fakeFile("x.wav")});
    t.add("/f/y", {fakeFile("y1"), fakeFile("y2")});
    t.folders["/f"].push_back(fakeFolder("a_proc"));
    t.failures["/f/a_proc/p2"] = {0, plat::kErrorAccessDenied}; // cannot be opened
    t.failures["/f/y"] = {3, 1117}; // ".", "..", "y1", then an I/O error
    t.folders.erase("/f/x/gone");   // queued, then gone: not there to read
    t.folders["/f/x"].push_back(fakeFolder("gone"));
    TFindFile f(nullptr, fakeListing(t));
    Recorder r;
    r.attach(f);
    f.SetBaseDir("/f");
    f.SetSearchSubDir(true);
    // /f/y is read at the second level and p2 only at the third, so /f/y's 1117 is the first error
    // and the one returned.
    EXPECT_EQ(f.Run(), 1117); // the first folder it could not read
    EXPECT_EQ(f.UnreadableFolders(), 2);
    // The "." and ".." entries the fake counts are never reported. y2 never appears because the
    // error comes before it. p2 and gone are reported as entries of their parents, though nothing
    // inside them is.
    EXPECT_EQ(r.seen,
              (std::vector<std::string>{"/f/a", "/f/b", "/f/x", "/f/y", "/f/a_proc", "/f/x/x1",
                                        "/f/x/deep", "/f/x/gone", "/f/y/y1", "/f/a_proc/p1",
                                        "/f/a_proc/p2", "/f/x/deep/x.wav", "/f/a_proc/p1/p1file"}));

    // The flat search: its one folder.
    f.SetSearchSubDir(false);
    // A flat search of the failing folder alone gives y1, then the error, and a count of one.
    f.SetBaseDir("/f/y");
    r.seen.clear();
    EXPECT_EQ(f.Run(), 1117);
    EXPECT_EQ(f.UnreadableFolders(), 1);
    EXPECT_EQ(r.seen, std::vector<std::string>{"/f/y/y1"});
    f.SetBaseDir("/f/x");
    // Each Run resets the count, so a clean folder gives a result of 0 and a count of 0.
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.UnreadableFolders(), 0);

    // With no OnFind assigned, Run over /f still returns 0.
    TFindFile unassigned(nullptr, fakeListing(t));
    unassigned.SetBaseDir("/f");
    EXPECT_EQ(unassigned.Run(), 0);
}

TEST(FindFile, PendingEventsRunBeforeEntries) {
    const FakeTree tree = abxyTree();
    TFindFile f(nullptr, fakeListing(tree));
    Recorder r;
    r.attach(f);
    // A zero interval lets pending Qt events run before each entry is handled, so a queued call
    // can cancel a running search.
    f.Pump().setInterval(std::chrono::nanoseconds(0));
    // A queued call (as a click handler would be) cancels from outside.
    r.onEntry = [&](const std::string &path, bool &) {
        if (path == "/f/b")
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&f] { f.CancelRequested = true; },
                Qt::QueuedConnection);
    };
    f.SetBaseDir("/f");
    f.SetSearchSubDir(true);
    // The queued call runs before /f/x, so /f/x is never reported.
    EXPECT_EQ(f.Run(), 1223);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"/f/a", "/f/b"}));
}

// Builds a real tree in the test temp folder, named with the process id: a.mp3 and b at the top, x
// with x1 and deeper (z, z.MP3), y with y1, plus two directory links that form loops.
class RealTree : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("findfile-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "x" / "deeper");
        fs::create_directories(root / "y");
        for (const char *f : {"a.mp3", "b", "x/x1", "y/y1", "x/deeper/z", "x/deeper/z.MP3"})
            std::ofstream(root / f) << "data";
        fs::create_directory_symlink(root, root / "x" / "loop"); // back to the top
        // The relative target resolves against y, so y/self points to y itself.
        fs::create_directory_symlink(".", root / "y" / "self");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Uses the system listing. Each link is reported once as an entry, but its target is not searched
// again through it, so the run ends and no path repeats.
TEST_F(RealTree, LinkLoopsEndAndEveryEntryComesOnceByLevel) {
    TFindFile f;
    Recorder r;
    r.attach(f);
    f.SetBaseDir(root.string() + "/");
    f.SetSearchSubDir(true);
    ASSERT_EQ(f.Run(), 0);
    const std::string b = root.string();
    // Compared sorted to check the set of paths; the order is checked separately below.
    std::vector<std::string> sorted = r.seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{b + "/a.mp3", b + "/b", b + "/x", b + "/x/deeper",
                                        b + "/x/deeper/z", b + "/x/deeper/z.MP3", b + "/x/loop",
                                        b + "/x/x1", b + "/y", b + "/y/self", b + "/y/y1"}));
    // Level by level: the top's four entries first, the deepest last.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::count(r.seen[i].begin() + static_cast<long>(b.size()), r.seen[i].end(), '/'),
                  1)
            << r.seen[i];
    // x/deeper is the only third-level folder, so its entries come last.
    EXPECT_EQ(r.seen.back().substr(0, b.size() + 10), b + "/x/deeper/");

    // Only names that match are reported; every folder is still searched.
    r.seen.clear();
    // DirMask keeps its default, so every folder is still entered; the mask also matches z.MP3.
    f.FileMask = "*.mp3";
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(r.seen, (std::vector<std::string>{b + "/a.mp3", b + "/x/deeper/z.MP3"}));
}

// A base folder that does not exist gives 0 and no reports.
TEST_F(RealTree, MissingBaseFolderAndTheRoot) {
    TFindFile f;
    Recorder r;
    r.attach(f);
    f.SetBaseDir((root / "missing").string());
    f.SetSearchSubDir(true);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_TRUE(r.seen.empty());

    // The root's entries come out as "/name".
    f.SetBaseDir("/");
    f.SetSearchSubDir(false);
    // Only the top-level folder holding the temp tree matches, so exactly one root entry is
    // reported.
    f.FileMask = std::next(root.begin())->string(); // the top folder the test tree lies in
    EXPECT_EQ(f.Run(), 0);
    // The root base is stored as "", so the folder passed to OnFind is "" and the path is "/"
    // followed by the name.
    EXPECT_EQ(r.seen, std::vector<std::string>{"/" + f.FileMask});
}

} // namespace
