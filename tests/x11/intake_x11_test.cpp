// Files reaching the real program on an X display with a window manager: a
// folder and a file dragged from another program onto the character, a
// folder search under the progress window, stopped by a real press on its
// cancel button, and numbered tracks played in their order whichever way
// their folder came in.
// gtest before the X11 headers: Xlib's macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "intake/sinkou.h"
#include "tests/support/xsession.h"

#include <QProcess>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace xtest;
namespace fs = std::filesystem;

namespace {

constexpr int kLeft = 300, kTop = 200; // where the tests put the player

// Whether the process holds this file open (the device plays it).
bool holdsOpen(QProcess &p, const fs::path &file) {
    std::error_code ec;
    const fs::path fds = "/proc/" + std::to_string(p.processId()) + "/fd";
    for (const auto &e : fs::directory_iterator(fds, ec))
        if (fs::read_symlink(e.path(), ec) == file) return true;
    return false;
}

std::string windowClass(Window w) {
    XClassHint hint{};
    std::string cls;
    if (XGetClassHint(display(), w, &hint)) {
        if (hint.res_class) cls = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return cls;
}

// A viewable client window of this class, anywhere in the tree.
Window findClass(const std::string &cls) {
    return findViewable([&](Window c) { return windowClass(c) == cls; });
}

// A viewable window with this name, anywhere in the tree.
Window findName(const std::string &name) {
    return findViewable([&](Window c) { return windowName(c) == name; });
}

struct Tree {
    Tree() {
        char tmpl[] = "/tmp/pinply-intake-XXXXXX";
        root = mkdtemp(tmpl);
    }
    ~Tree() { fs::remove_all(root); }
    fs::path root;
};

// A silent sound of a minute: long enough that the test, not its end,
// moves on to the next one.
void writeLongWav(const fs::path &path) {
    const uint32_t rate = 8000, bytes = rate * 60;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\x80');
}

// A folder of numbered tracks, made in an order that is not theirs.
fs::path album(const fs::path &where, const std::vector<std::string> &names) {
    fs::create_directories(where);
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        writeLongWav(where / *it);
    return where;
}

// The tracks play one after another in this order: the first at once, each
// next one after a click on the character's "next" button.
void expectPlayedInOrder(Player &player, const fs::path &folder,
                         const std::vector<std::string> &names) {
    const Geometry g = geometry(player.window());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            xdo({"mousemove", QString::number(g.x + 155), QString::number(g.y + 152)});
            sleepMs(50);
            xdo({"click", "1"});
        }
        ASSERT_TRUE(waitUntil([&] { return holdsOpen(player.process(), folder / names[i]); }))
            << "track " << i + 1 << " is not " << names[i];
    }
}

const std::vector<std::string> kTwelve = {"01.wav", "02.wav", "03.wav", "04.wav",
                                          "05.wav", "06.wav", "07.wav", "08.wav",
                                          "09.wav", "10.wav", "11.wav", "12.wav"};
const std::vector<std::string> kUnpadded = {"1.wav", "2.wav", "10.wav"};

std::string placeIni() {
    return "[mainform]\ntop=" + std::to_string(kTop) + "\nleft=" + std::to_string(kLeft) + "\n";
}

void moveSlowly(QPoint from, QPoint to) {
    for (int step = 1; step <= 10; ++step) {
        const QPoint p = from + (to - from) * step / 10;
        xdo({"mousemove", QString::number(p.x()), QString::number(p.y())});
        sleepMs(60);
    }
}

TEST(IntakeX11, AFolderAndAFileDroppedOnTheCharacterPlayFromTheFolder) {
    Tree t;
    fs::create_directories(t.root / "album");
    fs::copy_file(testMedia() / "ok/tone.wav", t.root / "album/song.wav");
    fs::copy_file(testMedia() / "ok/tone.mp3", t.root / "single.mp3");
    Sandbox box;
    box.writeIni("[mainform]\ntop=" + std::to_string(kTop) + "\nleft=" + std::to_string(kLeft) +
                 "\n");
    Player player(box);
    ASSERT_NE(player.waitForWindow(), 0u);

    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedChannels);
    source.start(qEnvironmentVariable("PINPLY_DRAG_SOURCE"),
                 {"40", "40", QString::fromStdString((t.root / "album").string()),
                  QString::fromStdString((t.root / "single.mp3").string())});
    ASSERT_TRUE(source.waitForStarted(5000));
    sleepMs(800); // mapped

    const QPoint from(100, 100), onFace(kLeft + 80, kTop + 60);
    xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
    sleepMs(150);
    xdo({"mousedown", "1"});
    sleepMs(150);
    moveSlowly(from, onFace);
    sleepMs(200);
    xdo({"mouseup", "1"});

    // The folder's file comes first and plays at once.
    EXPECT_TRUE(waitUntil([&] { return holdsOpen(player.process(), t.root / "album/song.wav"); }))
        << "the dropped folder's file does not play";
    source.kill();
    source.waitForFinished(3000);
}

TEST(IntakeX11, APressOnTheCancelButtonStopsTheSearchAndWhatWasFoundPlays) {
    // The folder's own file comes first; then sub-folders whose listing the
    // test holds back (a slow disk) until it has pressed the button. The
    // same tree is searched as a part of the whole file system, from "/",
    // where folders that cannot be read are passed by on the way to it.
    for (const bool fromRoot : {false, true}) {
        Tree t;
        fs::copy_file(testMedia() / "ok/tone.wav", t.root / "first.wav");
        for (int i = 0; i < 40; ++i) {
            const fs::path d = t.root / ("gated" + std::to_string(i));
            fs::create_directories(d);
            for (int f = 0; f < 30; ++f)
                std::ofstream(d / ("track" + std::to_string(f) + ".wav")) << "x";
        }
        const fs::path gate = t.root.string() + ".gate", opened = t.root.string() + ".opened";
        std::ofstream(gate) << "";

        Sandbox box;
        box.writeIni(placeIni());
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        Player player(
            box, {fromRoot ? QString("/") : QString::fromStdString(t.root.string())}, false,
            {"LD_PRELOAD=" + qEnvironmentVariable("PINPLY_GATED_LISTING"),
             "PINPLY_TEST_GATE=" + QString::fromStdString(gate.string()),
             "PINPLY_TEST_OPENED=" + QString::fromStdString(opened.string()),
             "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0"});

        // The progress window: its class, caption and size (its client area
        // below its own caption bar).
        Window dlg = 0;
        ASSERT_TRUE(waitUntil([&] { return (dlg = findClass("TDlgSinkou")) != 0; }, 15000))
            << "no progress window";
        EXPECT_EQ(windowName(dlg), "ファイル検索中");
        const Geometry g = geometry(dlg);
        EXPECT_EQ(g.width, 312);
        EXPECT_EQ(g.height, TDlgSinkou::kCaptionHeight + 135);

        // Once the search has taken its first steps (a pointer resting on the
        // button then is moved off it) and waits at the first slow folder,
        // press the button (in the middle of it) and hold it while the
        // search goes on.
        const auto lines = [&] {
            std::ifstream in(opened);
            std::vector<std::string> all;
            for (std::string line; std::getline(in, line);)
                all.push_back(line);
            return all;
        };
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto &line : lines())
                    if (line.starts_with("waiting ")) return true;
                return false;
            },
            60000))
            << "the search does not reach the slow folders";
        const QPoint button(g.x + 95 + 60, g.y + g.height - 30 + 12);
        xdo({"mousemove", QString::number(button.x()), QString::number(button.y())});
        sleepMs(100);
        xdo({"mousedown", "1"});
        sleepMs(100);
        fs::remove(gate);
        EXPECT_TRUE(waitUntil([&] { return findClass("TDlgSinkou") == 0; }))
            << "the progress window stays";
        xdo({"mouseup", "1"});

        // The search stopped early; what was found before the press plays.
        int gatedOpened = 0;
        for (const auto &line : lines())
            gatedOpened +=
                !line.starts_with("waiting ") && line.find("/gated") != std::string::npos;
        EXPECT_LT(gatedOpened, 40) << "the search went on to the end";
        if (!fromRoot) {
            EXPECT_TRUE(
                waitUntil([&] { return holdsOpen(player.process(), t.root / "first.wav"); }));
        }
        sleepMs(300);
        EXPECT_EQ(player.process().state(), QProcess::Running);
        fs::remove(opened);
    }
}

TEST(IntakeX11, AnAlbumOnTheCommandLinePlaysInTrackOrder) {
    Tree t;
    for (const auto &names : {kTwelve, kUnpadded}) {
        const fs::path cd = album(t.root / std::to_string(names.size()), names);
        Sandbox box;
        box.writeIni(placeIni());
        Player player(box, {QString::fromStdString(cd.string())});
        ASSERT_NE(player.waitForWindow(), 0u);
        expectPlayedInOrder(player, cd, names);
    }
}

TEST(IntakeX11, AnAlbumDroppedOnTheCharacterPlaysInTrackOrder) {
    Tree t;
    const fs::path cd = album(t.root / "cd", kUnpadded);
    Sandbox box;
    box.writeIni(placeIni());
    Player player(box);
    ASSERT_NE(player.waitForWindow(), 0u);

    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedChannels);
    source.start(qEnvironmentVariable("PINPLY_DRAG_SOURCE"),
                 {"40", "40", QString::fromStdString(cd.string())});
    ASSERT_TRUE(source.waitForStarted(5000));
    sleepMs(800); // mapped
    const QPoint from(100, 100), onFace(kLeft + 80, kTop + 60);
    xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
    sleepMs(150);
    xdo({"mousedown", "1"});
    sleepMs(150);
    moveSlowly(from, onFace);
    sleepMs(200);
    xdo({"mouseup", "1"});
    expectPlayedInOrder(player, cd, kUnpadded);
    source.kill();
    source.waitForFinished(3000);
}

TEST(IntakeX11, AnAlbumChosenInTheFolderDialogPlaysInTrackOrder) {
    Tree t;
    // The dialog opens at the home folder: the album, chosen with Return.
    const fs::path cd = album(t.root / "cd", kTwelve);
    Sandbox box;
    box.writeIni(placeIni());
    Player player(box, {}, false, {"HOME=" + QString::fromStdString(cd.string())});
    ASSERT_NE(player.waitForWindow(), 0u);
    xdo({"mousemove", QString::number(kLeft + 80), QString::number(kTop + 60)});
    sleepMs(100);
    xdo({"click", "3"});
    sleepMs(500);
    xdo({"key", "f"});
    Window dlg = 0;
    ASSERT_TRUE(waitUntil([&] { return (dlg = findName("フォルダーの参照")) != 0; }))
        << "no folder dialog";
    ASSERT_TRUE(activate(dlg));
    sleepMs(300);
    xdo({"key", "Return"});
    expectPlayedInOrder(player, cd, kTwelve);
}

} // namespace
