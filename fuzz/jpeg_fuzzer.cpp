// The JPEG decoder on any bytes, in both output forms. The input is handed
// over in place, so that a read past its end is caught; the run's limits
// (-malloc_limit_mb, -rss_limit_mb) catch an allocation without bound, and
// the leak check a decoder left behind.
//
// What must hold: the decoder either throws EJpegError or returns a picture
// of at most 2^26 pixels in the form asked for; a colour-mapped picture uses
// only the colours of its table, which has 1 to 256 entries; and both forms
// of the same data succeed or fail together, with the same size.
//
// The JPEG library is the system's and carries no coverage of its own; the
// message number each decode ends with is counted as coverage instead, so
// that an input reaching a new failure of the library is kept and worked on.
#include "app/artwork.h"

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// libFuzzer's extra counters: one per message number and output form.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t outcomes[2][256];

void require(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "jpeg: %s\n", what);
    std::abort();
}

std::optional<QImage> decode(const uint8_t *data, size_t size, bool quantize8) {
    try {
        QImage image = decodeJpeg(data, size, quantize8);
        outcomes[quantize8][0] = 1;
        return image;
    } catch (const EJpegError &e) {
        require(e.messageCode() > 0, "an error without a message number");
        outcomes[quantize8][e.messageCode() & 0xFF] = 1;
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::optional<QImage> rgb = decode(data, size, false);
    const std::optional<QImage> mapped = decode(data, size, true);
    require(rgb.has_value() == mapped.has_value(), "one form decodes, the other does not");
    if (!rgb) return 0;

    require(!rgb->isNull() && !mapped->isNull(), "a null picture");
    require(rgb->format() == QImage::Format_RGB888, "not 24-bit RGB");
    require(mapped->format() == QImage::Format_Indexed8, "not colour-mapped");
    require(rgb->size() == mapped->size(), "the two forms differ in size");
    require(qint64(rgb->width()) * rgb->height() <= (qint64(1) << 26), "more than 2^26 pixels");

    const int colours = mapped->colorCount();
    require(colours >= 1 && colours <= 256, "a colour table of no or too many colours");
    for (int y = 0; y < mapped->height(); ++y) {
        const uchar *row = mapped->constScanLine(y);
        for (int x = 0; x < mapped->width(); ++x)
            require(row[x] < colours, "a pixel outside the colour table");
    }
    return 0;
}
