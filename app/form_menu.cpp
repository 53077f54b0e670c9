// The popup menu's window commands: repeat on and off, version and help,
// minimise, cancel and exit. The two file commands belong to the intake.
#include "app/help.h"
#include "app/mein.h"
#include "platform/desktop.h"
#include "platform/guard.h"

#include <QMenu>
#include <QWindowStateChangeEvent>

void TForm1::connectMenu() {
    connect(PopupMenu1, &QMenu::aboutToShow, this, plat::guard([this] { PopupMenu1Popup(); }));
    connect(pmKurikaesi, &QAction::triggered, this, plat::guard([this] { pmKurikaesiClick(); }));
    connect(pmVajHel, &QAction::triggered, this, plat::guard([this] { pmVajHelClick(); }));
    connect(pmSaisyou, &QAction::triggered, this, plat::guard([this] { pmSaisyouClick(); }));
    connect(pmCansel, &QAction::triggered, this, plat::guard([this] { pmCanselClick(); }));
    connect(pmSyuryo, &QAction::triggered, this, plat::guard([this] { pmSyuryoClick(); }));
}

// Every command but the repeat toggle ends with this: the background turns
// cyan again two ticks later, as after a left click.
void TForm1::restartTimer2() {
    Timer2->SetInterval(100);
    flashTicks = 0;
}

void TForm1::PopupMenu1Popup() {
    pmKurikaesi->setChecked(repeatOn == 1);
}

void TForm1::pmKurikaesiClick() {
    // Any stored value other than 1 counts as off, so it turns repeat on.
    if (repeatOn == 1) {
        repeatOn = 0;
        pmKurikaesi->setChecked(false);
    } else {
        repeatOn = 1;
        pmKurikaesi->setChecked(true);
    }
}

void TForm1::setRepeat(bool on) {
    if ((repeatOn == 1) != on) pmKurikaesiClick();
}

void TForm1::pmVajHelClick() {
    if (!help_) {
        help_ = std::make_unique<TForm2>();
        Form2 = help_.get();
        Form2->OnRestore = [this] { restoreTogether(); };
    }
    Form2->showInFront();
    restartTimer2();
}

void TForm1::pmSaisyouClick() {
    // The whole player goes to the taskbar, the help window with the
    // character; restoring either brings both back (restoreTogether).
    if (help_ && help_->isVisible()) help_->showMinimized();
    showMinimized();
    restartTimer2();
}

void TForm1::pmCanselClick() {
    plat::setForegroundWindow(lastForeground);
    restartTimer2();
}

void TForm1::pmSyuryoClick() {
    restartTimer2();
    close(); // the close request stops playback and saves the settings
}

void TForm1::restoreTogether() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    if (help_ && help_->isVisible() && help_->isMinimized())
        help_->setWindowState(help_->windowState() & ~Qt::WindowMinimized);
}

void TForm1::showInFront() {
    restoreTogether();
    raise();
    activateWindow();
}

void TForm1::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !isMinimized())
        plat::guarded([this] { restoreTogether(); });
}
