// The playlist's steps, the poller, the status line and the window's size,
// on the simulated device.
#include "form_fixture.h"

namespace {

const std::vector<std::string> kThree = {"/m/a.mp3", "/m/b.mid", "/m/c.wav"};

TEST_F(FormTest, StepButtonsStopThePollerAndOpenWhatTheListChose) {
    // The stepping rules are the playlist's; here: the buttons ask it, open
    // what it chose, and stop the poller whatever happens.
    const struct {
        int index;
        bool next; // else previous
        int wantIndex;
        bool opens;
    } cases[] = {
        {1, true, 2, true}, {2, true, 2, false}, {1, false, 0, true}, {0, false, 0, false}};
    start();
    for (const auto &c : cases) {
        loadList(kThree, c.index);
        const int opensBefore = sim->opens;
        ASSERT_EQ(form->playTimer->Interval(), 200);
        handle([&] { c.next ? form->BitBtn2Click() : form->BitBtn1Click(); });
        EXPECT_EQ(form->playlist.fileIndex, c.wantIndex);
        EXPECT_EQ(sim->opens - opensBefore, c.opens ? 1 : 0);
        EXPECT_EQ(form->openedFile,
                  kThree[static_cast<std::size_t>(c.opens ? c.wantIndex : c.index)]);
        // A step stops the poller; only a successful open starts it again.
        EXPECT_EQ(form->playTimer->Interval(), c.opens ? 200 : 0);
    }
    // An empty list: both buttons only stop the poller.
    form->playlist.reset();
    form->BitBtn2Click();
    form->BitBtn1Click();
    EXPECT_EQ(form->playlist.fileIndex, -1);
    EXPECT_EQ(form->playTimer->Interval(), 0);
}

TEST_F(FormTest, EndOfMediumTable) {
    sim->fallback.lengthMs = 1000;
    start();
    const struct {
        std::vector<std::string> list;
        int index, repeat;
        int wantIndex;
        const char *wantNextStatus; // after the tick that follows
    } cases[] = {
        {kThree, 0, 0, 1, "再生中 2/3 b.mid"},
        {kThree, 2, 0, 2, "完了 3/3 c.wav"},
        {kThree, 2, 1, 0, "再生中 1/3 a.mp3"},
        {{"/m/one.mp3"}, 0, 1, 0, "再生中 1/1 one.mp3"},
        {{"/m/one.mp3"}, 0, 0, 0, "完了 1/1 one.mp3"},
    };
    for (const auto &c : cases) {
        loadList(c.list, c.index);
        form->repeatOn = c.repeat;
        tick(0);
        EXPECT_EQ(status(), "再生中 " + std::to_string(c.index + 1) + "/" +
                                std::to_string(c.list.size()) + " " +
                                c.list[static_cast<std::size_t>(c.index)].substr(3));
        const int opens = sim->opens;
        tick(1000); // the end
        EXPECT_EQ(status(), "完了 " + std::to_string(c.index + 1) + "/" +
                                std::to_string(c.list.size()) + " " +
                                c.list[static_cast<std::size_t>(c.index)].substr(3));
        EXPECT_EQ(form->playlist.fileIndex, c.wantIndex);
        // A single file is replayed without a new open.
        if (c.list.size() == 1) {
            EXPECT_EQ(sim->opens, opens);
        }
        tick(0);
        EXPECT_EQ(status(), c.wantNextStatus);
    }
}

TEST_F(FormTest, EndOfMediumAfterAnIntakeThatFoundNothing) {
    sim->fallback.lengthMs = 1000;
    start();
    loadList({"/m/song.mp3"}, 0);
    form->repeatOn = 1;
    form->playlist.reset(); // the file plays on
    const int opens = sim->opens, plays = sim->plays;
    tick(1000);
    EXPECT_EQ(status(), "完了 0/0 song.mp3");
    tick(200);
    EXPECT_EQ(status(), "完了 0/0 song.mp3");
    EXPECT_EQ(sim->opens, opens);
    EXPECT_EQ(sim->plays, plays);
}

TEST_F(FormTest, FailedOpenInTheMiddleOfAList) {
    sim->fallback.lengthMs = 1000;
    sim->script("/m/b.mid", {.openError = 7});
    start();
    loadList(kThree, 0);
    tick(1000); // end of a.mp3: b.mid fails to open
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "/m/b.mid を開こうとして\r\n\r\n" +
                                 form->MediaPlayer1->ErrorMessage() +
                                 "\r\n\r\nというエラーが発生したよ");
    EXPECT_EQ(boxes[0].caption, "Hakobune2 ♪メディアファイルのオープンエラー");
    EXPECT_EQ(boxes[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(boxes[1].text, "MCI デバイスがありません.");
    EXPECT_EQ(boxes[1].caption, "ぴのりちゃんPlayer");
    EXPECT_EQ(form->playlist.fileIndex, 1);
    EXPECT_EQ(form->size(), QSize(181, 201));
    // The poller still runs from a.mp3; its next tick finds the error and stops.
    EXPECT_EQ(form->playTimer->Interval(), 200);
    tick(200);
    EXPECT_EQ(form->playTimer->Interval(), 0);
    EXPECT_EQ(sim->opens, 2); // c.wav is not played until the user steps to it
    handle([this] { form->BitBtn2Click(); });
    EXPECT_EQ(form->playlist.currentFile, "/m/c.wav");
    EXPECT_EQ(form->playTimer->Interval(), 200);
}

TEST_F(FormTest, TicksDuringTheOpenErrorBoxAreHarmless) {
    sim->fallback.lengthMs = 1000;
    sim->script("/m/b.mid", {.openError = 7});
    start();
    loadList(kThree, 0);
    int opensWhileBoxOpen = -1;
    onBox = [&] {
        if (opensWhileBoxOpen >= 0) return;
        const int before = sim->opens;
        form->playTimerTimer(); // a tick arriving while the box waits
        form->playTimerTimer();
        opensWhileBoxOpen = sim->opens - before;
        EXPECT_EQ(form->playTimer->Interval(), 0);
    };
    tick(1000);
    EXPECT_EQ(opensWhileBoxOpen, 0);
}

TEST_F(FormTest, StatusTexts) {
    start();
    form->openedFile = "/music/クラシック/曲.mp3";
    form->playlist.fileIndex = 99;
    form->playlist.fileCount = 250;
    EXPECT_EQ(form->filemeihyouji("再生中"), "再生中 100/250 曲.mp3");
    EXPECT_EQ(form->Edit1->toolTip(), "/music/クラシック/曲.mp3");
    form->openedFile = "noseparator.wav";
    form->playlist.fileIndex = -1;
    form->playlist.fileCount = 0;
    EXPECT_EQ(form->filemeihyouji("停止中"), "停止中 0/0 noseparator.wav");
}

TEST_F(FormTest, WindowFollowsThePicture) {
    const struct {
        const char *path;
        int w, h;
        QSize want;
    } cases[] = {
        {"/v/big.mpg", 320, 240, {321, 441}},   {"/v/song.mp3", 0, 0, {181, 201}},
        {"/v/small.avi", 160, 120, {181, 321}}, {"/v/UP.AVI", 320, 240, {321, 441}},
        {"/v/mixed.Mpg", 100, 50, {181, 251}},  {"/v/clip.asf", 320, 240, {181, 201}},
        {"/v/clip.wm", 320, 240, {181, 201}},   {"/v/clip.wmv", 352, 240, {353, 441}},
        {"/v/noise.m1v", 0, 0, {181, 201}},
    };
    start();
    form->move(40, 30);
    for (const auto &c : cases) {
        sim->script(c.path, {.videoW = c.w, .videoH = c.h});
        loadList({c.path}, 0);
        EXPECT_EQ(form->size(), c.want) << c.path;
        EXPECT_EQ(form->pos(), QPoint(40, 30)) << c.path;
    }
}

TEST_F(FormTest, SeekFromTheBarLagsOneNotification) {
    sim->fallback.lengthMs = 10000;
    start();
    loadList({"/m/a.mp3"}, 0);
    tick(0);
    form->ScrollBar1->setSliderPosition(3000); // a thumb move: seeks to where the bar was
    EXPECT_EQ(sim->log.at(sim->log.size() - 2), "seek 0");
    EXPECT_EQ(sim->log.back(), "play"); // it was playing: it goes on
    form->ScrollBar1Scroll();           // the end of the action seeks to the final place
    EXPECT_EQ(sim->log.at(sim->log.size() - 2), "seek 3000");
    form->MediaPlayer1->Stop();
    form->ScrollBar1->setSliderPosition(9000);
    form->ScrollBar1Scroll();
    EXPECT_EQ(sim->log.back(), "seek 9000"); // stopped: it stays stopped
    tick(0);
    EXPECT_EQ(status(), "停止中 1/1 a.mp3");
}

TEST_F(FormTest, TheEndOfAMediumIsActedOnWhenTheDeviceReportsIt) {
    sim->fallback.lengthMs = 1000;
    sim->endNotices = true;
    start();
    loadList(kThree, 0);
    sim->advance(1000); // the end, between two ticks
    QCoreApplication::processEvents();
    EXPECT_EQ(form->playlist.fileIndex, 1) << "the next entry waits for the next tick";
    EXPECT_EQ(form->openedFile, "/m/b.mid");
    EXPECT_EQ(sim->log.back(), "play");

    // A poller that a step button stopped stays stopped: the end goes unseen.
    loadList(kThree, 2);
    handle([this] { form->BitBtn2Click(); }); // nowhere to go: the poller stops
    const int opens = sim->opens;
    sim->advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(sim->opens, opens);
    EXPECT_EQ(form->playTimer->Interval(), 0);
}

} // namespace
