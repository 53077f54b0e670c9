// Matching names against listing patterns, character by character, and the
// order of names.
#include "platform/name_pattern.h"

#include "platform/codepage.h"

#include <QChar>

#include <algorithm>
#include <string>

namespace plat {

namespace {

// The next character of `s` from byte `i` on, as a value that compares
// equal for the upper and lower case of a letter; `i` moves past it.
char32_t nextFolded(std::string_view s, std::size_t &i, const CodePage &cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = cp.charLength(lead);
    if (i + len > s.size()) len = 1;
    if (len == 1) {
        ++i;
        return lead >= 'A' && lead <= 'Z' ? char32_t{lead} + ('a' - 'A') : char32_t{lead};
    }
    if (cp.kind != CodePage::Kind::Utf8) {
        // A double-byte character: no case to fold, kept apart from single bytes.
        const char32_t value =
            0x80000000u | char32_t{lead} << 8 | static_cast<unsigned char>(s[i + 1]);
        i += len;
        return value;
    }
    char32_t cp32 = lead & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k)
        cp32 = cp32 << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp32 <= 0x10FFFF ? QChar::toCaseFolded(cp32) : cp32;
}

bool globMatch(std::string_view name, std::string_view pattern, const CodePage &cp) {
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            if (pattern[p] == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            std::size_t n2 = n;
            const char32_t nc = nextFolded(name, n2, cp);
            if (pattern[p] == '?') {
                n = n2;
                ++p;
                continue;
            }
            std::size_t p2 = p;
            if (nextFolded(pattern, p2, cp) == nc) {
                n = n2;
                p = p2;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        // The last "*" takes one more character.
        nextFolded(name, starN, cp);
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
    const CodePage &cp = systemCodePage();
    if (globMatch(name, pattern, cp)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           globMatch(name, pattern.substr(0, pattern.size() - 2), cp);
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends a character value so that byte order is value order: as UTF-8
// does for code points (extended to 21 bits), and after all of them the
// double-byte characters of other code pages (see nextFolded).
void appendOrdered(std::string &out, char32_t c) {
    if (c & 0x80000000u) {
        out += '\xF8';
        out += static_cast<char>(c >> 8 & 0xFF);
        out += static_cast<char>(c & 0xFF);
    } else {
        appendUtf8(out, c);
    }
}

} // namespace

void appendNameOrderKey(std::string &out, std::string_view name) {
    const CodePage &cp = systemCodePage();
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) < 0x80 && !isDigit(c)) {
            // Most names are ASCII: no code page to ask.
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
            ++i;
            continue;
        }
        if (!isDigit(c)) {
            appendOrdered(out, nextFolded(name, i, cp));
            continue;
        }
        // A number: "0" (where no other character's bytes begin), its count
        // of digits without leading zeros, then those digits. A longer
        // number is larger, whatever its length.
        while (i < name.size() && name[i] == '0')
            ++i;
        const std::size_t first = i;
        while (i < name.size() && isDigit(name[i]))
            ++i;
        out += '0';
        out += static_cast<char>(std::min<std::size_t>(i - first, 255));
        out.append(name.substr(first, i - first));
    }
}

bool nameOrderLess(std::string_view a, std::string_view b) {
    std::string ka, kb;
    appendNameOrderKey(ka, a);
    appendNameOrderKey(kb, b);
    return ka != kb ? ka < kb : a < b;
}

} // namespace plat
