#include "app/application.h"

#include <QMessageBox>
#include <exception>

namespace ui {
namespace {
BoxHook &hook() {
    static BoxHook h;
    return h;
}
} // namespace

void setBoxHook(BoxHook h) {
    hook() = std::move(h);
}

void messageBox(const std::string &text, const std::string &caption, Icon icon) {
    if (hook()) {
        hook()(text, caption, icon);
        return;
    }
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::string standardErrorText(const std::string &what) {
    std::string text = what;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void showStandardError(const std::string &what) {
    messageBox(standardErrorText(what), kAppTitle, Icon::Error);
}

} // namespace ui

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ui::showStandardError(e.what());
    } catch (...) {
        ui::showStandardError("原因不明のエラー");
    }
    return false;
}
