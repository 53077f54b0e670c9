/*
 * Implements the compact path store and the playlist's stepping rules. TLines splits each appended
 * path at its last slash, keeps a new folder string only when it differs from the previous
 * entry's, and packs the names end to end in one buffer, so an entry is just two 32-bit indexes;
 * operator[] joins folder and name again. TPlaylist appends into it and counts in fileCount, and
 * every step ends in makeCurrent, which copies the chosen entry's path into currentFile.
 */
#include "playback/playlist.h"

#include <limits>
#include <stdexcept>

void TLines::clear() {
    folders_.clear();
    entries_.clear();
    names_.clear();
    folders_.shrink_to_fit();
    entries_.shrink_to_fit();
    names_.shrink_to_fit();
}

void TLines::push_back(std::string_view line) {
    // Where the folder ends does not matter for what is kept (the line comes
    // back byte for byte); the last "/" makes neighbours share the most.
    const std::size_t cut = line.rfind('/') + 1; // 0 when there is none
    const std::string_view folder = line.substr(0, cut), name = line.substr(cut);
    // Only the last folder is compared: "a/x", "b/y", "a/z" keep "a/" twice.
    if (folders_.empty() || folders_.back() != folder) folders_.emplace_back(folder);
    // Both indexes in Entry are 32-bit, so the store refuses a name that would carry the buffer
    // past that range, or one entry too many.
    if (names_.size() + name.size() > std::numeric_limits<uint32_t>::max() ||
        entries_.size() >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("playlist too long");
    names_.append(name);
    entries_.push_back(
        {static_cast<uint32_t>(folders_.size() - 1), static_cast<uint32_t>(names_.size())});
}

std::string TLines::operator[](std::size_t i) const {
    const Entry &e = entries_[i];
    // Names "ab" and "cde" give nameEnd 2 and 5; entry 1 is the bytes from 2 up to 5.
    const uint32_t start = i == 0 ? 0 : entries_[i - 1].nameEnd;
    std::string line = folders_[e.folder];
    line.append(names_, start, e.nameEnd - start);
    return line;
}

std::size_t TLines::capacityBytes() const {
    std::size_t bytes = entries_.capacity() * sizeof(Entry) + names_.capacity() +
                        folders_.capacity() * sizeof(std::string);
    for (const std::string &f : folders_)
        bytes += f.capacity() > 15 ? f.capacity() + 1 : 0;
    return bytes;
}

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
    // One entry never steps; endOfMedium replays it instead.
    if (fileCount <= 1) return false;
    ++fileIndex;
    if (fileIndex < fileCount) {
        makeCurrent(fileIndex);
        return true;
    }
    // With 3 entries and fileIndex 2, the step reaches 3, is put back to 2 and, with repeat off,
    // returns false.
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
    // A single file is replayed in place rather than reopened.
    if (fileCount != 1) return tugie(repeatOn) ? EndAction::Open : EndAction::Nothing;
    return repeatOn == 1 ? EndAction::Replay : EndAction::Nothing;
}
