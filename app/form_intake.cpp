// The intake handlers: which paths are media files or folders, the command
// line, dropped files and folders, the open dialog, the folder dialog and the
// folder search under the progress window.
#include "app/mein.h"
#include "intake/filter.h"
#include "intake/sinkou.h"
#include "platform/filesystem.h"
#include "platform/guard.h"
#include "platform/text.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

// The progress window of every intake: a cancel button, a count up to
// 999999, the search animation.
constexpr int32_t kSinkouMax = 999999;
constexpr uint8_t kFindFileAnimation = 2;

// Patterns that match an extension in any case: the file systems here tell
// upper from lower case, the player's extensions do not.
QString anyCasePattern(std::string_view ext) {
    QString pattern = "*";
    for (char c : ext) {
        const QChar lower = QChar(c).toLower(), upper = QChar(c).toUpper();
        pattern += lower == upper ? QString(lower) : QString("[%1%2]").arg(lower, upper);
    }
    return pattern;
}

// The local path a drop carries, byte for byte (names need not be UTF-8).
std::string localPathOf(const QUrl &url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

} // namespace

void TForm1::makeIntakeComponents() {
    FindFile1 = new TFindFile(this);
    FindFile1->SetSearchSubDir(true);
    FindFile1->FileMask = "*.*";
    FindFile1->DirMask = "*.*";
    FindFile1->Conditions = {};
    FindFile1->MinSize = 0;
    FindFile1->MaxSize = 2147483647;
    FindFile1->SetFromLastWriteTime(684326912); // 2000-06-10 00:00; no condition uses them
    FindFile1->SetToLastWriteTime(684392448);
    FindFile1->SetFromCreationTime(684326912);
    FindFile1->SetToCreationTime(684392448);
    FindFile1->SetFromLastAccessTime(684326912);
    FindFile1->SetToLastAccessTime(684392448);
    FindFile1->OnFind = [this](TFindFile *sender, const TFindData &data, const std::string &dir,
                               bool &cancel) { FindFile1Find(sender, data, dir, cancel); };

    FolderDialog1 = new TFolderDialog(this);
    FolderDialog1->Title = "ぴのりちゃんPlayer サブフォルダごと開く";
    FolderDialog1->Option = {bifReturnOnlyFSDirs, bifStatusText};

    connect(pmOpen, &QAction::triggered, this, plat::guard([this] { pmOpenClick(); }));
    connect(pmfoldOpen, &QAction::triggered, this, plat::guard([this] { pmfoldOpenClick(); }));
}

bool TForm1::chkKakucyoOk(const std::string &path) const {
    return isMediaExtension(path, plat::kPathSeparators, plat::systemCodePage());
}

bool TForm1::myIsFolder(const std::string &path) const {
    return plat::isExistingFolder(path);
}

namespace {

// The progress window for as long as the scope lasts, also when a throw
// leaves it.
class SinkouScope {
  public:
    explicit SinkouScope(const char *caption) {
        TDlgSinkou::startSinkou(true, caption, 0, kSinkouMax, kFindFileAnimation);
    }
    ~SinkouScope() { TDlgSinkou::endSinkou(); }
    SinkouScope(const SinkouScope &) = delete;
    SinkouScope &operator=(const SinkouScope &) = delete;
};

} // namespace

void TForm1::takeIn(const std::function<void()> &gather) {
    // A search runs the window's events, so a drop or a menu command can
    // arrive in the middle of one; the search is not made to run twice.
    if (intakeBusy_) return;
    {
        // Cleared however the gathering ends: a throw from deep inside a
        // search must not leave every later intake refused.
        intakeBusy_ = true;
        const auto busy = qScopeGuard([this] { intakeBusy_ = false; });
        playlist.reset();
        gather();
    }
    if (playlist.start()) mediaEturan();
}

void TForm1::takePaths(const std::vector<std::string> &paths) {
    takeIn([&] {
        for (const std::string &path : paths) {
            if (myIsFolder(path))
                fordaKensaku(path);
            else if (chkKakucyoOk(path))
                playlist.append(path);
        }
    });
}

void TForm1::takeCommandLine() {
    if (!args_.empty()) takePaths(args_);
}

void TForm1::WMDropFiles(const std::vector<std::string> &paths) {
    if (!paths.empty()) takePaths(paths);
}

void TForm1::dragEnterEvent(QDragEnterEvent *event) {
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void TForm1::dropEvent(QDropEvent *event) {
    // Local files and folders in the order the drag source gives them; a
    // path is taken whole, however long.
    std::vector<std::string> paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(localPathOf(url));
    event->acceptProposedAction();
    plat::guarded([&] { WMDropFiles(paths); });
}

std::vector<std::string> TForm1::runOpenDialog() {
    if (!OpenDialog1) {
        OpenDialog1 = new QFileDialog(this, "ぴのりちゃんPlayer ファイルを選択して開く");
        OpenDialog1->setObjectName("OpenDialog1");
        OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
        OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
        OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        QStringList media;
        for (std::string_view ext : kMediaExtensions)
            media << anyCasePattern(ext);
        OpenDialog1->setNameFilters({QString("主なメディアファイル (%1)").arg(media.join(' ')),
                                     QString("すべてのファイル(*.*) (*)")});
        OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().first());
    }
    std::vector<std::string> files;
    if (OpenDialog1->exec() != QDialog::Accepted) return files;
    for (const QString &f : OpenDialog1->selectedFiles())
        files.push_back(plat::fromQString(f));
    return files;
}

void TForm1::pmOpenClick() {
    if (intakeBusy_) return;
    const std::vector<std::string> files = runOpenDialog();
    if (files.empty()) return; // cancelled
    takeIn([&] {
        SinkouScope progress("メディアファイル検索中");
        for (const std::string &file : files) {
            if (!chkKakucyoOk(file)) continue;
            if (!TDlgSinkou::stepSinkou(true, file)) break;
            playlist.append(file);
        }
    });
}

void TForm1::pmfoldOpenClick() {
    if (intakeBusy_) return;
    if (!FolderDialog1->Execute()) return;
    takeIn([&] { fordaKensaku(FolderDialog1->Directory); });
}

void TForm1::fordaKensaku(const std::string &path) {
    SinkouScope progress("ファイル検索中");
    // A folder of one character ("." on the command line) would be ignored as
    // a base folder; with a separator after it, it is the folder it names.
    FindFile1->SetBaseDir(path.size() == 1 && path != "/" ? path + "/" : path);
    FindFile1->FileMask = "*.*";
    FindFile1->Run();
    // Skipped folders are no reason for a box in the user's way, but whoever
    // wonders why a file is missing can see it.
    if (const int skipped = FindFile1->UnreadableFolders())
        std::fprintf(stderr, "pinply: %s の検索で読めないフォルダが %d 個ありました\n",
                     path.c_str(), skipped);
}

void TForm1::FindFile1Find(TFindFile *, const TFindData &FindData, const std::string &CurrentDir,
                           bool &) {
    std::string path = CurrentDir;
    path += '/';
    path += FindData.fileName();
    if (!TDlgSinkou::stepSinkou(true, path)) {
        FindFile1->CancelRequested = true;
        return;
    }
    // A folder or a device named like a media file is no entry.
    if (chkKakucyoOk(path) && FindData.isRegularFile()) playlist.append(path);
}
