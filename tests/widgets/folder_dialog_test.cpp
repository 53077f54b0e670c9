// The folder dialog on the offscreen platform: where it opens, its status
// line, and what Execute returns and keeps.
#include "intake/folder_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fixture: each test gets a fresh folder tree under the test temp folder, and `owner` is the
// parent widget every dialog is created with.
class FolderDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps parallel test processes apart, and remove_all clears
        // anything left by an earlier run with the same id.
        base = fs::path(::testing::TempDir()) / ("folders-" + std::to_string(getpid()));
        fs::remove_all(base);
        // create_directories also makes base and music, giving base/music/live and base/other as
        // the two folders the tests move between.
        fs::create_directories(base / "music" / "live");
        fs::create_directories(base / "other");
    }
    void TearDown() override { fs::remove_all(base); }

    // What the dialog showed as it first came up, before `select` moved the highlight.
    struct Seen {
        QString title, current, status;
        bool statusVisible = false;
    };

    // Runs Execute; once the dialog is up, records what it shows, lets
    // `act` move the selection (a path, or empty for none), and presses OK or
    // Cancel.
    bool execute(TFolderDialog &dlg, const QString &select, bool confirm, Seen &seen,
                 QString *statusAfter = nullptr) {
        // A zero-delay shot runs only once Execute has entered its modal loop; the captured
        // references stay valid because Execute does not return until this lambda clicks a button.
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            auto *tree = w->findChild<QTreeView *>("tree");
            auto *model = qobject_cast<QFileSystemModel *>(tree->model());
            auto *status = w->findChild<QLabel *>("status");
            seen.title = w->findChild<QLabel *>("title")->text();
            // Read before any change, so this is the folder the dialog opened at.
            seen.current = model->filePath(tree->currentIndex());
            seen.status = status->text();
            seen.statusVisible = !status->isHidden();
            if (!select.isEmpty()) tree->setCurrentIndex(model->index(select));
            // Read after setCurrentIndex, so it shows whether the status line follows the new
            // highlight.
            if (statusAfter) *statusAfter = status->text();
            auto *box = w->findChild<QDialogButtonBox *>();
            box->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        return dlg.Execute();
    }

    // Turns a path into the QString form the dialog reports, so the two can be compared.
    QString q(const fs::path &p) const { return QString::fromStdString(p.string()); }
    fs::path base;
    QWidget owner;
};

TEST_F(FolderDialog, OpensAtTheLastChoiceAndShowsTheHighlightedPath) {
    TFolderDialog dlg(&owner);
    dlg.Title = "ぴのりちゃんPlayer サブフォルダごと開く";
    dlg.Directory = (base / "music" / "live").string();
    Seen seen;
    QString statusAfter;
    // The dialog opens at live, the highlight moves to other, and OK is pressed.
    ASSERT_TRUE(execute(dlg, q(base / "other"), true, seen, &statusAfter));
    EXPECT_EQ(seen.title, QString::fromUtf8("ぴのりちゃんPlayer サブフォルダごと開く"));
    EXPECT_EQ(seen.current, q(base / "music" / "live"));
    EXPECT_EQ(seen.status, q(base / "music" / "live"));
    EXPECT_TRUE(seen.statusVisible);
    EXPECT_EQ(statusAfter, q(base / "other"));
    // OK writes the highlighted folder back into Directory as a std::string.
    EXPECT_EQ(dlg.Directory, (base / "other").string());

    // Cancel keeps the choice; the next opening is at it.
    ASSERT_FALSE(execute(dlg, q(base / "music"), false, seen));
    // The second opening starts at other, the folder the OK above chose.
    EXPECT_EQ(seen.current, q(base / "other"));
    EXPECT_EQ(dlg.Directory, (base / "other").string());
}

TEST_F(FolderDialog, WithoutAnExistingChoiceItOpensAtHome) {
    // Two cases: an empty Directory, and one naming a folder that was never created.
    for (const std::string &remembered : {std::string(), (base / "gone").string()}) {
        TFolderDialog dlg(&owner);
        dlg.Directory = remembered;
        Seen seen;
        EXPECT_FALSE(execute(dlg, {}, false, seen));
        EXPECT_EQ(seen.current, QDir::homePath()) << remembered;
        // Cancel leaves Directory exactly as it was set, even when it led nowhere.
        EXPECT_EQ(dlg.Directory, remembered);
    }
}

TEST_F(FolderDialog, TheRootKeepsItsSeparatorAndTheStatusLineCanBeOff) {
    TFolderDialog dlg(&owner);
    // With Option holding only this flag, the status label is expected to be hidden.
    dlg.Option = {bifReturnOnlyFSDirs};
    // Opening drops the trailing separator, so current is base with no "/".
    dlg.Directory = base.string() + "/";
    Seen seen;
    ASSERT_TRUE(execute(dlg, "/", true, seen));
    EXPECT_EQ(seen.current, q(base));
    EXPECT_FALSE(seen.statusVisible);
    // Choosing the root keeps "/" rather than turning it into an empty string.
    EXPECT_EQ(dlg.Directory, "/");
}

} // namespace
