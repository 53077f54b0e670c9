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
