// The settings file as any text at all: whatever the file holds, reading never
// fails, and a write changes the one key it writes and nothing else. The
// input is the file's content; what is written comes from the content too
// (the program's own keys, and names and values found in its lines), so that
// the seeds are plain settings files.
#include "app/inifile.h"
#include "platform/codepage.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path workDir;
std::string iniPath;

[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "profile: %s\n", what.c_str());
    std::abort();
}

void removeWorkDir() {
    std::error_code ec;
    fs::remove_all(workDir, ec);
}

// A file that begins with the UTF-16LE mark is kept in UTF-16LE: its lines
// are compared as the text they hold.
bool isUtf16(const std::string &bytes) {
    return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

// The characters as UTF-8, a lone surrogate as the three bytes of its value.
std::string asText(const std::string &bytes) {
    if (!isUtf16(bytes)) return bytes;
    std::string out;
    const auto unit = [&](std::size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    };
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        plat::appendUtf8(out, c);
    }
    return out;
}

std::string fileText() {
    std::ifstream in(iniPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return asText(ss.str());
}

// The lines of a text: split at "\n", no empty line after a final "\n". The
// writer ends every line with "\n" alone, so carriage returns at a line's end
// are taken as part of its line end (they are blanks to the reader as well).
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string trimmed(const std::string &s) {
    const char *blanks = " \t\r\n";
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

std::string swapCase(std::string s) {
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Name {
    std::string section, key;
};

// Section and key names a write may use: a section name is what stands
// between "[" and the first "]", a key what stands before the first "=",
// both without blanks round them; keys that would make "key=value" look like
// a section line, and names with a NUL (never the program's), are left out.
bool usable(const std::string &s) {
    return s.find('\0') == std::string::npos && s == trimmed(s);
}

std::vector<Name> namesIn(const std::vector<std::string> &lines) {
    std::vector<Name> names = {{"mainform", "top"}, {"mainform", "left"}, {"option", "kurikaesi"}};
    std::string section;
    for (const auto &line : lines) {
        const std::string t = trimmed(line);
        const auto close = t.find(']');
        if (t.size() >= 2 && t.front() == '[' && close != std::string::npos) {
            section = trimmed(t.substr(1, close - 1));
            names.push_back({section, "neu"}); // a key the section does not have yet
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            const std::string key = trimmed(line.substr(0, eq));
            if (!key.empty() && key.front() == '[') continue;
            names.push_back({section, key});
        }
        if (names.size() >= 6) break;
    }
    names.push_back({"Neue Sektion", "neu"});
    std::erase_if(names, [](const Name &n) { return !usable(n.section) || !usable(n.key); });
    return names;
}

// One write of `value` under `name` into the file holding `before`, in which
// the keys `others` read `otherValues`.
void checkWrite(const std::string &before, const Name &name, std::string value,
                const std::vector<Name> &others, const std::vector<std::string> &otherValues,
                bool asInteger, int32_t integer) {
    if (asInteger) value = std::to_string(integer);

    const std::string where = " [" + name.section + "] " + name.key + "=" + value;
    if (asInteger) {
        TSettings settings(iniPath);
        try {
            settings.WriteInteger(name.section, name.key, integer);
        } catch (const ESettingsWriteError &) {
            fail("write failed:" + where);
        }
        if (settings.ReadInteger(name.section, name.key, integer == 0 ? 1 : 0) != integer)
            fail("integer does not read back:" + where);
    } else {
        if (!plat::writeProfileString(iniPath, name.section, name.key, value))
            fail("write failed:" + where);
    }

    // The key reads back as written, also under other cases of its names.
    if (plat::readProfileString(iniPath, name.section, name.key) != value)
        fail("value does not read back:" + where);
    if (plat::readProfileString(iniPath, swapCase(name.section), swapCase(name.key)) != value)
        fail("names compare with case:" + where);

    // Every other line is kept: the key's line replaced or added, or the
    // section and the key added at the end.
    const auto b = linesOf(asText(before));
    const auto a = linesOf(fileText());
    const std::string entry = name.key + "=" + value;
    bool kept = false;
    if (a.size() == b.size()) {
        std::size_t differ = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) differ += a[i] == entry ? 1 : 2;
        kept = differ <= 1;
    } else if (a.size() == b.size() + 1) {
        for (std::size_t i = 0; i < a.size() && !kept; ++i) {
            if (a[i] != entry) continue;
            std::vector<std::string> rest = a;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
            kept = rest == b;
        }
    } else if (a.size() == b.size() + 2) {
        kept = std::equal(b.begin(), b.end(), a.begin()) &&
               a[a.size() - 2] == "[" + name.section + "]" && a.back() == entry;
    }
    if (!kept) fail("other lines changed:" + where);

    // Other keys keep their values.
    for (std::size_t i = 0; i < others.size(); ++i) {
        const Name &o = others[i];
        if (lower(o.section) == lower(name.section) && lower(o.key) == lower(name.key)) continue;
        if (plat::readProfileString(iniPath, o.section, o.key) != otherValues[i])
            fail("[" + o.section + "] " + o.key + " changed by" + where);
    }

    // The file is replaced whole; nothing is left beside it.
    if (std::distance(fs::directory_iterator(workDir), fs::directory_iterator()) != 1)
        fail("a file left beside the settings:" + where);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Many small writes, each synced: keep them in memory when we can.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    workDir = base / ("pinply-profile-fuzz-" + std::to_string(getpid()));
    fs::create_directories(workDir);
    iniPath = (workDir / "pinply.ini").string();
    std::atexit(removeWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string content(reinterpret_cast<const char *>(data), size);
    std::ofstream(iniPath, std::ios::binary | std::ios::trunc) << content;

    const auto lines = linesOf(asText(content));
    const auto names = namesIn(lines);

    // Reading any key of any file gives a value without blanks round it.
    std::vector<std::string> values;
    for (const auto &n : names) {
        values.push_back(plat::readProfileString(iniPath, n.section, n.key));
        const std::string &v = values.back();
        if (v != trimmed(v) || v.find('\n') != std::string::npos) fail("value with blanks");
        (void)parseStoredInteger(v, 0);
    }

    // One write: one of the program's own numbers, or a key found in the file
    // with the text of the file's last line as its value.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    const std::size_t which = hash % names.size();
    // Texts in a UTF-16 file are characters, not bytes: only numbers go back
    // as the bytes they were written with.
    if (which < 3 || (hash & 0x10000) || isUtf16(content)) {
        checkWrite(content, names[which], {}, names, values, true, static_cast<int32_t>(hash));
    } else {
        const std::string value = lines.empty() ? std::string() : trimmed(lines.back());
        checkWrite(content, names[which], value, names, values, false, 0);
    }
    return 0;
}
