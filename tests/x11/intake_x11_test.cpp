// Files reaching the real program on an X display with a window manager: a
// folder and a file dragged from another program onto the character, and a
// folder search under the progress window, stopped by a real press on its
// cancel button.
// gtest before the X11 headers: Xlib's macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "tests/support/xsession.h"

#include <QProcess>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <filesystem>
#include <fstream>
#include <sstream>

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

struct Tree {
    Tree() {
        char tmpl[] = "/tmp/pinply-intake-XXXXXX";
        root = mkdtemp(tmpl);
    }
    ~Tree() { fs::remove_all(root); }
    fs::path root;
};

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
    // test holds back (a slow disk) until it has pressed the button.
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
    box.writeIni("[mainform]\ntop=" + std::to_string(kTop) + "\nleft=" + std::to_string(kLeft) +
                 "\n");
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    Player player(
        box, {QString::fromStdString(t.root.string())}, false,
        {"LD_PRELOAD=" + qEnvironmentVariable("PINPLY_GATED_LISTING"),
         "PINPLY_TEST_GATE=" + QString::fromStdString(gate.string()),
         "PINPLY_TEST_OPENED=" + QString::fromStdString(opened.string()),
         "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0"});

    // The progress window: its class, caption and size.
    Window dlg = 0;
    ASSERT_TRUE(waitUntil([&] { return (dlg = findClass("TDlgSinkou")) != 0; }, 15000))
        << "no progress window";
    EXPECT_EQ(windowName(dlg), "ファイル検索中");
    const Geometry g = geometry(dlg);
    EXPECT_EQ(g.width, 312);
    EXPECT_EQ(g.height, 135);

    // Press the button (in the middle of it) and hold it while the search
    // goes on.
    const QPoint button(g.x + 95 + 60, g.y + g.height - 30 + 12);
    xdo({"mousemove", QString::number(button.x()), QString::number(button.y())});
    sleepMs(100);
    xdo({"mousedown", "1"});
    sleepMs(100);
    fs::remove(gate);
    EXPECT_TRUE(waitUntil([&] { return findClass("TDlgSinkou") == 0; }))
        << "the progress window stays";
    xdo({"mouseup", "1"});

    // What was found before the press plays; the search stopped early.
    EXPECT_TRUE(waitUntil([&] { return holdsOpen(player.process(), t.root / "first.wav"); }));
    std::ifstream log(opened);
    int gatedOpened = 0;
    for (std::string line; std::getline(log, line);)
        gatedOpened += line.find("/gated") != std::string::npos;
    EXPECT_LT(gatedOpened, 40) << "the search went on to the end";
    fs::remove(opened);
}

} // namespace
