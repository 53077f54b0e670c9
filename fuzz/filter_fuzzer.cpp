// The media file filter on any path. The first byte picks the code page and
// the separators, the rest is the path, handed over in place.
//
// What must hold: on paths without multibyte characters the filter says what
// a plain reading of the extension says (the bytes after the last dot, when
// no separator follows it, are one of the accepted extensions in any case of
// ASCII letters); and on any path the case of ASCII letters never matters.
#include "intake/filter.h"
#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The accepted extensions as the README lists them, kept apart from the
// program's own table on purpose.
constexpr std::array<std::string_view, 22> kListed = {
    "mid",  "rmi",  "midi", "asf", "wm",   "wma", "wmv", "wav", "snd", "au",  "aif",
    "aifc", "aiff", "mp3",  "avi", "mpeg", "mpg", "m1v", "mp2", "mpa", "mpe", "mpga"};

void require(bool ok, const char *what, std::string_view path) {
    if (ok) return;
    std::fprintf(stderr, "filter: %s for \"%.*s\"\n", what, static_cast<int>(path.size()),
                 path.data());
    std::abort();
}

bool plainlyMedia(std::string_view path, std::string_view seps) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    const std::size_t sep = path.find_last_of(seps);
    if (sep != std::string_view::npos && sep > dot) return false;
    std::string ext(path.substr(dot + 1));
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    for (std::string_view listed : kListed)
        if (ext == listed) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The open dialog's patterns name the same extensions in the same order.
    std::string want;
    for (std::string_view listed : kListed)
        want += (want.empty() ? "*." : ";*.") + std::string(listed);
    require(mediaFilePatterns() == want, "patterns differ from the list", mediaFilePatterns());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const bool cp932 = data[0] & 1;
    const plat::CodePage cp = cp932 ? plat::CodePage::cp932() : plat::CodePage::utf8();
    const std::string_view seps = data[0] & 2 ? "\\:" : "/";
    const std::string_view path(reinterpret_cast<const char *>(data + 1), size - 1);

    const bool accepted = isMediaExtension(path, seps, cp);

    bool ascii = true;
    for (char c : path)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) require(accepted == plainlyMedia(path, seps), "differs from a plain reading", path);

    std::string flipped(path);
    for (char &c : flipped) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    require(isMediaExtension(flipped, seps, cp) == accepted, "the case of letters matters", path);
    return 0;
}
