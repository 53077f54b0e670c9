// Directory listing through the file system, and name patterns.
#include "platform/listing.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace plat {

uint32_t systemErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    case EBADF:
        return kErrorInvalidHandle;
    case ENOMEM:
        return 8; // not enough memory
    case EMFILE:
    case ENFILE:
        return 4; // too many open files
    case ENAMETOOLONG:
        return 206; // file name too long
    case ENOTDIR:
        return 267; // not a folder
    case EIO:
        return 1117; // I/O device error
    default:
        return kErrorGenFailure;
    }
}

// ---- FindData

FindData &FindData::operator=(const FindData &other) {
    if (this == &other) return *this;
    const std::size_t length = std::min(other.name_.size(), kMaxName);
    if (length > 0) std::memmove(own_, other.name_.data(), length);
    own_[length] = '\0';
    name_ = std::string_view(own_, length);
    kind_ = other.kind_;
    if (other.statusKnown_ || other.source_) {
        status_ = other.status();
        statusKnown_ = true;
    } else {
        statusKnown_ = false;
    }
    source_ = nullptr;
    return *this;
}

void FindData::setEntry(std::string_view name, Kind kind, const Lister *source) {
    name_ = name;
    kind_ = kind;
    source_ = source;
    statusKnown_ = false;
}

void FindData::setEntry(std::string_view name, const EntryStatus &status) {
    setEntry(name, (status.attributes & kAttrDirectory) ? Kind::Directory : Kind::Other, nullptr);
    status_ = status;
    statusKnown_ = true;
}

bool FindData::isDirectory() const {
    if (kind_ != Kind::Unknown) return kind_ == Kind::Directory;
    return (status().attributes & kAttrDirectory) != 0;
}

const EntryStatus &FindData::status() const {
    if (!statusKnown_) {
        if (source_) {
            status_ = source_->statusOf(*this);
        } else {
            status_ = {};
            if (kind_ == Kind::Directory) status_.attributes |= kAttrDirectory;
            if (!name_.empty() && name_[0] == '.') status_.attributes |= kAttrHidden;
        }
        statusKnown_ = true;
    }
    return status_;
}

// ---- the file system's listing

namespace {

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

void fillFromStatx(const struct statx &sx, EntryStatus &s) {
    const bool folder = S_ISDIR(sx.stx_mode);
    if (folder) s.attributes |= kAttrDirectory;
    if (S_ISREG(sx.stx_mode)) s.attributes |= kAttrArchive;
    if (!(sx.stx_mode & S_IWUSR)) s.attributes |= kAttrReadOnly;
    s.lastWriteTime = fileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    s.lastAccessTime = fileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    if (sx.stx_mask & STATX_BTIME)
        s.creationTime = fileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    // A folder's size is 0, as the listing of any other system gives it.
    if (!folder) {
        s.sizeHigh = static_cast<uint32_t>(sx.stx_size >> 32);
        s.sizeLow = static_cast<uint32_t>(sx.stx_size);
    }
    s.device = uint64_t{sx.stx_dev_major} << 32 | sx.stx_dev_minor;
    s.inode = sx.stx_ino;
}

} // namespace

// The entries of the folder read last, kept for the listing that follows.
struct SharedReading {
    struct Entry {
        uint32_t offset;
        uint32_t length;
        FindData::Kind kind;
    };
    std::string folder;
    std::string names; // each name followed by a zero byte
    std::vector<Entry> entries;
    DIR *dir = nullptr; // kept open: the status of a replayed entry is read through it
    const void *reader = nullptr;
    bool complete = false;

    ~SharedReading() { reset(); }
    void reset() {
        if (dir) closedir(dir);
        dir = nullptr;
        reader = nullptr;
        complete = false;
        folder.clear();
        names.clear(); // the memory stays for the next folder
        entries.clear();
    }
};

namespace {

FindData::Kind kindOf(unsigned char type) {
    if (type == DT_DIR) return FindData::Kind::Directory;
    // A link is judged by what it points to; some file systems leave the kind open.
    if (type == DT_LNK || type == DT_UNKNOWN) return FindData::Kind::Unknown;
    return FindData::Kind::Other;
}

class SystemLister final : public Lister {
  public:
    explicit SystemLister(std::shared_ptr<SharedReading> shared) : shared_(std::move(shared)) {}
    ~SystemLister() override { findClose(); }

    bool findFirst(std::string_view path, FindData &data) override {
        findClose();
        const std::size_t sep = lastOf(path, kPathSeparators, systemCodePage());
        if (sep == std::string_view::npos) {
            folder_ = ".";
            pattern_ = path;
        } else {
            folder_ = sep == 0 ? std::string_view("/") : path.substr(0, sep);
            pattern_ = path.substr(sep + 1);
        }
        matchAll_ = pattern_ == "*" || pattern_ == "*.*";
        if (shared_) {
            if (shared_->complete && shared_->reader != this && shared_->folder == folder_) {
                shared_->complete = false; // taken once
                replaying_ = true;
                next_ = 0;
                return firstResult(data);
            }
            shared_->reset();
            shared_->folder = folder_;
            shared_->reader = this;
            recording_ = true;
        }
        dir_ = opendir(folder_.c_str());
        if (!dir_) {
            error_ = systemErrorFromErrno(errno);
            findClose();
            return false;
        }
        return firstResult(data);
    }

    bool findNext(FindData &data) override {
        if (replaying_) {
            while (next_ < shared_->entries.size()) {
                const SharedReading::Entry &e = shared_->entries[next_++];
                const std::string_view name(shared_->names.data() + e.offset, e.length);
                if (!matchAll_ && !matchesPattern(name, pattern_)) continue;
                data.setEntry(name, e.kind, this);
                return true;
            }
            error_ = kErrorNoMoreFiles;
            return false;
        }
        if (!dir_) {
            error_ = kErrorInvalidHandle;
            return false;
        }
        errno = 0;
        while (const dirent *e = readdir(dir_)) {
            const std::string_view name(e->d_name);
            const FindData::Kind kind = kindOf(e->d_type);
            if (recording_) {
                shared_->entries.push_back({static_cast<uint32_t>(shared_->names.size()),
                                            static_cast<uint32_t>(name.size()), kind});
                shared_->names.append(name).push_back('\0');
            }
            if (!matchAll_ && !matchesPattern(name, pattern_)) continue;
            data.setEntry(name, kind, this);
            return true;
        }
        error_ = errno ? systemErrorFromErrno(errno) : kErrorNoMoreFiles;
        if (recording_ && error_ == kErrorNoMoreFiles) shared_->complete = true;
        return false;
    }

    void findClose() override {
        if (replaying_) {
            replaying_ = false;
            shared_->reset();
        }
        if (dir_) {
            if (recording_ && shared_->complete)
                shared_->dir = dir_; // the next listing of this folder replays it
            else
                closedir(dir_);
            dir_ = nullptr;
        }
        if (recording_ && !shared_->complete) shared_->reset();
        recording_ = false;
    }

    uint32_t lastError() const override { return error_; }

    EntryStatus statusOf(const FindData &entry) const override {
        EntryStatus s;
        const std::string_view name = entry.fileName();
        if (!name.empty() && name.front() == '.') s.attributes |= kAttrHidden;
        DIR *dir = replaying_ ? shared_->dir : dir_;
        if (!dir) return s;
        // The name is followed by a zero byte: setEntry's contract.
        const char *cname = name.data();
        struct statx sx {};
        const int fd = dirfd(dir);
        // Links are followed (a link to a folder is a folder to search);
        // a dangling one is reported as itself.
        if (statx(fd, cname, AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0 &&
            statx(fd, cname, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW, kStatxMask, &sx) != 0)
            return s;
        fillFromStatx(sx, s);
        return s;
    }

  private:
    // The answer of findFirst once the listing stands before its first entry.
    bool firstResult(FindData &data) {
        if (findNext(data)) return true;
        if (error_ == kErrorNoMoreFiles) error_ = kErrorFileNotFound;
        // A folder with no match was still read to its end: keep that reading.
        findClose();
        return false;
    }

    std::shared_ptr<SharedReading> shared_;
    DIR *dir_ = nullptr;
    std::string folder_;
    std::string pattern_;
    bool matchAll_ = false;
    bool recording_ = false;
    bool replaying_ = false;
    std::size_t next_ = 0;
    uint32_t error_ = 0;
};

} // namespace

std::shared_ptr<SharedReading> makeSharedReading() {
    return std::make_shared<SharedReading>();
}

std::unique_ptr<Lister> systemLister(std::shared_ptr<SharedReading> shared) {
    return std::make_unique<SystemLister>(std::move(shared));
}

bool pathStatus(const std::string &path, EntryStatus &out) {
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0) return false;
    out = {};
    const std::string_view name = fileNameOf(path);
    if (!name.empty() && name.front() == '.') out.attributes |= kAttrHidden;
    fillFromStatx(sx, out);
    return true;
}

} // namespace plat
