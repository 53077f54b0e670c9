// Matching names against listing patterns, character by character, and the
// order of names.
#include "platform/name_pattern.h"

#include "platform/codepage.h"

#include <QChar>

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

// Compares the runs of digits at a[i] and b[j] as numbers; moves both past them.
int compareNumbers(std::string_view a, std::size_t &i, std::string_view b, std::size_t &j) {
    while (i < a.size() && a[i] == '0')
        ++i;
    while (j < b.size() && b[j] == '0')
        ++j;
    const std::size_t ai = i, bj = j;
    while (i < a.size() && isDigit(a[i]))
        ++i;
    while (j < b.size() && isDigit(b[j]))
        ++j;
    // No overflow, whatever the length: a longer number is larger.
    if (i - ai != j - bj) return i - ai < j - bj ? -1 : 1;
    const int c = a.substr(ai, i - ai).compare(b.substr(bj, j - bj));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

bool nameOrderLess(std::string_view a, std::string_view b) {
    const CodePage &cp = systemCodePage();
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            if (const int c = compareNumbers(a, i, b, j)) return c < 0;
            continue;
        }
        const char32_t ca = nextFolded(a, i, cp), cb = nextFolded(b, j, cp);
        if (ca != cb) return ca < cb;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

} // namespace plat
