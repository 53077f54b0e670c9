// The path scans in UTF-8 and in CP932, each with "/" and with "\" and ":"
// as separators, on any bytes at all. The input is handed over in place, so
// that a read past its end is caught.
//
// What must hold: the file-name part and the extension are suffixes of the
// path; the file-name part follows the last separator that is a character of
// its own; the extension starts at the file-name part's last dot that is a
// character of its own; neither holds such a separator (nor the extension
// such a dot after its first byte). In CP932 a trail byte may have the value
// of "\"; in UTF-8 no byte of a multibyte character is ever an ASCII
// character, so there the scans must agree with plain byte searches.
#include "platform/codepage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plat::CodePage;

void require(bool ok, const char *what, const CodePage &cp, std::string_view seps) {
    if (ok) return;
    std::fprintf(stderr, "paths: %s (%s, separators \"%.*s\")\n", what,
                 cp.kind == CodePage::Kind::Cp932 ? "CP932" : "UTF-8",
                 static_cast<int>(seps.size()), seps.data());
    std::abort();
}

// Where each character starts, worked out here from the code pages' own
// rules: in CP932 a lead byte (0x81-0x9F, 0xE0-0xFC) takes the next byte
// whatever it is; in UTF-8 a lead byte takes the continuation bytes
// (0x80-0xBF) that follow it, up to the length it announces.
std::vector<bool> characterStarts(std::string_view s, const CodePage &cp) {
    std::vector<bool> starts(s.size(), false);
    std::size_t i = 0;
    while (i < s.size()) {
        starts[i] = true;
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        if (cp.kind == CodePage::Kind::Cp932) {
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) len = 2;
        } else {
            const std::size_t wanted = b >= 0xF0 && b <= 0xF7   ? 4
                                       : b >= 0xE0 && b <= 0xEF ? 3
                                       : b >= 0xC0 && b <= 0xDF ? 2
                                                                : 1;
            while (len < wanted && i + len < s.size() &&
                   (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80)
                ++len;
        }
        i += len;
    }
    return starts;
}

bool isOneOf(char c, std::string_view chars) {
    return chars.find(c) != std::string_view::npos;
}

bool isSuffix(std::string_view part, std::string_view whole) {
    return part.data() + part.size() == whole.data() + whole.size() && part.data() >= whole.data();
}

void check(std::string_view path, std::string_view seps, const CodePage &cp) {
    const std::string_view name = plat::fileNameOf(path, seps, cp);
    const std::string_view ext = plat::extensionOf(path, seps, cp);
    const bool endsInSeparator = plat::endsWithSeparator(path, seps, cp);
    const auto starts = characterStarts(path, cp);

    require(isSuffix(name, path), "file name is no suffix", cp, seps);
    require(ext.empty() || (isSuffix(ext, name) && ext.front() == '.'),
            "extension is no dotted suffix of the file name", cp, seps);

    const std::size_t nameAt = path.size() - name.size();
    const std::size_t extAt = path.size() - ext.size();
    require(nameAt == path.size() || starts[nameAt], "file name starts inside a character", cp,
            seps);
    require(nameAt == 0 || (starts[nameAt - 1] && isOneOf(path[nameAt - 1], seps)),
            "file name does not follow a separator", cp, seps);
    bool dotInName = false;
    for (std::size_t i = nameAt; i < path.size(); ++i) {
        if (!starts[i]) continue;
        require(!isOneOf(path[i], seps), "separator in the file name", cp, seps);
        if (path[i] == '.') dotInName = true;
        if (!ext.empty() && i > extAt)
            require(path[i] != '.', "dot in the extension after its first", cp, seps);
    }
    require(ext.empty() != dotInName, "extension and the file name's dots disagree", cp, seps);
    require(ext.empty() || starts[extAt], "extension starts inside a character", cp, seps);
    require(endsInSeparator == (!path.empty() && name.empty()),
            "trailing separator and empty file name disagree", cp, seps);

    // Without bytes above 0x7F, and in UTF-8 always, every separator and dot
    // byte is a character of its own.
    bool ascii = true;
    for (char c : path)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii || cp.kind == CodePage::Kind::Utf8) {
        const std::size_t sep = path.find_last_of(seps);
        const std::size_t plainNameAt = sep == std::string_view::npos ? 0 : sep + 1;
        require(nameAt == plainNameAt, "file name differs from a byte search", cp, seps);
        const std::size_t dot = path.find_last_of('.');
        const bool plainExt = dot != std::string_view::npos && dot >= plainNameAt;
        require(plainExt ? extAt == dot : ext.empty(), "extension differs from a byte search", cp,
                seps);
    }

    // What comes before a separator never changes the scans of what follows
    // it: in UTF-8 at all, in CP932 once a further separator or dot follows
    // (a lead byte just before the separator takes the separator).
    for (const std::string_view tail : {"/x.mp3", "\\x.mid", ":Y.WAV", "/.d/x", "\\a"}) {
        if (!isOneOf(tail.front(), seps)) continue;
        const std::string joined = std::string(path) + std::string(tail);
        const std::string_view rest = tail.substr(1);
        const bool decided = cp.kind == CodePage::Kind::Utf8 ||
                             rest.find_first_of(std::string(seps) + ".") != std::string_view::npos;
        if (!decided) continue;
        require(plat::extensionOf(joined, seps, cp) == plat::extensionOf(tail, seps, cp),
                "text before a separator changes the extension", cp, seps);
        if (cp.kind == CodePage::Kind::Utf8 || rest.find_first_of(seps) != std::string_view::npos)
            require(plat::fileNameOf(joined, seps, cp) == plat::fileNameOf(tail, seps, cp),
                    "text before a separator changes the file name", cp, seps);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view path(reinterpret_cast<const char *>(data), size);
    for (const CodePage &cp : {CodePage::utf8(), CodePage::cp932()})
        for (const std::string_view seps : {std::string_view("/"), std::string_view("\\:")})
            check(path, seps, cp);

    const std::string upper = plat::asciiUpper(path);
    require(upper.size() == path.size(), "upper-casing changes the length", CodePage::utf8(), "");
    for (std::size_t i = 0; i < size; ++i) {
        const char c = path[i];
        const char want = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        require(upper[i] == want, "upper-casing changes more than a to z", CodePage::utf8(), "");
    }
    return 0;
}
