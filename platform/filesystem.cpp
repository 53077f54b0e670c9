#include "platform/filesystem.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

std::string absolutePath(const std::string &path) {
    std::string full;
    if (path.empty() || path.front() != '/') {
        std::string cwd(PATH_MAX, '\0');
        if (getcwd(cwd.data(), cwd.size()) == nullptr) return {};
        full = cwd.c_str();
        full += '/';
    }
    full += path;

    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= full.size()) {
        const std::size_t slash = full.find('/', i);
        const std::size_t end = slash == std::string::npos ? full.size() : slash;
        const std::string part = full.substr(i, end - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string out;
    for (const auto &p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool isExistingFolder(const std::string &path) {
    if (path.empty()) return false;
    const std::string full = absolutePath(path);
    if (full.empty() || full == "/") return false;
    struct stat st;
    return ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string executablePath() {
    std::string buf(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

} // namespace plat
