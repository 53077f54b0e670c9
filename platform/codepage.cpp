#include "platform/codepage.h"

#include <clocale>
#include <cstdint>
#include <cstring>
#include <langinfo.h>
#include <strings.h>

namespace plat {

std::size_t CodePage::charLength(unsigned char lead) const {
    switch (kind) {
    case Kind::SingleByte:
        return 1;
    case Kind::Cp932:
        return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
    case Kind::Utf8:
        if (lead >= 0xF0 && lead <= 0xF7) return 4;
        if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
        if (lead >= 0xC0) return 2;
        return 1;
    }
    return 1;
}

const CodePage &systemCodePage() {
    static const CodePage cp = [] {
        // The program calls setlocale(LC_ALL, "") at start (Qt does too); read
        // the character set the environment chose.
        const char *set = nl_langinfo(CODESET);
        if (set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0))
            return CodePage::utf8();
        if (set && (strcasecmp(set, "SHIFT_JIS") == 0 || strcasecmp(set, "SJIS") == 0 ||
                    strcasecmp(set, "CP932") == 0))
            return CodePage::cp932();
        if (set && strcasecmp(set, "ANSI_X3.4-1968") == 0)
            return CodePage::utf8(); // the C locale: file names are UTF-8 in practice
        return CodePage::singleByte();
    }();
    return cp;
}

namespace {

// Whether every byte is below 0x80, eight at a time.
bool allAscii(std::string_view s) {
    std::size_t i = 0;
    uint64_t any = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        any |= word;
    }
    for (; i < s.size(); ++i)
        any |= static_cast<unsigned char>(s[i]);
    return (any & 0x8080808080808080ull) == 0;
}

} // namespace

std::size_t lastOf(std::string_view s, std::string_view chars, const CodePage &cp) {
    // Asked for every entry of a folder search. A string of ASCII bytes alone
    // (the common case) has no multibyte character to step over: search it
    // from the end.
    if (allAscii(s)) return s.find_last_of(chars);
    // Otherwise walk forward so that character boundaries are known, and
    // remember the last single-byte character that matches.
    std::size_t found = std::string_view::npos;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        std::size_t len = cp.charLength(lead);
        // In UTF-8 only continuation bytes (10xxxxxx) can follow a lead byte
        // inside a character; an ASCII byte never belongs to one. A name that
        // is not UTF-8 (Latin-1 "Caf\xE9.mp3") keeps its dots and separators.
        if (cp.kind == CodePage::Kind::Utf8)
            for (std::size_t k = 1; k < len; ++k)
                if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                    len = k;
                    break;
                }
        if (len == 1 && chars.find(s[i]) != std::string_view::npos) found = i;
        i += len;
    }
    return found;
}

std::string_view extensionOf(std::string_view path, std::string_view separators,
                             const CodePage &cp) {
    std::string wanted(separators);
    wanted += '.';
    const std::size_t at = lastOf(path, wanted, cp);
    if (at == std::string_view::npos || path[at] != '.') return {};
    return path.substr(at);
}

std::string_view fileNameOf(std::string_view path, std::string_view separators,
                            const CodePage &cp) {
    const std::size_t at = lastOf(path, separators, cp);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

bool endsWithSeparator(std::string_view path, std::string_view separators, const CodePage &cp) {
    const std::size_t at = lastOf(path, separators, cp);
    return at != std::string_view::npos && at + 1 == path.size();
}

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18 & 0x07));
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace plat
