#pragma once
// File-system questions the program asks.
#include <string>
#include <vector>

namespace plat {

// The path made absolute against the current directory, with "." and ".."
// components removed (by name, as written; links are not followed).
std::string absolutePath(const std::string &path);

// Whether the path names an existing folder. A path that ends in "/" names
// the folder without it; the root "/" alone is not taken as a folder.
bool isExistingFolder(const std::string &path);

// The full path of the running executable.
std::string executablePath();

} // namespace plat

namespace plat {

struct DirEntry {
    std::string name;
    bool isFolder = false;
};

// The entries of a folder in the order the file system lists them, without
// "." and "..". Empty when the folder cannot be read.
std::vector<DirEntry> listFolder(const std::string &path);

} // namespace plat
