#pragma once
// Byte strings in the system code page, and the path scans that must never
// take the second byte of a double-byte character for a separator or a dot.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// How many bytes the character starting at this byte takes: a lead-byte
// table in the large.
struct CodePage {
    enum class Kind { SingleByte, Utf8, Cp932 };
    Kind kind = Kind::Utf8;

    std::size_t charLength(unsigned char lead) const;
    static CodePage utf8() { return {Kind::Utf8}; }
    static CodePage cp932() { return {Kind::Cp932}; }
    static CodePage singleByte() { return {Kind::SingleByte}; }
};

// The code page of the running system (the locale's character set).
const CodePage &systemCodePage();

// The path separators of the running system.
inline constexpr std::string_view kPathSeparators = "/";

// Position of the last byte of `s` that is one of `chars` and is not inside a
// multibyte character; npos when there is none.
std::size_t lastOf(std::string_view s, std::string_view chars, const CodePage &cp);

// The extension: the text from the last "." after the last separator, dot
// included; empty when there is none.
std::string_view extensionOf(std::string_view path, std::string_view separators,
                             const CodePage &cp);
inline std::string_view extensionOf(std::string_view path) {
    return extensionOf(path, kPathSeparators, systemCodePage());
}

// The file-name part: the text after the last separator; the whole path when
// there is none.
std::string_view fileNameOf(std::string_view path, std::string_view separators, const CodePage &cp);
inline std::string_view fileNameOf(std::string_view path) {
    return fileNameOf(path, kPathSeparators, systemCodePage());
}

// Whether the path ends in a separator that is a character of its own.
bool endsWithSeparator(std::string_view path, std::string_view separators, const CodePage &cp);
inline bool endsWithSeparator(std::string_view path) {
    return endsWithSeparator(path, kPathSeparators, systemCodePage());
}

// Upper-cases the ASCII letters a to z only; every other byte stays.
std::string asciiUpper(std::string_view s);

// Appends the UTF-8 bytes of a character value (up to 21 bits; a surrogate
// value is written as its three bytes, as WTF-8 does).
void appendUtf8(std::string &out, char32_t c);

} // namespace plat
