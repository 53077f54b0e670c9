#pragma once
// TFindFile: lists a folder, and with SearchSubDir all its sub-folders
// breadth-first, and reports every entry that passes the chosen tests on
// times, size and attributes. TFindFirstLoop: one listing of one pattern.
#include "platform/codepage.h"
#include "platform/enum_set.h"
#include "platform/listing.h"
#include "platform/messages.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The record a listing gives for one entry. Name and kind are at hand; the
// attributes, times and size are read from the file system the first time
// they are asked for, so a handler that looks at the name only costs no
// status read per entry.
using TFindData = plat::FindData;

class EFindFileCancel : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class EFindFirstLoopCancel : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Result codes of TFindFile::Run and TFindFirstLoop::Execute besides the
// listing's own error codes.
inline constexpr int kFindDone = 0;
inline constexpr int kFindCancelled = static_cast<int>(plat::kErrorCancelled);
inline constexpr int kFindBusy = 170; // the system's ERROR_BUSY: a Run inside a Run

class TFindFirstLoop : public QObject {
  public:
    using OnFindEvent =
        std::function<void(TFindFirstLoop *Sender, const TFindData &FindData, bool &Cancel)>;

    explicit TFindFirstLoop(QObject *owner = nullptr,
                            std::unique_ptr<plat::Lister> lister = plat::systemLister());

    // A folder, "/" and a name pattern. Ignored while Running.
    const std::string &Path() const { return path_; }
    void SetPath(std::string_view path);
    bool ExceptionOnCancel = false;
    OnFindEvent OnFind;

    bool Running() const { return running_; }
    // 0 when the listing ended, 1223 when a handler cancelled it, or the
    // listing's error code. Nothing to list counts as an ended listing.
    virtual int Execute();
    // Why the last Execute's listing could not read the whole folder (it
    // could not be opened, or its reading broke off); 0 when it read it all,
    // also when nothing matched.
    uint32_t ListingError() const { return listingError_; }

  private:
    std::unique_ptr<plat::Lister> lister_;
    std::string path_;
    bool running_ = false;
    uint32_t listingError_ = 0;
    TFindData data_; // one record for every entry: no allocation per entry
};

enum TFindFileCondition {
    fcLastWriteTime,
    fcCreationTime,
    fcLastAccessTime,
    fcSize,
    fcReadOnly,
    fcHidden,
    fcSystem,
    fcDirectory,
    fcArchive
};
using TFindFileConditions = plat::EnumSet<TFindFileCondition>;

class TFindFile : public QObject {
  public:
    using OnFindEvent = std::function<void(TFindFile *Sender, const TFindData &FindData,
                                           const std::string &CurrentDir, bool &Cancel)>;
    // Makes the listings; tests hand in fake ones.
    using ListerFactory = std::function<std::unique_ptr<plat::Lister>()>;

    // Indexes of the time properties: even ones are lower bounds.
    enum TimeIndex {
        tiFromLastWriteTime,
        tiToLastWriteTime,
        tiFromCreationTime,
        tiToCreationTime,
        tiFromLastAccessTime,
        tiToLastAccessTime
    };
    static constexpr uint32_t kFromLimit = 0x00210000; // 1980-01-01 00:00:00
    static constexpr uint32_t kToLimit = 0xEF9FBF7D;   // 2099-12-31 23:59:58

    explicit TFindFile(QObject *owner = nullptr, const ListerFactory &makeLister = {});

    // DOS date-times in local time; 0 written stores the limit of its side.
    int32_t Time(TimeIndex index) const;
    void SetTime(TimeIndex index, int32_t dos);
    int32_t FromLastWriteTime() const { return Time(tiFromLastWriteTime); }
    void SetFromLastWriteTime(int32_t v) { SetTime(tiFromLastWriteTime, v); }
    int32_t ToLastWriteTime() const { return Time(tiToLastWriteTime); }
    void SetToLastWriteTime(int32_t v) { SetTime(tiToLastWriteTime, v); }
    int32_t FromCreationTime() const { return Time(tiFromCreationTime); }
    void SetFromCreationTime(int32_t v) { SetTime(tiFromCreationTime, v); }
    int32_t ToCreationTime() const { return Time(tiToCreationTime); }
    void SetToCreationTime(int32_t v) { SetTime(tiToCreationTime, v); }
    int32_t FromLastAccessTime() const { return Time(tiFromLastAccessTime); }
    void SetFromLastAccessTime(int32_t v) { SetTime(tiFromLastAccessTime, v); }
    int32_t ToLastAccessTime() const { return Time(tiToLastAccessTime); }
    void SetToLastAccessTime(int32_t v) { SetTime(tiToLastAccessTime, v); }

    int32_t MinSize = 0;
    int32_t MaxSize = 2147483647;
    bool AttrReadOnly = false;
    bool AttrArchive = false;
    bool AttrDirectory = false;
    bool AttrHidden = false;
    bool AttrSystem = false;
    TFindFileConditions Conditions;

    // The folder without a trailing "/"; "" stands for the root, so that
    // BaseDir + "/" + name is always the entry's path.
    const std::string &BaseDir() const { return baseDir_; }
    void SetBaseDir(std::string_view value);
    // What SetBaseDir stores for `value` given the previous value: a value of
    // one byte is ignored unless it is a lone separator (the root); one
    // trailing separator that is a character of its own is dropped.
    static std::string trimmedBaseDir(std::string_view value, const std::string &previous,
                                      std::string_view separators, const plat::CodePage &cp);

    bool SearchSubDir() const { return searchSubDir_; }
    void SetSearchSubDir(bool value);
    std::string FileMask = "*.*";
    std::string DirMask = "*.*";
    OnFindEvent OnFind;

    bool CancelRequested = false;
    bool ExceptionOnCancel = false;

    // 0 finished, 1223 cancelled, or the error code of the first folder that
    // could not be read. A folder that cannot be read is skipped (what could
    // be read of it is reported) and the search goes on with the others.
    // A Run started while one runs (from a handler reached through the
    // events a search lets run) searches nothing and returns 170.
    virtual int Run();
    bool Running() const { return running_; }
    // How many folders the last Run could not read, wholly or in part.
    // Folders that vanished before their turn do not count.
    int UnreadableFolders() const { return unreadable_; }

    // The folder being listed (for handlers).
    const std::string &CurrentDir() const { return currentDir_; }
    // How often pending events run during a search (see plat::MessagePump).
    plat::MessagePump &Pump() { return pump_; }

  protected:
    virtual void DoFindFile(TFindFirstLoop *loop, const TFindData &data, bool &cancel);
    virtual void DoFindDir(TFindFirstLoop *loop, const TFindData &data, bool &cancel);

  private:
    int flatSearch();
    int treeSearch();
    // Lists the current folder with the loop; notes a folder it could not read.
    int listCurrent(TFindFirstLoop *loop, const std::string &mask, int &firstError,
                    bool &unreadable);
    bool passes(const TFindData &data) const;
    void queueFolder(std::string path, const plat::EntryStatus *identity);

    TFindFirstLoop *FileLoop;
    TFindFirstLoop *DirLoop;
    plat::FileTime times_[6] = {};
    std::string baseDir_;
    bool searchSubDir_ = false;
    bool running_ = false;
    int unreadable_ = 0;
    int (TFindFile::*search_)() = &TFindFile::flatSearch;

    std::string currentDir_;
    std::vector<std::string> DirQueue;
    // Folders queued in this search, by device and inode: a folder reached
    // again through a link is not searched twice.
    std::set<std::pair<uint64_t, uint64_t>> queued_;
    uint32_t RequiredAttr = 0;
    uint32_t ForbiddenAttr = 0;
    std::vector<bool (TFindFile::*)(const TFindData &) const> tests_;
    plat::MessagePump pump_;
    std::string pathBuffer_;

    bool testLastWrite(const TFindData &d) const;
    bool testCreation(const TFindData &d) const;
    bool testLastAccess(const TFindData &d) const;
    bool testSize(const TFindData &d) const;
    bool testAttributes(const TFindData &d) const;
};
