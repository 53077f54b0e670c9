/*
 * Turns paths into absolute ones, checks and creates folders, and finds the executable and the
 * configuration folder with POSIX calls. absolutePath folds "." and ".." by text alone, and
 * isExistingFolder stats its result. An empty string is returned for any path the system will not
 * give.
 */
#include "platform/filesystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

// A relative path is joined to the working directory, then split at each "/". A ".." drops the
// last kept component, so "/a/./b/../c" gives "/a/c".
std::string absolutePath(const std::string &path) {
    std::string full;
    if (path.empty() || path.front() != '/') {
        std::string cwd(PATH_MAX, '\0');
        // An empty result means failure, which isExistingFolder checks for.
        if (getcwd(cwd.data(), cwd.size()) == nullptr) return {};
        full = cwd.c_str();
        full += '/';
    }
    full += path;

    std::vector<std::string> parts;
    std::size_t i = 0;
    // The bound is inclusive so the text after the last slash is taken as well; empty parts from
    // "//" are skipped.
    while (i <= full.size()) {
        const std::size_t slash = full.find('/', i);
        const std::size_t end = slash == std::string::npos ? full.size() : slash;
        const std::string part = full.substr(i, end - i);
        if (part == "..") {
            // A ".." at the root has nothing to drop, so "/.." stays "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string out;
    for (const auto &p : parts)
        out += "/" + p;
    // A path with no components left, such as "/" or "/a/..", is the root.
    return out.empty() ? "/" : out;
}

bool isExistingFolder(const std::string &path) {
    if (path.empty()) return false;
    const std::string full = absolutePath(path);
    if (full.empty()) return false;
    struct stat st;
    return ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string executablePath() {
    std::string buf(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the string is cut to the n bytes it wrote.
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

std::string configFolder() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg; // a relative one is to be ignored
    std::string home;
    if (const char *h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    // A trailing slash is dropped, so "/home/u/" gives "/home/u/.config", not a doubled slash.
    if (home.back() == '/') home.pop_back();
    return home + "/.config";
}

bool makeFolders(const std::string &path, unsigned mode) {
    if (path.empty()) return false;
    // mkdir runs on each prefix that ends before a "/" and on the whole path, so "a/b" makes "a"
    // and then "a/b". Starting at 1 skips the empty prefix of an absolute path.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        // EEXIST is accepted for any prefix, even one that is a file, so the final stat decides.
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace plat
