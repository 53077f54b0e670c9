#include "playback/playlist.h"

void TPlaylist::reset() {
    memoFilmei.clear();
    fileCount = 0;
    fileIndex = -1;
    currentFile.clear();
}

void TPlaylist::append(std::string_view path) {
    memoFilmei.push_back(path);
    ++fileCount;
}

void TPlaylist::makeCurrent(int32_t index) {
    fileIndex = index;
    currentFile = memoFilmei[static_cast<std::size_t>(index)];
}

bool TPlaylist::start() {
    if (fileCount <= 0) return false;
    makeCurrent(0);
    return true;
}

bool TPlaylist::tugie(int32_t repeatOn) {
    if (fileCount <= 1) return false;
    ++fileIndex;
    if (fileIndex < fileCount) {
        makeCurrent(fileIndex);
        return true;
    }
    fileIndex = fileCount - 1; // past the last: the last stays current
    if (repeatOn != 1) return false;
    makeCurrent(0);
    return true;
}

bool TPlaylist::modoru() {
    if (fileCount <= 1) return false;
    if (fileIndex <= 0) return false;
    makeCurrent(fileIndex - 1);
    return true;
}

bool TPlaylist::canStepNext(int32_t repeatOn) const {
    return fileCount > 1 && (fileIndex + 1 < fileCount || repeatOn == 1);
}

bool TPlaylist::canStepBack() const {
    return fileCount > 1 && fileIndex > 0;
}

TPlaylist::EndAction TPlaylist::endOfMedium(int32_t repeatOn) {
    if (fileCount != 1) return tugie(repeatOn) ? EndAction::Open : EndAction::Nothing;
    return repeatOn == 1 ? EndAction::Replay : EndAction::Nothing;
}
