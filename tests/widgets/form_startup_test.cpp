// The main window's layout, start-up, command line and close request.
#include "form_fixture.h"
#include "platform/filesystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Started with no arguments and no settings file: checks the window's size, place, title, colours,
// every control's geometry, the timers and the popup menu.
TEST_F(FormTest, ShowsCutToTheCharacterWithEveryControlInPlace) {
    TForm1 &f = start();
    EXPECT_EQ(f.size(), QSize(181, 201));
    EXPECT_EQ(f.pos(), QPoint(0, 0)); // no settings file
    EXPECT_EQ(f.windowTitle(), "ぴのりちゃんPlayer");
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.Color(), TForm1::kCyan);
    EXPECT_EQ(f.Panel1->palette().color(QPalette::Window), QColor(0xBA, 0xDC, 0xFE));
    // A table of expected geometries checked in one loop, so the objectName streamed on failure
    // names the widget.
    const struct {
        QWidget *w;
        QRect geometry;
    } layout[] = {
        {f.Image1, {0, 0, 180, 200}},       {f.Edit1, {0, 161, 180, 20}},
        {f.MediaPlayer1, {0, 180, 57, 20}}, {f.ScrollBar1, {58, 182, 121, 17}},
        {f.BitBtn1, {119, 144, 24, 17}},    {f.BitBtn2, {143, 144, 24, 17}},
        {f.Panel1, {0, 200, 360, 248}},
    };
    for (const auto &c : layout)
        EXPECT_EQ(c.w->geometry(), c.geometry) << c.w->objectName().toStdString();
    // Image1 lets mouse events through, so presses reach the window under it.
    EXPECT_TRUE(f.Image1->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(f.Panel1->testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(f.Edit1->isReadOnly());
    EXPECT_EQ(f.BitBtn1->toolTip(), "前のファイルへ");
    EXPECT_EQ(f.BitBtn2->toolTip(), "次のファイルへ");
    EXPECT_EQ(f.ScrollBar1->toolTip(), "進行位置");
    EXPECT_EQ(f.toolTip(), "ぴのりちゃんを右ボタンドラッグで移動");
    // An interval of 0 is the stopped state; only Timer3 runs from the start, at 100 ms.
    EXPECT_EQ(f.Timer1->Interval(), 0);
    EXPECT_EQ(f.Timer2->Interval(), 0);
    EXPECT_EQ(f.Timer3->Interval(), 100);
    EXPECT_EQ(f.playTimer->Interval(), 0);
    // An empty start leaves fileIndex at 0, while arguments with nothing playable give -1 (see the
    // command-line table).
    EXPECT_EQ(f.playlist.fileCount, 0);
    EXPECT_EQ(f.playlist.fileIndex, 0);
    EXPECT_TRUE(f.Edit1->text().isEmpty());
    EXPECT_TRUE(boxes.empty());

    // Collects the menu captions in order, writing "-" for each separator, so the whole menu
    // compares as one list.
    const QStringList captions = [&] {
        QStringList l;
        for (QAction *a : f.PopupMenu1->actions())
            l << (a->isSeparator() ? "-" : a->text());
        return l;
    }();
    EXPECT_EQ(captions, QStringList({"ファイルを開く(&O)", "フォルダを開く(&F)", "-",
                                     "繰り返しする(&R)", "バージョン＆ヘルプ(&H)", "最小化(&S)",
                                     "キャンセル(&C)", "-", "Playerの終了(&X)"}));
}

TEST_F(FormTest, CommandLineTable) {
    // A real folder holding a file at its top, one in a subfolder and one non-media file, for the
    // folder row.
    const fs::path dir = fs::temp_directory_path() / ("pinply-cl-" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "in.mp3") << "";
    std::ofstream(dir / "sub" / "deep.wav") << "";
    std::ofstream(dir / "notes.txt") << "";
    const std::string d = dir.string();

    // Rows traced: no arguments gives an empty list at index 0; only non-media names give an empty
    // list at -1; the extension match ignores case, so x.MP3, z.Mid and w.aVi stay and y.txt goes;
    // a folder expands in place, its top file before its subfolder's, notes.txt is skipped, and
    // the later arguments follow even though they do not exist.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> list;
        int index;
    } cases[] = {
        {{}, {}, 0},
        {{"a.txt", "b", "c.mp3.bak"}, {}, -1},
        {{"x.MP3", "y.txt", "z.Mid", "w.aVi"}, {"x.MP3", "z.Mid", "w.aVi"}, 0},
        {{d, "two.wav", "one.mp3"}, {d + "/in.mp3", d + "/sub/deep.wav", "two.wav", "one.mp3"}, 0},
    };
    for (const auto &c : cases) {
        start(c.args);
        EXPECT_EQ(entries(), c.list);
        EXPECT_EQ(form->playlist.fileCount, static_cast<int>(c.list.size()));
        EXPECT_EQ(form->playlist.fileIndex, c.index);
        EXPECT_EQ(form->playlist.currentFile, c.list.empty() ? "" : c.list[0]);
        if (!c.list.empty()) {
            // With at least one entry, the last simulated command is play and the first entry is
            // the one opened.
            EXPECT_EQ(sim->log.at(sim->log.size() - 1), "play");
            EXPECT_EQ(form->openedFile, c.list[0]);
        }
        // Destroys the window, so the next row builds a new one.
        form.reset();
    }
    fs::remove_all(dir);
}

TEST_F(FormTest, SettingsRestoredAndSavedOnClose) {
    // top is written in hex and left is negative: 0x20 gives y = 32. The [mine] section is one the
    // program has no use for.
    std::ofstream(settingsPath())
        << "[mainform]\ntop=0x20\nleft=-10\n[option]\nkurikaesi=5\n[mine]\nkeep=1\n";
    TForm1 &f = start();
    EXPECT_EQ(f.pos(), QPoint(-10, 32));
    EXPECT_EQ(f.repeatOn, 5);
    // Moved before closing, so the saved top and left differ from the values read.
    f.move(196, 97);
    EXPECT_TRUE(f.close());
    // close stops playback even when nothing is open, and the error from that stop is not shown in
    // a box.
    EXPECT_TRUE(boxes.empty()); // nothing was open: the stop's error is dropped
    std::ifstream in(settingsPath());
    std::stringstream ss;
    ss << in.rdbuf();
    // Only top and left change, now in decimal; the other keys and the unknown section keep their
    // order and values.
    EXPECT_EQ(ss.str(), "[mainform]\ntop=97\nleft=196\n[option]\nkurikaesi=5\n[mine]\nkeep=1\n");
}

// Settings files with a byte-order mark, as editors and Windows write them:
// the place is read, and the close writes into the same sections.
TEST_F(FormTest, SettingsWithAByteOrderMarkKeepTheirPlaceOverAStartAndAClose) {
    // Builds a two-byte-per-character string: a 0xFF 0xFE mark, then each ASCII byte followed by a
    // zero byte.
    const auto utf16 = [](std::string_view ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    const std::string text = "[mainform]\r\ntop=30\r\nleft=40\r\n[option]\r\nkurikaesi=1\r\n";
    const std::string moved = "[mainform]\r\ntop=97\r\nleft=196\r\n[option]\r\nkurikaesi=1\r\n";
    // The UTF-8-marked case comes back with LF line ends and its mark kept; the two-byte case
    // keeps its CRLF ends and encoding, with only top and left changed.
    const struct {
        std::string before, after;
    } cases[] = {
        {"\xEF\xBB\xBF" + text,
         "\xEF\xBB\xBF[mainform]\ntop=97\nleft=196\n[option]\nkurikaesi=1\n"},
        {utf16(text), utf16(moved)},
    };
    for (const auto &c : cases) {
        // Binary mode writes the mark and the CR bytes exactly as given.
        std::ofstream(settingsPath(), std::ios::binary) << c.before;
        TForm1 &f = start();
        EXPECT_EQ(f.pos(), QPoint(40, 30));
        EXPECT_EQ(f.repeatOn, 1);
        f.move(196, 97);
        EXPECT_TRUE(f.close());
        std::ifstream in(settingsPath(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), c.after);
        form.reset();
    }
}

TEST_F(FormTest, AStoredPlaceFarOffComesBackOntoTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The furthest place that keeps the 180 by 200 picture on screen: right minus 179, bottom
    // minus 199.
    const QPoint farCorner(screen.right() - 179, screen.bottom() - 199);
    const struct {
        const char *top, *left;
        QPoint place;
    } cases[] = {
        {"2147483647", "2147483647", farCorner},
        {"$FFFFFFFF", "0x7FFFFFFF", {farCorner.x(), screen.top()}},
        {"-99999", "99999", {farCorner.x(), screen.top()}},
        {"-2147483648", "-2147483648", screen.topLeft()},
        {"-150", "-130", {-130, -150}}, // 50 x 50 of the character show: kept
    };
    for (const auto &c : cases) {
        // Each row writes only the mainform section, with top and left as raw text.
        std::ofstream(settingsPath()) << "[mainform]\ntop=" << c.top << "\nleft=" << c.left << "\n";
        TForm1 &f = start();
        EXPECT_EQ(f.pos(), c.place) << c.top << " " << c.left;
        // Bringing the window back moves it but never resizes it.
        EXPECT_EQ(f.size(), QSize(181, 201));
        form.reset();
    }
}

// Started with a file, so close has playback to stop.
TEST_F(FormTest, FailedSaveKeepsTheWindowOpenAndSaysWhere) {
    TForm1 &f = start({"a.mp3"});
    // A folder where the settings file should be makes every write fail.
    std::remove(settingsPath().c_str());
    // A directory at the settings path makes opening it for writing fail.
    fs::create_directory(settingsPath());
    // Clears any boxes from start-up, so only the save error is counted.
    boxes.clear();
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, settingsPath() + " に書き込めません.");
    EXPECT_EQ(boxes[0].caption, "ぴのりちゃんPlayer");
    EXPECT_EQ(boxes[0].icon, ui::Icon::Error);
    // Playback and Timer1 are stopped before the save is tried.
    EXPECT_EQ(sim->log.back(), "stop"); // playback was stopped all the same
    EXPECT_EQ(f.Timer1->Interval(), 0);
    fs::remove(settingsPath());
    // With the directory removed, the second close saves and succeeds.
    EXPECT_TRUE(f.close()); // a later request tries again
}

// A settings file without write permission: close succeeds without a box, and the file keeps its
// content and its permissions.
TEST_F(FormTest, AReadOnlySettingsFileIsKeptAndTheWindowCloses) {
    const std::string stored = "[mainform]\ntop=10\nleft=20\n";
    std::ofstream(settingsPath()) << stored;
    fs::permissions(settingsPath(), fs::perms::owner_read | fs::perms::group_read);
    TForm1 &f = start({"a.mp3"});
    f.move(196, 97);
    boxes.clear();
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(sim->log.back(), "stop");
    std::ifstream in(settingsPath());
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), stored);
    EXPECT_EQ(fs::status(settingsPath()).permissions() & fs::perms::owner_write, fs::perms::none);
}

// endSession returns 1 when saving failed and 0 when it worked, and hides the window either way
// without a box.
TEST_F(FormTest, TheEndOfTheSessionClosesEvenWhenSavingFails) {
    TForm1 &f = start({"a.mp3"});
    std::remove(settingsPath().c_str());
    fs::create_directory(settingsPath());
    boxes.clear();
    EXPECT_EQ(f.endSession(), 1);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(boxes.empty()); // nobody is there to read a box
    EXPECT_EQ(sim->log.back(), "stop");
    fs::remove(settingsPath());

    // A second window with the settings path free: the save works, endSession gives 0, and the
    // settings file is created.
    TForm1 &g = start();
    EXPECT_EQ(g.endSession(), 0);
    EXPECT_FALSE(g.isVisible());
    EXPECT_TRUE(fs::is_regular_file(settingsPath()));
}

// The trailing rule: "." is added unless the text is empty or already ends in "." or "-"; a text
// ending in "?" still gets one.
TEST(StandardError, PeriodRule) {
    EXPECT_EQ(ui::standardErrorText("abc"), "abc.");
    EXPECT_EQ(ui::standardErrorText("done."), "done.");
    EXPECT_EQ(ui::standardErrorText("what?"), "what?.");
    EXPECT_EQ(ui::standardErrorText("a-"), "a-");
    EXPECT_EQ(ui::standardErrorText(""), "");
    EXPECT_EQ(ui::standardErrorText("MCI デバイスがありません"), "MCI デバイスがありません.");
}
