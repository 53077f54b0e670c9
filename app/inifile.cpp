/*
 * Works out where the settings file lives, and reads and writes whole numbers in it. settingsPath
 * uses the tests' override when one is set; otherwise settingsLocation prefers the file beside the
 * executable and falls back to pinply.ini in the user's configuration folder. ReadInteger passes
 * the stored text through parseStoredInteger, which returns the fallback for any text it cannot
 * read. WriteInteger raises ESettingsWriteError when a write fails.
 */
#include "app/inifile.h"

#include "platform/codepage.h"
#include "platform/filesystem.h"
#include "platform/profile.h"

#include <cstdio>
#include <limits>

std::string settingsPathFor(const std::string &executable) {
    const std::string_view ext = plat::extensionOf(executable);
    return executable.substr(0, executable.size() - ext.size()) + ".ini";
}

std::string settingsLocation(const std::string &executable) {
    const std::string beside = settingsPathFor(executable);
    const std::size_t slash = beside.rfind('/');
    // A bare file name with no folder is used as it stands. A slash at index 0 means the folder to
    // test is the root, "/".
    if (slash == std::string::npos) return beside;
    if (plat::folderTakesNewFiles(slash == 0 ? "/" : beside.substr(0, slash))) return beside;
    // An installed program's folder is not the user's to write: every close
    // would fail to save, and the window could never be closed.
    const std::string config = plat::configFolder();
    // With no configuration folder known, the path beside the executable is returned even though
    // its folder takes no new files.
    if (config.empty()) return beside;
    plat::makeFolders(config, 0700);
    return config + "/pinply.ini";
}

namespace {
std::string &settingsPathOverride() {
    static std::string path;
    return path;
}
} // namespace

void setSettingsPathForTests(std::string path) {
    settingsPathOverride() = std::move(path);
}

std::string settingsPath() {
    if (!settingsPathOverride().empty()) return settingsPathOverride();
    return settingsLocation(plat::executablePath());
}

int32_t parseStoredInteger(const std::string &text, int32_t fallback) {
    std::string s = text;
    // "0x1F" becomes "$1F", so both prefixes take the hexadecimal branch; the prefix is recognised
    // only at the very start, before any spaces or sign.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);

    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    }
    // Empty text, or a sign or "$" with nothing after it, gives the fallback.
    if (i == s.size()) return fallback;

    // Decimal must fit a signed 32-bit number; hexadecimal may use all 32 bits.
    const uint64_t limit =
        hex ? 0xFFFFFFFFull
            : static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0);
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return fallback;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Tested after every digit, so the value stays far inside 64 bits. For "-2147483648" the
        // limit is 2147483648, which the value reaches but does not pass.
        if (value > limit) return fallback;
    }
    // Negation wraps within 64 bits, and the low 32 bits give the result: "-2147483648" yields
    // INT32_MIN, and "$FFFFFFFF" yields -1.
    const auto bits = static_cast<uint32_t>(negative ? (0 - value) : value);
    return static_cast<int32_t>(bits);
}

int32_t TSettings::ReadInteger(const std::string &section, const std::string &key,
                               int32_t fallback) {
    return parseStoredInteger(plat::readProfileString(path_, section, key), fallback);
}

void TSettings::WriteInteger(const std::string &section, const std::string &key, int32_t value) {
    if (!plat::writeProfileString(path_, section, key, std::to_string(value)))
        throw ESettingsWriteError(path_ + " に書き込めません");
}
