#pragma once
// The application object: message loop, title, and the one place where an
// exception that leaves a handler is shown to the user.
#include <QApplication>
#include <exception>
#include <functional>
#include <string>

namespace ui {

enum class Icon { Error, Exclamation };

// A modal message box with one OK button, modal for the whole application.
void messageBox(const std::string &text, const std::string &caption, Icon icon);

// The boxes waiting now take their default answer (OK): their loops end
// once the caller returns to them.
void answerOpenBoxes();
// From now on every box takes its default answer at once: the program is
// ending, and nobody is there to answer. (Tests turn it off again.)
void answerLaterBoxes(bool on = true);

// Tests capture boxes instead of showing them.
using BoxHook = std::function<void(const std::string &text, const std::string &caption, Icon)>;
void setBoxHook(BoxHook hook);

// The text the standard error display shows for an exception's message: a "."
// is appended when the last character sorts after ".".
std::string standardErrorText(const std::string &what);

// The standard error display: the text, the application title as caption,
// the error icon and an OK button.
void showStandardError(const std::string &what);
// The same for an exception: its message, or "原因不明のエラー" for one
// without a message.
void showStandardError(std::exception_ptr error);

inline constexpr const char *kAppTitle = "ぴのりちゃんPlayer";

} // namespace ui

class TApplication : public QApplication {
  public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;
    bool notify(QObject *receiver, QEvent *event) override;
};
