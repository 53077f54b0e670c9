#pragma once
// The settings file beside the executable (or, for an installed program, in
// the user's configuration folder): the window position and the repeat mode.
#include <cstdint>
#include <stdexcept>
#include <string>

// The settings file's path for an executable: the extension of its file name
// replaced by ".ini", or ".ini" appended when it has none.
std::string settingsPathFor(const std::string &executable);
// Where the settings of this executable live: beside it whenever we may make
// files in its folder (the build tree, a copy in the user's own folder);
// otherwise (an installed program) pinply.ini in the user's configuration
// folder, which is made when it is missing.
std::string settingsLocation(const std::string &executable);
// The settings file of the running program.
std::string settingsPath();
// Tests give every test a settings file of its own (empty: beside the
// executable again).
void setSettingsPathForTests(std::string path);

// The whole number a stored text stands for; `fallback` when it stands for none.
int32_t parseStoredInteger(const std::string &text, int32_t fallback);

class ESettingsWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TSettings {
  public:
    explicit TSettings(std::string path) : path_(std::move(path)) {}
    const std::string &FileName() const { return path_; }
    int32_t ReadInteger(const std::string &section, const std::string &key, int32_t fallback);
    // Raises ESettingsWriteError "<path> に書き込めません" when the write fails.
    void WriteInteger(const std::string &section, const std::string &key, int32_t value);

  private:
    std::string path_;
};
