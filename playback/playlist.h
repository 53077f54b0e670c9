#pragma once
// The playlist: the entries in the order an intake appended them, the current
// entry, and the rules for stepping to the next and the previous one. No
// toolkit and no window: the window asks it which entry to open.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The entries, one path each, in intake order: appended, read by index and
// cleared all at once. A folder search appends a whole folder's files one
// after another, so each entry keeps its folder as a reference to the last
// folder seen and only its name in a shared buffer: about 8 bytes and its
// name an entry, where a string of its own costs 32 and a whole path more.
class TLines {
  public:
    void clear();
    void push_back(std::string_view line);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string operator[](std::size_t i) const;
    // Bytes held, for measuring.
    std::size_t capacityBytes() const;

  private:
    struct Entry {
        uint32_t folder;  // index into folders_
        uint32_t nameEnd; // the name ends here in names_; it starts where the one before ends
    };
    std::vector<std::string> folders_; // each up to and including its last "/"
    std::vector<Entry> entries_;
    std::string names_;
};

class TPlaylist {
  public:
    TLines memoFilmei;       // the entries
    int32_t fileCount = 0;   // entries appended since the last reset
    int32_t fileIndex = 0;   // the current entry; -1 from a reset until a start
    std::string currentFile; // the current entry's path, copied when it changes

    // Empties the list; what plays goes on.
    void reset();
    void append(std::string_view path);

    // The operations below make an entry current and answer whether it must
    // now be opened.

    // Entry 0, when there is any.
    bool start();
    // The next entry (`tugie`): past the last one only with repeat on
    // (`repeatOn` exactly 1), back to the first.
    bool tugie(int32_t repeatOn);
    // The previous entry (`modoru`); never wraps.
    bool modoru();

    // Whether `tugie` and `modoru` would now make another entry current.
    bool canStepNext(int32_t repeatOn) const;
    bool canStepBack() const;

    // What follows when the open medium has played to its end.
    enum class EndAction {
        Nothing, // the last entry with repeat off, or a single file with repeat off
        Open,    // `tugie` made another entry current: open it
        Replay,  // a single file with repeat on: rewind and play it again
    };
    EndAction endOfMedium(int32_t repeatOn);

  private:
    void makeCurrent(int32_t index);
};
