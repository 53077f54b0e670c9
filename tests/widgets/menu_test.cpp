// The popup menu's window commands and the help window, chosen from the menu
// with their access keys as a user would.
#include "app/help.h"
#include "form_fixture.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

namespace {

class Menu : public FormTest {
  protected:
    // Opens the menu at the cursor as a right click does, lets `look` see it
    // open, then presses `key` in it: an access key, or Esc to dismiss it.
    void choose(int key, const std::function<void()> &look = {}) {
        QTimer::singleShot(0, form->PopupMenu1, [&] {
            if (look) look();
            QTest::keyClick(form->PopupMenu1, static_cast<Qt::Key>(key));
        });
        form->PopupMenu1->exec(QPoint(40, 40));
    }
    // Whether the repeat item's icon is drawn pressed in: framed in the
    // palette's shadow colour along the top and left of its column, and in a
    // lighter colour along the bottom and right.
    bool repeatIconPressedIn() const {
        QMenu *menu = form->PopupMenu1;
        const QImage image = menu->grab().toImage();
        const QRect item = menu->actionGeometry(form->pmKurikaesi);
        const QRgb shadow = menu->palette().color(QPalette::Dark).rgb() & 0xFFFFFF;
        auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
        auto lit = [&](int x, int y) { return qGray(at(x, y)) > qGray(shadow); };
        int right = item.left();
        while (right < item.right() && at(right, item.top()) == shadow)
            ++right;
        if (right - item.left() < 16) return false; // no shadow over the icon
        for (int y = item.top(); y < item.bottom(); ++y)
            if (at(item.left(), y) != shadow || !lit(right, y)) return false;
        for (int x = item.left() + 1; x <= right; ++x)
            if (!lit(x, item.bottom())) return false;
        return true;
    }
    std::string settingsText() const {
        std::ifstream in(settingsPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(Menu, RepeatItemShowsTheSettingTogglesItAndTheValueIsSavedAtExit) {
    const struct {
        const char *stored;
        bool pressedIn;
        int32_t after;
    } cases[] = {{"1", true, 0}, {"2", false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        std::ofstream(settingsPath())
            << "[mainform]\ntop=10\nleft=20\n[option]\nkurikaesi=" << c.stored << "\n";
        start();
        bool checked = !c.pressedIn, drawn = !c.pressedIn;
        choose('R', [&] {
            checked = form->pmKurikaesi->isChecked();
            drawn = repeatIconPressedIn();
        });
        EXPECT_EQ(checked, c.pressedIn);
        EXPECT_EQ(drawn, c.pressedIn);
        EXPECT_EQ(form->repeatOn, c.after);
        choose(Qt::Key_Escape, [&] { drawn = repeatIconPressedIn(); }); // the next time it opens
        EXPECT_EQ(drawn, c.after == 1);
        choose('X');
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(settingsText(), "[mainform]\ntop=10\nleft=20\n[option]\nkurikaesi=" +
                                      std::to_string(c.after) + "\n");
        form.reset();
    }
}

TEST_F(Menu, EveryCommandButRepeatRestartsTimer2AndDismissingRunsNothing) {
    start();
    const struct {
        int key;
        bool restarts;
    } cases[] = {{'R', false}, {Qt::Key_Escape, false}, {'H', true}, {'S', true}, {'C', true},
                 {'X', true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        form->Timer2->SetInterval(0);
        form->flashTicks = 1;
        choose(c.key);
        EXPECT_EQ(form->Timer2->Interval(), c.restarts ? 100 : 0);
        EXPECT_EQ(form->flashTicks, c.restarts ? 0 : 1);
    }
    EXPECT_FALSE(form->isVisible()); // the exit command closed it
}

TEST_F(Menu, HelpIsOneWindowThatKeepsItsPlaceSizeAndScrollWhenClosed) {
    start();
    auto helpWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TForm2 *>(w) != nullptr;
        return n;
    };
    choose('H');
    TForm2 *help = Form2;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "ぴのりちゃんPlayer バージョン＆ヘルプ");
    EXPECT_EQ(help->frameGeometry(), QRect(193, 108, 407, 391)); // the platform's frame included
    EXPECT_EQ(help->Memo1->geometry(), help->rect());
    EXPECT_TRUE(help->Memo1->isReadOnly());
    EXPECT_EQ(help->Memo1->toPlainText(), QString::fromUtf8(helpText()));
    QScrollBar *down = help->Memo1->verticalScrollBar();
    QScrollBar *across = help->Memo1->horizontalScrollBar();
    EXPECT_TRUE(down->isVisible());
    EXPECT_TRUE(across->isVisible());

    choose('H'); // again while it is open
    EXPECT_EQ(Form2, help);
    EXPECT_EQ(helpWindows(), 1);

    help->setGeometry(220, 130, 300, 250);
    down->setValue(down->maximum() / 2);
    across->setValue(across->maximum());
    const int downAt = down->value(), acrossAt = across->value();
    ASSERT_GT(downAt, 0);
    ASSERT_GT(acrossAt, 0);
    help->close();
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(form->isVisible());

    choose('H');
    EXPECT_EQ(Form2, help);
    EXPECT_EQ(helpWindows(), 1);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->geometry(), QRect(220, 130, 300, 250));
    EXPECT_EQ(down->value(), downAt);
    EXPECT_EQ(across->value(), acrossAt);
}

TEST_F(Menu, MinimiseTakesTheHelpWindowAlongAndEitherBringsBothBack) {
    start();
    for (const bool helpFirst : {false, true}) {
        SCOPED_TRACE(helpFirst ? "the help window restored" : "the character restored");
        choose('H');
        choose('S');
        EXPECT_TRUE(form->isMinimized());
        EXPECT_TRUE(Form2->isMinimized());
        // As the taskbar brings one of them back.
        QWidget *back = helpFirst ? static_cast<QWidget *>(Form2) : form.get();
        back->setWindowState(back->windowState() & ~Qt::WindowMinimized);
        EXPECT_FALSE(form->isMinimized());
        EXPECT_FALSE(Form2->isMinimized());
    }
    // A help window that was closed stays closed.
    Form2->close();
    choose('S');
    form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    EXPECT_FALSE(Form2->isVisible());
}

TEST(HelpText, FollowsTheOutline) {
    const QStringList lines = QString::fromUtf8(helpText()).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "「ぴのりちゃんPlayer」 V2.6");
    EXPECT_EQ(lines[1], "");
    // Each a line of its own, in this order.
    const QStringList outline = {
        "【ソフト紹介】",
        "【使用方法】",
        "1.ファイルを開く",
        "2.フォルダを開く",
        "3.ドラッグ＆ドロップ",
        "4.ショートカットにドラッグ＆ドロップ",
        "5.関連付けでの演奏スタート",
        "6.右クリック",
        "7.右クリックドラッグ",
        "8.左クリック",
        "9.緑色の演奏ボタンと赤色の停止ボタン",
        "10.スクロールバー",
        "11.次のファイルへ、前のファイルへ",
        "【動作環境】",
        "Windows95/98/Me/NT4.0/2000で動きます。",
        "【その他】",
        "♪終了と同時に「ぴのりちゃんPlayer」を起動した",
        "ディレクトリに pinply.ini が作成されます。 これは",
        "フォームの場所と繰り返し演奏のON/OFFを記憶しています。",
        "【変更履歴】",
        "V1.0",
        "V2.0",
        "V2.1",
        "V2.2",
        "V2.3",
        "V2.4",
        "V2.5",
        "V2.6",
    };
    qsizetype at = -1;
    for (const QString &line : outline) {
        const qsizetype found = lines.indexOf(line, at + 1);
        EXPECT_GT(found, at) << line.toStdString();
        if (found > at) at = found;
    }
    // The three lines on the settings file follow each other, and the line on
    // this version's desktop follows the Windows versions.
    const qsizetype settings = lines.indexOf("♪終了と同時に「ぴのりちゃんPlayer」を起動した");
    EXPECT_EQ(lines.indexOf("フォームの場所と繰り返し演奏のON/OFFを記憶しています。"),
              settings + 2);
    const qsizetype windows = lines.indexOf("Windows95/98/Me/NT4.0/2000で動きます。");
    EXPECT_TRUE(lines.value(windows + 1).contains("Linux"));
    EXPECT_TRUE(lines.value(windows + 1).contains("X11"));
    // Every numbered item has two to eight indented lines.
    for (int item = 1; item <= 11; ++item) {
        qsizetype i =
            lines.indexOf(QRegularExpression(QString("%1\\..+").arg(item))); // whole lines
        int indented = 0;
        while (lines.value(++i).startsWith("　"))
            ++indented;
        EXPECT_GE(indented, 2) << item;
        EXPECT_LE(indented, 8) << item;
    }
}

} // namespace
