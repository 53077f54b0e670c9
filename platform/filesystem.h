#pragma once
// File-system questions the program asks.
#include <string>
#include <vector>

namespace plat {

// The path made absolute against the current directory, with "." and ".."
// components removed (by name, as written; links are not followed).
std::string absolutePath(const std::string &path);

// Whether the path names an existing folder. A path that ends in "/" names
// the folder without it; the root "/" is a folder too, searched like any.
bool isExistingFolder(const std::string &path);

// The full path of the running executable.
std::string executablePath();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config. Empty when there is no home to put it in.
std::string configFolder();

// Makes the folder and any missing folders above it (new ones with `mode`).
// True when the folder exists afterwards.
bool makeFolders(const std::string &path, unsigned mode);

} // namespace plat
