#include "platform/profile.h"
#include "platform/codepage.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

std::string trim(const std::string &s) {
    const char *blanks = " \t\r\n";
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

bool sameName(const std::string &a, const std::string &b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "[name]" → name; false for any other line.
bool sectionName(const std::string &line, std::string &name) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const auto close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// "key=value" → key; false for a line without "=".
bool keyName(const std::string &line, std::string &key, std::string *value = nullptr) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = trim(line.substr(0, eq));
    if (value) *value = trim(line.substr(eq + 1));
    return true;
}

// How a profile file is stored. Many editors begin a UTF-8 file with a
// byte-order mark; the Windows profile functions read and write a file that
// begins with the UTF-16LE mark as UTF-16LE ("Unicode" ini files), with
// CR LF line ends. Either mark stays on the file.
enum class Encoding { Bytes, Utf8Mark, Utf16Le };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// UTF-16LE to UTF-8. A lone surrogate is kept as the three bytes its value
// would take (as WTF-8 does), so that a file goes back unchanged.
std::string fromUtf16Le(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

// Back from what fromUtf16Le made (and from the ASCII the program adds).
// A byte that starts no sequence is taken as the character of its value.
std::string toUtf16Le(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    const auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        bool whole = i + len <= text.size();
        for (std::size_t k = 1; whole && k < len; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (len == 1 || !whole) {
            put(b);
            ++i;
            continue;
        }
        char32_t c = b & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += len;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

struct ProfileText {
    Encoding encoding = Encoding::Bytes;
    std::vector<std::string> lines; // without their line ends
};

bool readLines(const std::string &file, ProfileText &text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    if (data.starts_with(kUtf16LeMark)) {
        text.encoding = Encoding::Utf16Le;
        data = fromUtf16Le(std::string_view(data).substr(kUtf16LeMark.size()));
    } else if (data.starts_with(kUtf8Mark)) {
        text.encoding = Encoding::Utf8Mark;
        data.erase(0, kUtf8Mark.size());
    }
    std::istringstream lines(data);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text.lines.push_back(line);
    }
    return true;
}

// The file's bytes for these lines, in the encoding it was read in.
std::string storedText(const ProfileText &text) {
    const bool windows = text.encoding == Encoding::Utf16Le;
    std::string data;
    for (const auto &line : text.lines)
        data += line + (windows ? "\r\n" : "\n");
    switch (text.encoding) {
    case Encoding::Utf16Le:
        return std::string(kUtf16LeMark) + toUtf16Le(data);
    case Encoding::Utf8Mark:
        return std::string(kUtf8Mark) + data;
    case Encoding::Bytes:
        break;
    }
    return data;
}

bool writeAll(int fd, const std::string &data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the mode grants us these rights (a mask of the owner's bits: write,
// search). The owner's, the group's or the others' bits decide, as they apply
// to us, also for root.
bool modeGrants(const struct stat &st, mode_t ownerBits) {
    const uid_t uid = geteuid();
    if (uid == st.st_uid) return (st.st_mode & ownerBits) == ownerBits;
    bool inGroup = getegid() == st.st_gid;
    if (!inGroup) {
        const int n = getgroups(0, nullptr);
        std::vector<gid_t> groups(n > 0 ? std::size_t(n) : 0);
        if (n > 0 && getgroups(n, groups.data()) == n)
            for (gid_t g : groups)
                inGroup |= g == st.st_gid;
    }
    if (inGroup) return (st.st_mode & (ownerBits >> 3)) == (ownerBits >> 3);
    return (st.st_mode & (ownerBits >> 6)) == (ownerBits >> 6);
}

// Whether the file's mode lets us write it: a file the user made read-only
// is never replaced behind its back, although replacing it by a rename would
// need only the folder's rights.
bool modeAllowsWriting(const struct stat &st) {
    return modeGrants(st, S_IWUSR);
}

// A writer that was killed between making its temporary file and renaming it
// leaves "<file>.XXXXXX" behind; the next write takes such files away.
void removeStrayTemporaries(const std::string &file) {
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? file : file.substr(slash + 1)) + ".";
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool tempName = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i)
            tempName &= std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        struct stat st;
        const std::string path = (slash == std::string::npos ? "" : folder) + name;
        if (tempName && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            ::unlink(path.c_str());
    }
    closedir(dir);
}

// Writes the new content beside the file and renames it over the file.
bool replaceFile(const std::string &file, const std::string &data) {
    struct stat st;
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !modeAllowsWriting(st)) return false;
    removeStrayTemporaries(file);
    std::string tmp = file + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    fchmod(fd, exists ? (st.st_mode & 07777) : 0644);
    const bool ok = writeAll(fd, data) && fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool fileIsReadOnly(const std::string &file) {
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && !modeAllowsWriting(st);
}

bool folderTakesNewFiles(const std::string &folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!modeGrants(st, S_IWUSR | S_IXUSR)) return false;
    struct statvfs fs;
    return ::statvfs(folder.c_str(), &fs) == 0 && !(fs.f_flag & ST_RDONLY);
}

std::string readProfileString(const std::string &file, const std::string &section,
                              const std::string &key) {
    ProfileText text;
    if (!readLines(file, text)) return {};
    bool inSection = false;
    for (const auto &line : text.lines) {
        std::string name, value;
        if (sectionName(line, name)) {
            inSection = sameName(name, section);
        } else if (inSection && keyName(line, name, &value) && sameName(name, key)) {
            return value;
        }
    }
    return {};
}

bool writeProfileString(const std::string &file, const std::string &section, const std::string &key,
                        const std::string &value) {
    ProfileText text;
    if (!readLines(file, text) && ::access(file.c_str(), F_OK) == 0) return false;
    std::vector<std::string> &lines = text.lines;

    const std::string entry = key + "=" + value;
    bool inSection = false, done = false;
    std::size_t sectionEnd = std::string::npos; // where a new key of the section goes
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name;
        if (sectionName(lines[i], name)) {
            if (inSection) break;
            inSection = sameName(name, section);
            if (inSection) sectionEnd = i + 1;
        } else if (inSection) {
            if (keyName(lines[i], name) && sameName(name, key)) {
                lines[i] = entry;
                done = true;
            } else if (!trim(lines[i]).empty()) {
                sectionEnd = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionEnd == std::string::npos) {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
        }
    }
    return replaceFile(file, storedText(text));
}

} // namespace plat
