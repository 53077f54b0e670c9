#pragma once
// A main window on the simulated device, with message boxes captured.
#include "app/application.h"
#include "app/inifile.h"
#include "app/mein.h"
#include "playback/sim_backend.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

// Runs a handler as the event loop runs it: an exception that leaves it goes
// to the application's standard error display.
class Dispatcher : public QObject {
  public:
    void run(std::function<void()> fn) {
        Call call(std::move(fn));
        QCoreApplication::sendEvent(this, &call);
    }

  private:
    struct Call : QEvent {
        explicit Call(std::function<void()> f) : QEvent(QEvent::User), fn(std::move(f)) {}
        std::function<void()> fn;
    };
    bool event(QEvent *e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        static_cast<Call *>(e)->fn();
        return true;
    }
};

struct Box {
    std::string text, caption;
    ui::Icon icon;
};

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests run in parallel processes: each has a settings file of its own.
        setSettingsPathForTests(::testing::TempDir() + "pinply-" + std::to_string(getpid()) +
                                ".ini");
        std::remove(settingsPath().c_str());
        ui::setBoxHook([this](const std::string &t, const std::string &c, ui::Icon i) {
            boxes.push_back({t, c, i});
            if (onBox) onBox();
        });
    }
    void TearDown() override {
        ui::setBoxHook(nullptr);
        form.reset();
        std::remove(settingsPath().c_str());
        setSettingsPathForTests({});
    }
    // Creates and shows the window with these command-line arguments.
    TForm1 &start(std::vector<std::string> args = {}) {
        form = std::make_unique<TForm1>(args, sim);
        form->show();
        return *form;
    }
    // A list of entries as an intake leaves it, entry `index` current and open.
    void loadList(std::vector<std::string> paths, int index) {
        TPlaylist &list = form->playlist;
        list.reset();
        for (auto &p : paths)
            list.append(p);
        list.fileIndex = index;
        list.currentFile = paths[static_cast<std::size_t>(index)];
        handle([this] { form->mediaEturan(); });
    }
    void handle(std::function<void()> fn) { dispatcher.run(std::move(fn)); }
    std::string status() const { return form->Edit1->text().toStdString(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        const TLines &lines = form->playlist.memoFilmei;
        for (std::size_t i = 0; i < lines.size(); ++i)
            out.emplace_back(lines[i]);
        return out;
    }
    // One tick of the poller after the simulated time moved on.
    void tick(int32_t ms = 200) {
        sim->advance(ms);
        handle([this] { form->playTimerTimer(); });
    }

    Dispatcher dispatcher;
    std::shared_ptr<media::SimBackend> sim = std::make_shared<media::SimBackend>();
    std::unique_ptr<TForm1> form;
    std::vector<Box> boxes;
    std::function<void()> onBox;
};
