// The intake handlers on the simulated device: what a drop, the open dialog
// and a folder search put into the playlist, in which order, and what a
// cancelled search keeps.
#include "form_fixture.h"
#include "intake/sinkou.h"
#include "platform/pointer.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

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
    // The entries a search of the folder "album" lists, in the listing's order.
    std::vector<std::string> albumEntries() const {
        std::vector<std::string> top, inner;
        for (const auto &e : fs::directory_iterator(dir / "album"))
            top.push_back(e.path().string());
        std::vector<std::string> out;
        for (const auto &t : top)
            if (t.ends_with(".mp3")) out.push_back(t); // the sub-folder Live.mp3 too
        out.push_back(p("album/Live.mp3/02.wav"));
        return out;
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
    const std::vector<std::string> all = albumEntries();
    // The listing reports every entry (cover.jpg too); the press comes at
    // the second step, which still appends; the third step stops.
    pointer.pressAt = 2;
    handle([&] { form->WMDropFiles({p("album")}); });
    std::vector<std::string> reported;
    for (const auto &e : fs::directory_iterator(dir / "album"))
        reported.push_back(e.path().string());
    std::vector<std::string> want;
    for (std::size_t i = 0; i < 2 && i < reported.size(); ++i)
        if (reported[i].ends_with(".mp3")) want.push_back(reported[i]);
    EXPECT_EQ(entries(), want);
    EXPECT_EQ(pointer.steps, 3);
    ASSERT_FALSE(want.empty()); // two of the three are media entries
    EXPECT_EQ(form->openedFile, want[0]);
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

} // namespace
