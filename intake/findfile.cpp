// The recursive file finder and its one-pattern listing loop.
#include "intake/findfile.h"

#include "platform/codepage.h"

namespace {

// Where a finder searches before it is told: the folder that holds the
// system's own programs and libraries.
constexpr const char *kSystemFolder = "/usr";

bool isDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

// Clears a flag when the scope ends, by an exception too.
class RunningScope {
  public:
    explicit RunningScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~RunningScope() { flag_ = false; }
    RunningScope(const RunningScope &) = delete;
    RunningScope &operator=(const RunningScope &) = delete;

  private:
    bool &flag_;
};

} // namespace

// ---- TFindFirstLoop

TFindFirstLoop::TFindFirstLoop(QObject *owner, std::unique_ptr<plat::Lister> lister)
    : QObject(owner), lister_(std::move(lister)) {}

void TFindFirstLoop::SetPath(std::string_view path) {
    if (!running_) path_ = path;
}

int TFindFirstLoop::Execute() {
    if (!OnFind) return kFindDone;
    RunningScope running(running_);
    // The listing is closed however the loop ends, also when a handler throws.
    struct Closer {
        plat::Lister &lister;
        ~Closer() { lister.findClose(); }
    } closer{*lister_};

    bool cancel = false;
    listingError_ = 0;
    if (!lister_->findFirst(path_, data_)) {
        if (lister_->lastError() != plat::kErrorFileNotFound) listingError_ = lister_->lastError();
        return kFindDone;
    }
    OnFind(this, data_, cancel);
    if (cancel) {
        lister_->findClose();
        if (ExceptionOnCancel) throw EFindFirstLoopCancel("TFindFirstLoop Cancelled");
        return kFindCancelled;
    }
    while (lister_->findNext(data_)) {
        OnFind(this, data_, cancel);
        if (cancel) {
            lister_->findClose();
            if (ExceptionOnCancel) throw EFindFirstLoopCancel("Search Canceled");
            return kFindCancelled;
        }
    }
    const uint32_t code = lister_->lastError();
    if (code == plat::kErrorNoMoreFiles) return kFindDone;
    listingError_ = code;
    return static_cast<int>(code);
}

// ---- TFindFile

TFindFile::TFindFile(QObject *owner, const ListerFactory &makeLister) : QObject(owner) {
    // Each folder is listed twice in a row (its files, then its sub-folders):
    // the second listing takes what the first read.
    const auto shared = plat::makeSharedReading();
    auto lister = [&] { return makeLister ? makeLister() : plat::systemLister(shared); };
    FileLoop = new TFindFirstLoop(this, lister());
    FileLoop->OnFind = [this](TFindFirstLoop *loop, const TFindData &data, bool &cancel) {
        DoFindFile(loop, data, cancel);
    };
    DirLoop = new TFindFirstLoop(this, lister());
    DirLoop->OnFind = [this](TFindFirstLoop *loop, const TFindData &data, bool &cancel) {
        DoFindDir(loop, data, cancel);
    };
    const int32_t today = static_cast<int32_t>(plat::dosLocalMidnight(0));
    const int32_t tomorrow = static_cast<int32_t>(plat::dosLocalMidnight(1));
    for (int i = tiFromLastWriteTime; i <= tiToLastAccessTime; ++i)
        SetTime(static_cast<TimeIndex>(i), i % 2 == 0 ? today : tomorrow);
    SetSearchSubDir(false);
    baseDir_ = kSystemFolder;
}

int32_t TFindFile::Time(TimeIndex index) const {
    return static_cast<int32_t>(plat::dosLocalFromFileTime(times_[index]));
}

void TFindFile::SetTime(TimeIndex index, int32_t dos) {
    uint32_t value = static_cast<uint32_t>(dos);
    if (value == 0) value = index % 2 == 0 ? kFromLimit : kToLimit;
    // A value that is no date and time leaves the property as it was.
    plat::FileTime time = 0;
    if (plat::fileTimeFromDosLocal(value, time)) times_[index] = time;
}

std::string TFindFile::trimmedBaseDir(std::string_view value, const std::string &previous,
                                      std::string_view separators, const plat::CodePage &cp) {
    if (value.size() < 2) {
        // A lone separator is the root: stored empty, so that the root's
        // entries come out as "/" + name like any other folder's.
        if (value.size() == 1 && separators.find(value[0]) != std::string_view::npos) return {};
        return previous;
    }
    if (plat::endsWithSeparator(value, separators, cp)) value.remove_suffix(1);
    return std::string(value);
}

void TFindFile::SetBaseDir(std::string_view value) {
    baseDir_ = trimmedBaseDir(value, baseDir_, plat::kPathSeparators, plat::systemCodePage());
}

void TFindFile::SetSearchSubDir(bool value) {
    searchSubDir_ = value;
    search_ = value ? &TFindFile::treeSearch : &TFindFile::flatSearch;
}

int TFindFile::Run() {
    if (!OnFind) return kFindDone;
    // One search at a time: a second would take the listings and the folder
    // queue from under the first.
    if (running_) return kFindBusy;
    RunningScope running(running_);
    tests_.clear();
    const auto has = [this](TFindFileCondition c) { return Conditions.contains(c); };
    if (has(fcLastWriteTime)) tests_.push_back(&TFindFile::testLastWrite);
    if (has(fcCreationTime)) tests_.push_back(&TFindFile::testCreation);
    if (has(fcLastAccessTime)) tests_.push_back(&TFindFile::testLastAccess);
    if (has(fcSize)) tests_.push_back(&TFindFile::testSize);
    RequiredAttr = ForbiddenAttr = 0;
    const std::pair<TFindFileCondition, std::pair<bool, uint32_t>> attrs[] = {
        {fcArchive, {AttrArchive, plat::kAttrArchive}},
        {fcDirectory, {AttrDirectory, plat::kAttrDirectory}},
        {fcHidden, {AttrHidden, plat::kAttrHidden}},
        {fcReadOnly, {AttrReadOnly, plat::kAttrReadOnly}},
        {fcSystem, {AttrSystem, plat::kAttrSystem}},
    };
    for (const auto &[cond, want] : attrs)
        if (has(cond)) (want.first ? RequiredAttr : ForbiddenAttr) |= want.second;
    if (RequiredAttr | ForbiddenAttr) tests_.push_back(&TFindFile::testAttributes);

    CancelRequested = false;
    unreadable_ = 0;
    pump_.reset(); // the first entry lets waiting events run, whatever the time
    const int result = (this->*search_)();
    if (result == kFindCancelled && ExceptionOnCancel)
        throw EFindFileCancel("TFindFile.Run Cancelled");
    return result;
}

int TFindFile::listCurrent(TFindFirstLoop *loop, const std::string &mask, int &firstError,
                           bool &unreadable) {
    pathBuffer_.assign(currentDir_).append("/").append(mask);
    loop->SetPath(pathBuffer_);
    const int result = loop->Execute();
    if (result == kFindCancelled) return result;
    // A folder that went away before its turn was not there to read.
    const uint32_t error = loop->ListingError();
    if (error != 0 && error != plat::kErrorPathNotFound && error != plat::kErrorNotAFolder) {
        unreadable = true;
        if (firstError == kFindDone) firstError = static_cast<int>(error);
    }
    return kFindDone;
}

int TFindFile::flatSearch() {
    currentDir_ = baseDir_;
    int firstError = kFindDone;
    bool unreadable = false;
    const int result = listCurrent(FileLoop, FileMask, firstError, unreadable);
    unreadable_ = unreadable;
    return result == kFindCancelled ? result : firstError;
}

int TFindFile::treeSearch() {
    DirQueue.clear();
    queued_.clear();
    plat::EntryStatus base;
    queueFolder(baseDir_,
                plat::pathStatus(baseDir_.empty() ? "/" : baseDir_, base) ? &base : nullptr);
    // One folder that cannot be read (a system folder, a broken disk) must
    // not cost the user everything after it.
    int firstError = kFindDone;
    for (std::size_t pos = 0; pos < DirQueue.size(); ++pos) {
        currentDir_ = DirQueue[pos];
        bool unreadable = false;
        if (listCurrent(FileLoop, FileMask, firstError, unreadable) == kFindCancelled ||
            listCurrent(DirLoop, DirMask, firstError, unreadable) == kFindCancelled)
            return kFindCancelled;
        unreadable_ += unreadable;
    }
    return firstError;
}

void TFindFile::queueFolder(std::string path, const plat::EntryStatus *identity) {
    if (identity && identity->inode != 0 &&
        !queued_.insert({identity->device, identity->inode}).second)
        return;
    DirQueue.push_back(std::move(path));
}

void TFindFile::DoFindFile(TFindFirstLoop *, const TFindData &data, bool &cancel) {
    pump_();
    if (CancelRequested) {
        cancel = true;
        return;
    }
    if (isDotEntry(data.fileName())) return;
    for (const auto test : tests_)
        if (!(this->*test)(data)) return;
    OnFind(this, data, currentDir_, cancel);
}

void TFindFile::DoFindDir(TFindFirstLoop *, const TFindData &data, bool &cancel) {
    pump_();
    if (CancelRequested) {
        cancel = true;
        return;
    }
    if (!data.isDirectory() || isDotEntry(data.fileName())) return;
    std::string path;
    path.reserve(currentDir_.size() + 1 + data.fileName().size());
    path.append(currentDir_).append("/").append(data.fileName());
    queueFolder(std::move(path), &data.status());
}

bool TFindFile::testLastWrite(const TFindData &d) const {
    const plat::FileTime t = d.lastWriteTime();
    return times_[tiFromLastWriteTime] <= t && t <= times_[tiToLastWriteTime];
}

bool TFindFile::testCreation(const TFindData &d) const {
    const plat::FileTime t = d.creationTime();
    return t != 0 && times_[tiFromCreationTime] <= t && t <= times_[tiToCreationTime];
}

bool TFindFile::testLastAccess(const TFindData &d) const {
    const plat::FileTime t = d.lastAccessTime();
    return t != 0 && times_[tiFromLastAccessTime] <= t && t <= times_[tiToLastAccessTime];
}

bool TFindFile::testSize(const TFindData &d) const {
    // The whole size counts: a file of 4 GB and 10 bytes is not a 10-byte file.
    const uint64_t size = d.size();
    if (MaxSize < 0 || size > static_cast<uint64_t>(MaxSize)) return false;
    return MinSize < 0 || size >= static_cast<uint64_t>(MinSize);
}

bool TFindFile::testAttributes(const TFindData &d) const {
    const uint32_t attr = d.attributes();
    return (attr & RequiredAttr) == RequiredAttr && (attr & ForbiddenAttr) == 0;
}
