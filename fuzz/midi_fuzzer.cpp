// A MIDI file of any bytes at all, cut back to whole events and then put
// into metric time, as the player does before the MIDI parser sees it.
//
// What must hold: a file that comes out is whole, so cutting it back again
// changes nothing; every track chunk's length is true and the chunks fill
// the file exactly; and the metric rewrite of a whole file never reads
// past it.
#include "playback/media_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "midi: %s\n", what);
    std::abort();
}

uint32_t be32(const std::string &s, size_t at) {
    auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in(reinterpret_cast<const char *>(data), size);
    bool changed = false;
    const std::string out = media::files::wholeMidi(in, changed);
    if (out.empty()) return 0;
    require(changed || out == in, "a file said whole came out otherwise");

    bool again = true;
    require(media::files::wholeMidi(out, again) == out && !again, "cutting back is not idempotent");

    require(out.size() >= 14 && out.compare(0, 4, "MThd") == 0, "no header");
    size_t at = 8 + be32(out, 4);
    while (at < out.size()) {
        require(out.size() - at >= 8, "a chunk header is cut");
        const uint32_t len = be32(out, at + 4);
        require(out.size() - at - 8 >= len, "a chunk runs past the end");
        at += 8 + size_t(len);
    }

    (void)media::files::smpteToMetric(out);
    return 0;
}
