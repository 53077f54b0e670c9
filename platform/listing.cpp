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
        return kErrorNotAFolder;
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
    const Kind kind = (status.attributes & kAttrDirectory) ? Kind::Directory
                      : (status.attributes & kAttrArchive) ? Kind::File
                                                           : Kind::Other;
    setEntry(name, kind, nullptr);
    status_ = status;
    statusKnown_ = true;
}

bool FindData::isDirectory() const {
    if (kind_ != Kind::Unknown) return kind_ == Kind::Directory;
    return (status().attributes & kAttrDirectory) != 0;
}

bool FindData::isRegularFile() const {
    if (kind_ != Kind::Unknown) return kind_ == Kind::File;
    return (status().attributes & kAttrArchive) != 0;
}

const EntryStatus &FindData::status() const {
    if (!statusKnown_) {
        if (source_) {
            status_ = source_->statusOf(*this);
        } else {
            status_ = {};
            if (kind_ == Kind::Directory) status_.attributes |= kAttrDirectory;
            if (kind_ == Kind::File) status_.attributes |= kAttrArchive;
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

// The entries of one folder, read whole and put in name order, kept for the
// listing that follows.
struct SharedReading {
    struct Entry {
        uint32_t offset;
        uint32_t length;
        uint32_t keyOffset;
        uint32_t keyLength;
        FindData::Kind kind;
    };
    std::string folder;
    std::string names; // each name followed by a zero byte
    std::string keys;  // the names' order keys
    std::vector<Entry> entries;
    DIR *dir = nullptr; // kept open: the status of an entry is read through it
    const void *reader = nullptr;
    uint32_t endError = kErrorNoMoreFiles; // how the reading of the folder ended
    bool complete = false;

    ~SharedReading() { reset(); }
    void reset() {
        if (dir) closedir(dir);
        dir = nullptr;
        reader = nullptr;
        complete = false;
        endError = kErrorNoMoreFiles;
        folder.clear();
        names.clear(); // the memory stays for the next folder
        keys.clear();
        entries.clear();
    }
    std::string_view name(const Entry &e) const { return {names.data() + e.offset, e.length}; }

    // Reads the whole folder and sorts it. False when it cannot be opened
    // (`error` says why); a reading cut short by an error keeps what it read
    // and notes the error in endError.
    bool read(std::string_view path, uint32_t &error) {
        reset();
        folder = path;
        dir = opendir(folder.c_str());
        if (!dir) {
            error = systemErrorFromErrno(errno);
            reset();
            return false;
        }
        errno = 0;
        while (const dirent *e = readdir(dir)) {
            const std::string_view n(e->d_name);
            const std::size_t key = keys.size();
            appendNameOrderKey(keys, n);
            entries.push_back({static_cast<uint32_t>(names.size()), static_cast<uint32_t>(n.size()),
                               static_cast<uint32_t>(key), static_cast<uint32_t>(keys.size() - key),
                               kindOf(e->d_type)});
            names.append(n).push_back('\0');
            errno = 0;
        }
        if (errno) endError = systemErrorFromErrno(errno);
        // People number their tracks: a folder comes in the order they read
        // its names, not in the file system's hash order.
        const std::string_view k(keys);
        std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
            const std::string_view ka = k.substr(a.keyOffset, a.keyLength),
                                   kb = k.substr(b.keyOffset, b.keyLength);
            return ka != kb ? ka < kb : name(a) < name(b);
        });
        complete = endError == kErrorNoMoreFiles;
        return true;
    }

  private:
    static FindData::Kind kindOf(unsigned char type) {
        if (type == DT_DIR) return FindData::Kind::Directory;
        if (type == DT_REG) return FindData::Kind::File;
        // A link is judged by what it points to; some file systems leave the kind open.
        if (type == DT_LNK || type == DT_UNKNOWN) return FindData::Kind::Unknown;
        return FindData::Kind::Other;
    }
};

namespace {

class SystemLister final : public Lister {
  public:
    explicit SystemLister(std::shared_ptr<SharedReading> shared)
        : shared_(shared != nullptr), reading_(shared ? std::move(shared) : makeSharedReading()) {}
    ~SystemLister() override { findClose(); }

    bool findFirst(std::string_view path, FindData &data) override {
        findClose();
        const std::size_t sep = lastOf(path, kPathSeparators, systemCodePage());
        std::string_view folder;
        if (sep == std::string_view::npos) {
            folder = ".";
            pattern_ = path;
        } else {
            folder = sep == 0 ? std::string_view("/") : path.substr(0, sep);
            pattern_ = path.substr(sep + 1);
        }
        matchAll_ = pattern_ == "*" || pattern_ == "*.*";
        if (reading_->complete && reading_->reader != this && reading_->folder == folder) {
            reading_->complete = false; // taken once
            replaying_ = true;
        } else if (!reading_->read(folder, error_)) {
            return false;
        }
        reading_->reader = this;
        open_ = true;
        next_ = 0;
        if (findNext(data)) return true;
        if (error_ == kErrorNoMoreFiles) error_ = kErrorFileNotFound;
        // A folder with no match was still read to its end: keep that reading.
        findClose();
        return false;
    }

    bool findNext(FindData &data) override {
        if (!open_) {
            error_ = kErrorInvalidHandle;
            return false;
        }
        while (next_ < reading_->entries.size()) {
            const SharedReading::Entry &e = reading_->entries[next_++];
            const std::string_view name = reading_->name(e);
            if (!matchAll_ && !matchesPattern(name, pattern_)) continue;
            data.setEntry(name, e.kind, this);
            return true;
        }
        error_ = reading_->endError;
        return false;
    }

    void findClose() override {
        if (!open_) return;
        open_ = false;
        // A complete reading of our own stays for the other listing that
        // shares it; one that was replayed has been taken.
        if (replaying_ || !shared_ || !reading_->complete) reading_->reset();
        replaying_ = false;
    }

    uint32_t lastError() const override { return error_; }

    EntryStatus statusOf(const FindData &entry) const override {
        EntryStatus s;
        const std::string_view name = entry.fileName();
        if (!name.empty() && name.front() == '.') s.attributes |= kAttrHidden;
        DIR *dir = open_ ? reading_->dir : nullptr;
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
    bool shared_;
    std::shared_ptr<SharedReading> reading_;
    std::string pattern_;
    bool matchAll_ = false;
    bool open_ = false;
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
