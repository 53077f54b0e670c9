// The intake handlers on the simulated device: what a drop, the open dialog
// and a folder search put into the playlist, in which order, and what a
// cancelled search keeps.
#include "form_fixture.h"
#include "intake/sinkou.h"
#include "platform/pointer.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A pointer that rests away from everything, or presses the progress
// window's cancel button from step `pressAt` on. It notes the steps it was
// asked at.
struct Pointer : plat::PointerDevice {
    int steps = 0;
    int pressAt = -1;
    std::function<void()> duringStep; // runs at every step
    plat::PointerState state() override {
        TDlgSinkou *d = TDlgSinkou::current();
        if (d) steps = d->position();
        if (duringStep) duringStep();
        if (pressAt < 0 || steps < pressAt || !d) return {-1000, -1000, false};
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                const QPoint p = d->mapToGlobal(QPoint(0, 0)) + QPoint(x, y);
                if (d->inCancelArea(p.x(), p.y())) return {p.x(), p.y(), true};
            }
        return {-1000, -1000, false};
    }
    void moveBy(int, int) override {}
};

class Intake : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("intake-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "album" / "Live.mp3");
        touch("album/01.mp3");
        touch("album/cover.jpg");
        touch("album/Live.mp3/02.wav");
        touch("one.mid");
        touch("notes.txt");
        plat::setPointerDevice(&pointer);
        TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(0)); // every step polls
        start();
    }
    void TearDown() override {
        TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(-1));
        plat::setPointerDevice(nullptr);
        FormTest::TearDown();
        fs::remove_all(dir);
    }
    void touch(const std::string &name) { std::ofstream(dir / name) << "x"; }
    std::string p(const std::string &name) const { return (dir / name).string(); }
    // The entries a search of the folder "album" gives: its files, then its
    // sub-folder's; the sub-folder Live.mp3 is no entry of its own.
    std::vector<std::string> albumEntries() const {
        return {p("album/01.mp3"), p("album/Live.mp3/02.wav")};
    }
    fs::path dir;
    Pointer pointer;
};

TEST_F(Intake, DropTakesFilesAndFoldersInOrderAndPlaysTheFirst) {
    handle([&] { form->WMDropFiles({p("one.mid"), p("album"), p("notes.txt"), p("one.mid")}); });
    std::vector<std::string> want = {p("one.mid")};
    for (const auto &e : albumEntries())
        want.push_back(e);
    want.push_back(p("one.mid")); // the same file twice is listed twice
    EXPECT_EQ(entries(), want);
    EXPECT_EQ(form->playlist.fileIndex, 0);
    EXPECT_EQ(form->openedFile, p("one.mid"));
    EXPECT_EQ(sim->log.back(), "play");
    EXPECT_EQ(TDlgSinkou::current(), nullptr); // the progress window is gone
}

TEST_F(Intake, ADropOfNothingPlayableEmptiesTheListAndThePlayingFileGoesOn) {
    handle([&] { form->WMDropFiles({p("one.mid")}); });
    const std::size_t commands = sim->log.size();
    handle([&] { form->WMDropFiles({p("notes.txt"), p("album/cover.jpg")}); });
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(form->playlist.fileIndex, -1);
    EXPECT_EQ(sim->log.size(), commands); // nothing opened, nothing stopped
    handle([&] { form->WMDropFiles({}); });
    EXPECT_EQ(form->playlist.fileIndex, -1);
}

TEST_F(Intake, OpenDialogTakesTheMediaFilesWithOneStepEach) {
    touch("two.wav");
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "ぴのりちゃんPlayer ファイルを選択して開く");
        EXPECT_EQ(dlg->selectedNameFilter().left(10), "主なメディアファイル");
        dlg->setDirectory(QString::fromStdString(dir.string()));
        dlg->findChild<QLineEdit *>("fileNameEdit")
            ->setText("\"one.mid\" \"notes.txt\" \"two.wav\"");
        QMetaObject::invokeMethod(dlg, "accept");
    });
    handle([&] { form->pmOpenClick(); });
    EXPECT_EQ(entries(), (std::vector<std::string>{p("one.mid"), p("two.wav")}));
    EXPECT_EQ(pointer.steps, 2);
    EXPECT_EQ(form->openedFile, p("one.mid"));

    // Cancelled: nothing changes.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    handle([&] { form->pmOpenClick(); });
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Intake, ACancelledSearchKeepsWhatItFoundAndPlaysIt) {
    // Every entry is a step, in name order: 01.mp3, cover.jpg, Live.mp3.
    // The press comes at the second step, which still counts; the third
    // step stops the search.
    pointer.pressAt = 2;
    handle([&] { form->WMDropFiles({p("album")}); });
    EXPECT_EQ(entries(), std::vector<std::string>{p("album/01.mp3")});
    EXPECT_EQ(pointer.steps, 3);
    EXPECT_EQ(form->openedFile, p("album/01.mp3"));
}

TEST_F(Intake, TheCommandLineSearchesFoldersTheSameWayAndDotIsTheCurrentFolder) {
    form.reset();
    const fs::path before = fs::current_path();
    fs::current_path(dir / "album");
    start({"."});
    fs::current_path(before);
    std::vector<std::string> want;
    for (const auto &e : albumEntries())
        want.push_back("./" + fs::path(e).lexically_relative(dir / "album").string());
    EXPECT_EQ(entries(), want);
}

TEST_F(Intake, AnIntakeDuringASearchIsIgnored) {
    // The search runs the window's events: a drop or a menu command can
    // come in the middle of it.
    pointer.duringStep = [&] {
        form->WMDropFiles({p("one.mid")});
        form->pmfoldOpenClick();
    };
    handle([&] { form->WMDropFiles({p("album")}); });
    EXPECT_EQ(entries(), albumEntries());
    EXPECT_EQ(form->openedFile, albumEntries()[0]);
}

TEST_F(Intake, AFolderListsInNameOrderFilesBeforeSubFoldersAndOnlyFilesAreEntries) {
    const fs::path cd = dir / "cd";
    fs::create_directory(cd);
    // Made in an order of their own; the file system lists them in yet another.
    for (const char *name : {"10.wav", "2.wav", "1.wav", "B.mid", "a.mid"})
        std::ofstream(cd / name) << "x";
    for (const char *sub : {"disc 10", "disc 9", "Disc 1", "sub.mp3"})
        fs::create_directories(cd / sub);
    std::ofstream(cd / "disc 10" / "1.wav") << "x";
    std::ofstream(cd / "disc 9" / "2.wav") << "x";
    std::ofstream(cd / "disc 9" / "10.wav") << "x";
    std::ofstream(cd / "Disc 1" / "x.mp3") << "x";
    ASSERT_EQ(mkfifo((cd / "pipe.wav").c_str(), 0644), 0); // no file either
    fs::create_symlink("2.wav", cd / "link.wav");          // a link to a file is one
    fs::create_symlink("nowhere.wav", cd / "dangling.wav");
    handle([&] { form->WMDropFiles({p("cd/2.wav"), p("cd"), p("cd/1.wav")}); });
    EXPECT_EQ(entries(),
              (std::vector<std::string>{p("cd/2.wav"), // a drop keeps its own order
                                        p("cd/1.wav"), p("cd/2.wav"), p("cd/10.wav"), p("cd/a.mid"),
                                        p("cd/B.mid"), p("cd/link.wav"), p("cd/Disc 1/x.mp3"),
                                        p("cd/disc 9/2.wav"), p("cd/disc 9/10.wav"),
                                        p("cd/disc 10/1.wav"), p("cd/1.wav")}));
}

TEST_F(Intake, AFolderThatCannotBeReadEndsNoSearch) {
    // /proc has folders that cannot be listed, even by root, and through
    // its links it reaches the whole file system; what lies beside it and
    // deeper in the tree is still found.
    fs::create_directories(dir / "w/zz/d1/d2/d3");
    touch("w/top.wav");
    touch("w/zz/d1/d2/d3/x.wav");
    fs::create_directory_symlink("/proc", dir / "w/a_proc");
    TDlgSinkou::setFrameInterval(std::chrono::nanoseconds(-1)); // draw as the program does
    testing::internal::CaptureStderr();
    handle([&] { form->WMDropFiles({p("w")}); });
    const std::string said = testing::internal::GetCapturedStderr();
    // How many folders it passed by is said on standard error (whether any
    // are depends on who runs the test).
    const int skipped = form->FindFile1->UnreadableFolders();
    EXPECT_EQ(said.find("読めないフォルダが " + std::to_string(skipped) + " 個") !=
                  std::string::npos,
              skipped > 0)
        << said;
    const std::vector<std::string> found = entries();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], p("w/top.wav"));
    EXPECT_NE(std::find(found.begin(), found.end(), p("w/zz/d1/d2/d3/x.wav")), found.end());
    EXPECT_EQ(TDlgSinkou::current(), nullptr);
}

TEST_F(Intake, AThrowInsideASearchLeavesNoProgressWindowAndTheNextIntakeWorks) {
    // The playlist can refuse an entry (it holds at most 2^32 bytes of names).
    int calls = 0;
    pointer.duringStep = [&] {
        if (++calls == 2) throw std::length_error("too many entries");
    };
    handle([&] { form->WMDropFiles({p("album")}); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "too many entries.");
    EXPECT_EQ(TDlgSinkou::current(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(TDlgSinkou::current(), nullptr);

    pointer.duringStep = nullptr;
    handle([&] { form->WMDropFiles({p("album")}); });
    EXPECT_EQ(entries(), albumEntries());
    EXPECT_EQ(form->openedFile, albumEntries()[0]);
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
