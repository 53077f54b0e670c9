// The version-and-help window: its layout, its place and size when first
// shown, and its way back from the taskbar.
#include "app/help.h"

#include "platform/guard.h"

#include <QEvent>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

TForm2 *Form2 = nullptr;

TForm2::TForm2() : QWidget(nullptr, Qt::Window) {
    setObjectName("Form2");
    setWindowTitle("ぴのりちゃんPlayer バージョン＆ヘルプ");
    // Closing the character ends the program even while this window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont font("ＭＳ Ｐゴシック");
    font.setPixelSize(12);
    setFont(font);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // Scrolled, selected and copied with the keyboard as well as the mouse.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont("ＭＳ Ｐゴシック");
    memoFont.setPixelSize(13);
    Memo1->setFont(memoFont);
    Memo1->setPlainText(QString::fromUtf8(helpText()));

    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Memo1);

    // The frame is not known before the window manager has framed the
    // window: until then the client area takes the whole outer size, and
    // fitOuterSize takes the frame off once it is there.
    resize(kOuterSize);
    move(kPlace); // for a window, Qt places its frame's top-left corner
}

void TForm2::showInFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TForm2::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !isMinimized() && OnRestore)
        plat::guarded(OnRestore);
}

// Where the frame is known at once, it comes off the size before the window
// is first drawn; a window manager that frames the window after it is mapped
// announces it with a move or resize from outside.
void TForm2::showEvent(QShowEvent *) {
    fitOuterSize();
}

void TForm2::moveEvent(QMoveEvent *event) {
    if (event->spontaneous()) fitOuterSize();
}

void TForm2::resizeEvent(QResizeEvent *event) {
    if (event->spontaneous()) fitOuterSize();
}

void TForm2::fitOuterSize() {
    // Once, when the window manager's frame is first known: its size comes
    // off the client area, so that frame and client together take the outer
    // size. Later sizes are the user's.
    if (fitted_ || !isVisible()) return;
    const QRect outer = frameGeometry(), inner = geometry();
    if (outer == inner) return;
    fitted_ = true;
    resize(kOuterSize - (outer.size() - inner.size()));
    if (outer.topLeft() != kPlace) move(kPlace);
}
