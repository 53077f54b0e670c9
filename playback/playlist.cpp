// The playlist, stepping through it, and the status line's text.
#include "app/mein.h"
#include "platform/codepage.h"

#include <QLineEdit>

void TForm1::playlistReset() {
    memoFilmei.clear();
    fileCount = 0;
    fileIndex = -1;
    currentFile.clear();
}

void TForm1::playlistAppend(const std::string &path) {
    memoFilmei.push_back(path);
    ++fileCount;
}

void TForm1::playlistStart() {
    if (fileCount <= 0) return;
    fileIndex = 0;
    currentFile = memoFilmei[0];
    mediaEturan();
}

void TForm1::tugie() {
    if (fileCount <= 1) return;
    ++fileIndex;
    if (fileIndex < fileCount) {
        currentFile = memoFilmei[static_cast<std::size_t>(fileIndex)];
        mediaEturan();
        return;
    }
    fileIndex = fileCount - 1;
    if (repeatOn == 1) {
        fileIndex = 0;
        currentFile = memoFilmei[0];
        mediaEturan();
    }
}

void TForm1::modoru() {
    if (fileCount <= 1) return;
    if (fileIndex <= 0) return;
    --fileIndex;
    currentFile = memoFilmei[static_cast<std::size_t>(fileIndex)];
    mediaEturan();
}

void TForm1::BitBtn1Click() {
    playTimer->SetInterval(0);
    modoru();
}

void TForm1::BitBtn2Click() {
    playTimer->SetInterval(0);
    tugie();
}

std::string TForm1::filemeihyouji(const std::string &state) {
    Edit1->setToolTip(
        QString::fromLocal8Bit(openedFile.data(), static_cast<qsizetype>(openedFile.size())));
    return state + " " + std::to_string(fileIndex + 1) + "/" + std::to_string(fileCount) + " " +
           std::string(plat::fileNameOf(openedFile));
}
