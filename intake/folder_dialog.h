#pragma once
// TFolderDialog: the user chooses one folder in a tree of the file system's
// folders, with the title above the tree, the highlighted folder's full path
// in a status line below it, and OK and Cancel. It opens at the folder
// chosen last, or at the user's home folder.
#include "platform/enum_set.h"

#include <QObject>

#include <string>

class QWidget;

enum TFolderDlgOption {
    bifBrowseForComputer,
    bifBrowseForPrinter,
    bifDontGoBelowDomain,
    bifReturnFSAncestors,
    bifReturnOnlyFSDirs,
    bifStatusText
};
using TFolderDlgOptions = plat::EnumSet<TFolderDlgOption>;

class TFolderDialog : public QObject {
  public:
    // The dialog is modal to `owner` and closes with it.
    explicit TFolderDialog(QWidget *owner);

    std::string Title;
    // bifStatusText shows the status line. The tree holds file-system
    // folders only, so bifReturnOnlyFSDirs holds whether set or not; the
    // other options choose among things this tree does not show.
    TFolderDlgOptions Option = {bifReturnOnlyFSDirs, bifStatusText};
    // The folder chosen last: "/" for the root, any other without a
    // trailing "/". Read after a true Execute.
    std::string Directory;

    // True when the user confirmed a folder (Directory is then that folder);
    // false when the dialog was cancelled (Directory unchanged).
    bool Execute();

  private:
    QWidget *owner_;
};
