// Directory listing through the file system, and name patterns.
#include "platform/listing.h"

#include "platform/codepage.h"

#include <QChar>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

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
    std::memcpy(name_, other.name_, other.nameLength_ + 1);
    nameLength_ = other.nameLength_;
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
    nameLength_ = name.size() < kMaxName ? name.size() : kMaxName;
    std::memcpy(name_, name.data(), nameLength_);
    name_[nameLength_] = '\0';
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
            if (nameLength_ > 0 && name_[0] == '.') status_.attributes |= kAttrHidden;
        }
        statusKnown_ = true;
    }
    return status_;
}

// ---- name patterns

namespace {

// The next character of `s` from byte `i` on, as a value that compares
// equal for the upper and lower case of a letter; `i` moves past it.
char32_t nextFolded(std::string_view s, std::size_t &i, const CodePage &cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = cp.charLength(lead);
    if (i + len > s.size()) len = 1;
    if (len == 1) {
        ++i;
        return lead >= 'A' && lead <= 'Z' ? char32_t{lead} + ('a' - 'A') : char32_t{lead};
    }
    if (cp.kind != CodePage::Kind::Utf8) {
        // A double-byte character: no case to fold, kept apart from single bytes.
        const char32_t value =
            0x80000000u | char32_t{lead} << 8 | static_cast<unsigned char>(s[i + 1]);
        i += len;
        return value;
    }
    char32_t cp32 = lead & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k)
        cp32 = cp32 << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp32 <= 0x10FFFF ? QChar::toCaseFolded(cp32) : cp32;
}

bool globMatch(std::string_view name, std::string_view pattern, const CodePage &cp) {
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            if (pattern[p] == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            std::size_t n2 = n;
            const char32_t nc = nextFolded(name, n2, cp);
            if (pattern[p] == '?') {
                n = n2;
                ++p;
                continue;
            }
            std::size_t p2 = p;
            if (nextFolded(pattern, p2, cp) == nc) {
                n = n2;
                p = p2;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        // The last "*" takes one more character.
        nextFolded(name, starN, cp);
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
    const CodePage &cp = systemCodePage();
    if (globMatch(name, pattern, cp)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           globMatch(name, pattern.substr(0, pattern.size() - 2), cp);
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

class SystemLister final : public Lister {
  public:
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
        dir_ = opendir(folder_.c_str());
        if (!dir_) {
            error_ = systemErrorFromErrno(errno);
            return false;
        }
        if (findNext(data)) return true;
        if (error_ == kErrorNoMoreFiles) error_ = kErrorFileNotFound;
        findClose();
        return false;
    }

    bool findNext(FindData &data) override {
        if (!dir_) {
            error_ = kErrorInvalidHandle;
            return false;
        }
        errno = 0;
        while (const dirent *e = readdir(dir_)) {
            if (!matchAll_ && !matchesPattern(e->d_name, pattern_)) continue;
            FindData::Kind kind = FindData::Kind::Other;
            if (e->d_type == DT_DIR)
                kind = FindData::Kind::Directory;
            else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
                kind = FindData::Kind::Unknown; // a link is judged by what it points to
            data.setEntry(e->d_name, kind, this);
            return true;
        }
        error_ = errno ? systemErrorFromErrno(errno) : kErrorNoMoreFiles;
        return false;
    }

    void findClose() override {
        if (dir_) closedir(dir_);
        dir_ = nullptr;
    }

    uint32_t lastError() const override { return error_; }

    EntryStatus statusOf(const FindData &entry) const override {
        EntryStatus s;
        const std::string_view name = entry.fileName();
        if (!name.empty() && name.front() == '.') s.attributes |= kAttrHidden;
        if (!dir_) return s;
        // The name is terminated: FindData keeps it so.
        const char *cname = name.data();
        struct statx sx {};
        const int fd = dirfd(dir_);
        // Links are followed (a link to a folder is a folder to search);
        // a dangling one is reported as itself.
        if (statx(fd, cname, AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0 &&
            statx(fd, cname, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW, kStatxMask, &sx) != 0)
            return s;
        fillFromStatx(sx, s);
        return s;
    }

  private:
    DIR *dir_ = nullptr;
    std::string folder_;
    std::string pattern_;
    bool matchAll_ = false;
    uint32_t error_ = 0;
};

} // namespace

std::unique_ptr<Lister> systemLister() {
    return std::make_unique<SystemLister>();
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
