// The player driven from outside, as MPRIS clients drive it, on the simulated
// device: the door's calls at the edges of the medium and of the list, and
// reads that never open a box. The bus itself is the X suite's.
#include "app/mpris.h"
#include "form_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <fstream>

namespace {

const std::vector<std::string> kThree = {"/m/a.mp3", "/m/b.mid", "/m/c.wav"};

class RemoteTest : public FormTest {
  protected:
    void TearDown() override {
        mpris.reset();
        ui::answerLaterBoxes(false);
        FormTest::TearDown();
    }
    void startRemote() {
        start();
        mpris = std::make_unique<TMpris>(form.get());
    }
    std::unique_ptr<TMpris> mpris;
};

TEST_F(RemoteTest, PositionsAndStepsAtTheEdges) {
    sim->fallback.lengthMs = 30000;
    startRemote();
    constexpr qlonglong kS = 1000000; // a second in MPRIS's microseconds
    enum Kind { SetPosition, SetPositionStale, Seek, Next, Previous };
    const struct {
        const char *what;
        int index, repeat;
        Kind kind;
        qlonglong argument;
        int wantIndex;
        int32_t wantPositionMs;
        const char *wantStatus;
        bool wantSeeked;
    } cases[] = {
        {"a place inside", 0, 0, SetPosition, 12 * kS, 0, 12000, "Playing", true},
        {"exactly the end", 0, 0, SetPosition, 30 * kS, 1, 0, "Playing", false},
        {"past the end", 1, 0, SetPosition, 99 * kS, 2, 0, "Playing", false},
        {"the end of the last", 2, 0, SetPosition, 30 * kS, 2, 30000, "Stopped", false},
        {"the end of the last, repeat", 2, 1, SetPosition, 30 * kS, 0, 0, "Playing", false},
        {"before the start", 0, 0, SetPosition, -1, 0, 5000, "Playing", false},
        {"a stale track", 0, 0, SetPositionStale, 12 * kS, 0, 5000, "Playing", false},
        {"back past the start", 1, 0, Seek, -20 * kS, 1, 0, "Playing", true},
        {"on past the end", 0, 0, Seek, 40 * kS, 1, 0, "Playing", false},
        {"next from the last", 2, 0, Next, 0, 2, 5000, "Playing", false},
        {"next from the last, repeat", 2, 1, Next, 0, 0, 0, "Playing", false},
        {"previous from the first", 0, 0, Previous, 0, 0, 5000, "Playing", false},
        {"previous", 2, 0, Previous, 0, 1, 0, "Playing", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        loadList(kThree, c.index);
        form->repeatOn = c.repeat;
        tick(5000);
        const QString track = mpris->trackId();
        QSignalSpy seeked(mpris.get(), &TMpris::seeked);
        handle([&] {
            switch (c.kind) {
            case SetPosition:
                mpris->setPosition(track, c.argument);
                break;
            case SetPositionStale:
                mpris->setPosition(track + "0", c.argument);
                break;
            case Seek:
                mpris->seek(c.argument);
                break;
            case Next:
                mpris->next();
                break;
            case Previous:
                mpris->previous();
                break;
            }
        });
        EXPECT_EQ(form->playlist.fileIndex, c.wantIndex);
        EXPECT_EQ(mpris->position(), qlonglong(c.wantPositionMs) * 1000);
        EXPECT_EQ(mpris->playbackStatus().toStdString(), c.wantStatus);
        EXPECT_EQ(seeked.count(), c.wantSeeked ? 1 : 0);
        // A step that led nowhere leaves the poller running, as it was.
        EXPECT_EQ(form->playTimer->Interval(), 200);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    }
}

TEST_F(RemoteTest, TheEndOfTheLastEntryShowsItEnded) {
    sim->fallback.lengthMs = 30000;
    startRemote();
    loadList(kThree, 2);
    handle([&] { mpris->setPosition(mpris->trackId(), 30000000); });
    EXPECT_EQ(status(), "完了 3/3 c.wav");
    EXPECT_EQ(form->ScrollBar1->value(), 30000);
}

TEST_F(RemoteTest, ReadsWithNothingOpenOpenNoBox) {
    startRemote();
    // A file that does not open leaves the window with nothing open: the
    // buttons would raise the not-open error, reads must not.
    sim->script("/m/bad.mp3", {.openError = 263});
    loadList({"/m/bad.mp3"}, 0);
    boxes.clear();
    EXPECT_EQ(mpris->playbackStatus(), "Stopped");
    EXPECT_EQ(mpris->position(), 0);
    EXPECT_FALSE(mpris->deviceOpen());
    EXPECT_EQ(mpris->metadata().value("xesam:title").toString(), "bad.mp3");
    EXPECT_FALSE(mpris->metadata().contains("mpris:length"));
    handle([&] {
        mpris->play();
        mpris->stop();
        mpris->seek(1000000);
        mpris->setPosition(mpris->trackId(), 0);
    });
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

TEST_F(RemoteTest, LoopStatusIsTheMenusRepeat) {
    startRemote();
    for (const auto &[asked, wantRepeat] :
         {std::pair{"Playlist", 1}, {"Track", 1}, {"garbage", 1}, {"None", 0}, {"Track", 0}}) {
        bool taken = false;
        handle([&] { taken = mpris->setLoopStatus(asked); });
        EXPECT_EQ(taken, asked == std::string("Playlist") || asked == std::string("None"));
        EXPECT_EQ(form->repeatOn, wantRepeat) << asked;
        form->PopupMenu1Popup();
        EXPECT_EQ(form->pmKurikaesi->isChecked(), wantRepeat == 1) << asked;
    }
}

TEST_F(RemoteTest, QuitWhileTheOpenErrorBoxWaitsEndsWithoutTheBoxesThatFollow) {
    startRemote();
    sim->script("/m/bad.mp3", {.openError = 263});
    // The box waits for the user when Quit comes.
    onBox = [this] {
        if (boxes.size() == 1) mpris->quit();
    };
    loadList({"/m/bad.mp3", "/m/b.mid"}, 0);
    // The open-error box only: the not-open error that would follow it, with
    // the window closed, is answered at once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Hakobune2 ♪メディアファイルのオープンエラー");
    EXPECT_FALSE(form->isVisible());
    std::ifstream ini(settingsPath());
    EXPECT_TRUE(ini.good()) << "the close request saved the settings";
}

// The window tells whoever watches it after each run of the poller, with
// what it found.
TEST_F(RemoteTest, EveryPollSignalsTheStateItLeft) {
    sim->fallback.lengthMs = 1000;
    start();
    std::vector<TPlayerState> seen;
    QObject::connect(form.get(), &TForm1::polled,
                     [&](const TPlayerState &s) { seen.push_back(s); });
    loadList(kThree, 0);
    tick(400);
    tick(600); // the end: the next entry opens
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].position, 400);
    EXPECT_EQ(seen[0].file, "/m/a.mp3");
    EXPECT_EQ(seen[1].file, "/m/b.mid");
    EXPECT_NE(seen[1].medium, seen[0].medium);
    EXPECT_TRUE(seen[1].canPrevious);
}

} // namespace

namespace {

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Five polls a second while a long medium plays: the status line says the
// same, and the bar's thumb stays on its pixel, so nothing is painted.
TEST_F(FormTest, APollThatChangesNothingOnScreenPaintsNothing) {
    sim->fallback.lengthMs = 3600000; // an hour: the thumb moves every ~40 s
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    loadList(kThree, 0);
    tick(200);
    QCoreApplication::processEvents();
    PaintCounter counter;
    for (QWidget *w :
         {static_cast<QWidget *>(form.get()), static_cast<QWidget *>(form->Edit1),
          static_cast<QWidget *>(form->ScrollBar1), static_cast<QWidget *>(form->MediaPlayer1)})
        w->installEventFilter(&counter);
    for (int i = 0; i < 10; ++i) {
        tick(200);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(form->ScrollBar1->value(), 2200); // the bar knows the place all the same
    // A thumb that moves is painted.
    tick(1800000);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
}

} // namespace
