// The folder dialog built from a tree view over the file-system model.
#include "intake/folder_dialog.h"

#include "platform/guard.h"
#include "platform/listing.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// True only for a non-empty path whose status can be read and carries the directory attribute, so
// a Directory never chosen, or one that has since been removed, falls back to the home folder.
bool existingFolder(const std::string &path) {
    plat::EntryStatus s;
    return !path.empty() && plat::pathStatus(path, s) && (s.attributes & plat::kAttrDirectory);
}

} // namespace

TFolderDialog::TFolderDialog(QWidget *owner) : QObject(owner), owner_(owner) {}

// Builds the whole dialog on the stack at each call, so the model, the tree and every widget are
// gone on return. Directory is written only after OK, and only when the tree has a current folder.
bool TFolderDialog::Execute() {
    QDialog dlg(owner_);
    dlg.setWindowTitle(QString::fromUtf8("フォルダーの参照"));
    dlg.resize(360, 440);

    auto *title = new QLabel(QString::fromLocal8Bit(Title), &dlg);
    title->setObjectName("title");
    title->setWordWrap(true);

    // The chosen folder is decoded with QFile::decodeName and the result is encoded back with
    // encodeName, so a folder name that is not valid UTF-8 keeps its bytes across the round trip.
    const QString start = QFile::decodeName(
        existingFolder(Directory) ? Directory.c_str() : QDir::homePath().toLocal8Bit().constData());

    QFileSystemModel model;
    QDir::Filters filter = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives;
    // Hidden folders stay out of the tree unless the folder to open at is one.
    if (start.contains(QStringLiteral("/."))) filter |= QDir::Hidden;
    model.setFilter(filter);
    // The model is rooted at "/" so that model.index(start) can resolve any absolute start path
    // into the tree.
    model.setRootPath(QStringLiteral("/"));

    auto *tree = new QTreeView(&dlg);
    tree->setObjectName("tree");
    tree->setModel(&model);
    // Keeps only the name column; size, type and date columns are hidden, along with the header.
    for (int c = 1; c < model.columnCount(); ++c)
        tree->hideColumn(c);
    tree->header()->hide();
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);

    auto *status = new QLabel(&dlg);
    status->setObjectName("status");
    status->setVisible(Option.contains(bifStatusText));
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("キャンセル"));
    ok->setEnabled(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);

    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(title);
    layout->addWidget(tree, 1);
    layout->addWidget(status);
    layout->addWidget(buttons);

    // Connected before setCurrentIndex below, so selecting the start folder already fills the
    // status line and enables OK. If the start folder cannot be resolved, there is no current
    // index and OK stays disabled.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &dlg,
                     plat::guard([&](const QModelIndex &current, const QModelIndex &) {
                         status->setText(current.isValid() ? model.filePath(current) : QString());
                         ok->setEnabled(current.isValid());
                     }));

    tree->setCurrentIndex(model.index(start));
    // The model reads folders in the background and sorts what it read, and
    // each folder read above the start folder moves it: keep it in view until
    // the user takes over (moves the selection or scrolls).
    bool following = true;
    // The scroll is posted with a zero timer so it runs after the view has laid out the rows just
    // inserted or re-sorted. It checks following again when it fires, because the user may have
    // taken over in between.
    const auto follow = [&dlg, tree, &following] {
        if (!following) return;
        QTimer::singleShot(0, &dlg, plat::guard([tree, &following] {
                               if (following)
                                   tree->scrollTo(tree->currentIndex(),
                                                  QAbstractItemView::PositionAtCenter);
                           }));
    };
    follow();
    QObject::connect(&model, &QFileSystemModel::rowsInserted, &dlg, [follow] { follow(); });
    QObject::connect(&model, &QFileSystemModel::layoutChanged, &dlg, [follow] { follow(); });
    // Connected after the initial setCurrentIndex, so only later selection changes stop the
    // following; connecting it earlier would switch following off before the tree ever scrolls.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &dlg,
                     [&following] { following = false; });
    // actionTriggered fires for the user's own scroll-bar actions, not for scrollTo, so the
    // automatic scrolling does not end the following by itself.
    QObject::connect(tree->verticalScrollBar(), &QScrollBar::actionTriggered, &dlg,
                     [&following] { following = false; });

    if (dlg.exec() != QDialog::Accepted) return false;
    const QModelIndex chosen = tree->currentIndex();
    if (chosen.isValid()) Directory = QFile::encodeName(model.filePath(chosen)).toStdString();
    return true;
}
