/*
 * Shows the program's modal message boxes and routes exceptions to them. A box can be skipped
 * entirely by the answer-at-once flag, or captured by the hook instead of shown. Boxes still
 * waiting are tracked by guarded pointers, so answerOpenBoxes can close them. TApplication points
 * the platform's exception sink at showStandardError for its lifetime, and notify catches anything
 * still escaping event delivery.
 */
#include "app/application.h"

#include "platform/guard.h"

#include <QMessageBox>
#include <QPointer>
#include <exception>
#include <vector>

namespace ui {
namespace {
BoxHook &hook() {
    static BoxHook h;
    return h;
}
std::vector<QPointer<QMessageBox>> &openBoxes() {
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}
bool answerAtOnce = false;
} // namespace

void answerOpenBoxes() {
    for (const QPointer<QMessageBox> &box : openBoxes())
        if (box) box->done(QMessageBox::Ok);
}

void answerLaterBoxes(bool on) {
    answerAtOnce = on;
}

void setBoxHook(BoxHook h) {
    hook() = std::move(h);
}

void messageBox(const std::string &text, const std::string &caption, Icon icon) {
    if (answerAtOnce) return;
    if (hook()) {
        hook()(text, caption, icon);
        return;
    }
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Registered before exec so answerOpenBoxes can reach the box while its loop runs; it is
    // erased again once exec returns.
    openBoxes().emplace_back(&box);
    box.exec();
    std::erase(openBoxes(), QPointer<QMessageBox>(&box));
}

std::string standardErrorText(const std::string &what) {
    std::string text = what;
    // The byte is compared unsigned, so "failed" (ends 'd', 0x64) gets a period, while "ok!" ('!',
    // 0x21) and "done." do not. UTF-8 bytes are 0x80 and above, so Japanese text always gets one.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void showStandardError(const std::string &what) {
    messageBox(standardErrorText(what), kAppTitle, Icon::Error);
}

} // namespace ui

namespace ui {

void showStandardError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        showStandardError(e.what());
    } catch (...) {
        showStandardError("原因不明のエラー");
    }
}

} // namespace ui

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {
    // Every guarded handler hands what it caught to the standard error display.
    plat::setExceptionSink([](std::exception_ptr error) { ui::showStandardError(error); });
}

TApplication::~TApplication() {
    plat::setExceptionSink(nullptr);
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    // The last net: the handlers are guarded where Qt calls them, so nothing
    // should arrive here.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ui::showStandardError(std::current_exception());
    }
    // After the error is shown, the event counts as unhandled.
    return false;
}
