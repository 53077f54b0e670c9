#pragma once
// Directory listing by name pattern, one entry at a time: the first match,
// the next matches, close. Entries come in name order as a person reads
// numbered names (see nameOrderLess), "." and ".." included where the folder
// lists them and the pattern matches them. A listing can be replaced (tests
// use a fake one).
#include "platform/filetime.h"
#include "platform/name_pattern.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// Attribute bits of an entry.
inline constexpr uint32_t kAttrReadOnly = 1;   // the owner may not write it
inline constexpr uint32_t kAttrHidden = 2;     // the name starts with "."
inline constexpr uint32_t kAttrSystem = 4;     // never set here
inline constexpr uint32_t kAttrDirectory = 16; // a folder, or a link to one
inline constexpr uint32_t kAttrArchive = 32;   // a regular file

// System error codes as the listing reports them.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorNotAFolder = 267;
inline constexpr uint32_t kErrorCancelled = 1223;

// The code for an errno value.
uint32_t systemErrorFromErrno(int error);

// What the file's status says. Times are 0 where the file system keeps none
// (many keep no birth time). Folders have size 0.
struct EntryStatus {
    uint32_t attributes = 0;
    FileTime creationTime = 0;
    FileTime lastAccessTime = 0;
    FileTime lastWriteTime = 0;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    // Which file it is: entries with both equal are the same file or folder.
    uint64_t device = 0;
    uint64_t inode = 0;
};

class Lister;

// One entry of a listing. The name and whether it is a folder come with the
// listing itself (no status is read for them unless the file system leaves
// the kind open, or the entry is a link); the rest of the status is read on
// first use, while the listing still stands at that entry. The name is the
// listing's own until its next call. A copy takes the name and reads the
// status first, so copies stand on their own.
class FindData {
  public:
    enum class Kind : uint8_t { Unknown, Directory, File, Other };

    FindData() = default;
    FindData(const FindData &other) { *this = other; }
    FindData &operator=(const FindData &other);

    std::string_view fileName() const { return name_; }
    bool isDirectory() const;
    // A regular file, or a link to one: not a folder, a device, a pipe or a
    // dangling link.
    bool isRegularFile() const;
    const EntryStatus &status() const;
    uint32_t attributes() const { return status().attributes; }
    FileTime creationTime() const { return status().creationTime; }
    FileTime lastAccessTime() const { return status().lastAccessTime; }
    FileTime lastWriteTime() const { return status().lastWriteTime; }
    uint32_t sizeHigh() const { return status().sizeHigh; }
    uint32_t sizeLow() const { return status().sizeLow; }
    uint64_t size() const { return uint64_t{status().sizeHigh} << 32 | status().sizeLow; }

    // For listings: a new entry whose status `source` reads on demand
    // (nullptr: only the name and the kind are known). The name's bytes must
    // stay, followed by a zero byte, until the listing's next call.
    void setEntry(std::string_view name, Kind kind, const Lister *source);
    // For listings that know the whole record at once.
    void setEntry(std::string_view name, const EntryStatus &status);

    static constexpr std::size_t kMaxName = 255;

  private:
    std::string_view name_; // the listing's bytes, or own_ in a copy
    char own_[kMaxName + 1] = {};
    Kind kind_ = Kind::Unknown;
    const Lister *source_ = nullptr;
    mutable bool statusKnown_ = false;
    mutable EntryStatus status_;
};

// One listing at a time; findFirst closes one still open.
class Lister {
  public:
    virtual ~Lister() = default;
    // `path` is a folder, a separator and a name pattern ("*" any run, "?" one
    // character, without regard to case). False when nothing matches
    // (lastError() kErrorFileNotFound) or the folder cannot be listed
    // (lastError() says why).
    virtual bool findFirst(std::string_view path, FindData &data) = 0;
    // False at the end (lastError() kErrorNoMoreFiles) or on an error; a
    // folder whose reading broke off gives what it read, then the error.
    virtual bool findNext(FindData &data) = 0;
    virtual void findClose() = 0;
    virtual uint32_t lastError() const = 0;
    // The status of an entry that the open listing has just given.
    virtual EntryStatus statusOf(const FindData &entry) const = 0;
};

// What two listings of the file system share when they list the same
// folders one right after the other, as a finder does (each folder for its
// files, then for its sub-folders): the second listing of a folder that the
// first has just read to its end takes the entries that the first read and
// sorted, instead of reading the folder again.
struct SharedReading;
std::shared_ptr<SharedReading> makeSharedReading();

// The file system's listing, alone or sharing its readings.
std::unique_ptr<Lister> systemLister(std::shared_ptr<SharedReading> shared = {});

// The status of the file or folder at `path`, links followed; false when it
// cannot be read.
bool pathStatus(const std::string &path, EntryStatus &out);

} // namespace plat
