// The intake handlers: which paths are media files or folders, the command
// line, and the folder search.
#include "app/mein.h"
#include "intake/filter.h"
#include "platform/filesystem.h"

#include <deque>
#include <set>
#include <sys/stat.h>

bool TForm1::chkKakucyoOk(const std::string &path) const {
    return isMediaExtension(path, plat::kPathSeparators, plat::systemCodePage());
}

bool TForm1::myIsFolder(const std::string &path) const {
    return plat::isExistingFolder(path);
}

void TForm1::takeCommandLine() {
    if (args_.empty()) return;
    playlist.reset();
    for (const std::string &arg : args_) {
        if (myIsFolder(arg))
            fordaKensaku(arg);
        else if (chkKakucyoOk(arg))
            playlist.append(arg);
    }
    if (playlist.start()) mediaEturan();
}

void TForm1::fordaKensaku(const std::string &path) {
    // Breadth first: the folder's entries in the order the file system lists
    // them, then those of each subfolder in the order they were listed, then
    // the next level. Subfolders are entries too: one whose name has a media
    // extension is appended like a file. A folder reached twice (through a
    // link) is listed once.
    std::string base = path;
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    std::deque<std::string> pending{base};
    std::set<std::pair<dev_t, ino_t>> seen;
    while (!pending.empty()) {
        const std::string dir = pending.front();
        pending.pop_front();
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) continue;
        for (const plat::DirEntry &e : plat::listFolder(dir)) {
            const std::string full = (dir == "/" ? "" : dir) + "/" + e.name;
            if (chkKakucyoOk(full)) playlist.append(full);
            if (e.isFolder) pending.push_back(full);
        }
    }
}
