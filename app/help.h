#pragma once
// The version-and-help window: the help text in one read-only memo. It is
// made on first use, and closing it only hides it.
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    TForm2();

    QPlainTextEdit *Memo1 = nullptr;

    // Where the window first shows and its outer size, frame included.
    static constexpr QPoint kPlace{193, 108};
    static constexpr QSize kOuterSize{407, 391};

    // Shows it, not modally, in front of the other windows; from the taskbar
    // too, if it had been minimised.
    void showInFront();

    // Runs when the window comes back from the taskbar.
    std::function<void()> OnRestore;

  protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void fitOuterSize();
    bool fitted_ = false;
};

// The help window once it has been made (by the main window's help command).
extern TForm2 *Form2;

// The help text, lines separated by "\n".
const char *helpText();
