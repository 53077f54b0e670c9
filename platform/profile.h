#pragma once
// Profile files: "[section]" headers and "key=value" lines. Section and key
// names compare without regard to case; lines, sections and keys the program
// does not know are kept as they are.
#include <string>

namespace plat {

// The text of the key, blanks around it removed; empty when the file, the
// section or the key is missing.
std::string readProfileString(const std::string &file, const std::string &section,
                              const std::string &key);

// Sets the key, in place when it exists; creates the file, the section and
// the key when they are missing. The file is replaced as a whole (a new file
// beside it, then a rename), so it is never left half written; temporary
// files that a killed writer left beside it are taken away. False when the
// file could not be written, also when its mode makes it read-only for us
// (whoever we are).
bool writeProfileString(const std::string &file, const std::string &section, const std::string &key,
                        const std::string &value);

// Whether the file exists and its mode bits deny us writing it (as they
// apply to us, also for root): the user has made it read-only.
bool fileIsReadOnly(const std::string &file);

// Whether we may make files in the folder: its mode grants us the write and
// the search right (the owner's, the group's or the others' bits as they
// apply to us; also for root, to whom access() would grant everything), and
// its file system is not mounted read-only.
bool folderTakesNewFiles(const std::string &folder);

} // namespace plat
