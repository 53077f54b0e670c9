// The program's pictures and the JPEG decoder of the character picture.
#include "app/artwork.h"

#include <QFile>
#include <QString>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// jpeglib.h first: jerror.h relies on its types.
#include <jerror.h>

// The resource file is compiled into a static library, so its registration has
// to be pulled in by hand (and outside any namespace, as Qt requires).
static void registerArtResources() {
    Q_INIT_RESOURCE(art);
}

namespace {

void ensureResources() {
    static const bool registered = (registerArtResources(), true);
    (void)registered;
}

QByteArray resourceBytes(const char *path) {
    ensureResources();
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QImage resourceImage(const char *path) {
    ensureResources();
    return QImage(QString::fromLatin1(path));
}

// --- JPEG decoding ------------------------------------------------------------
//
// The library reports an error by calling error_exit, which must not return.
// Ours jumps back into the step function that armed the jump buffer. Those
// step functions below hold nothing with a destructor, and only the library's
// C frames lie between them and the library's call, so the jump skips no C++
// clean-up. The caller turns the failure into an exception in ordinary C++
// code, and releases the decompressor on every path.

// A picture larger than this is refused before any pixel memory is taken.
constexpr unsigned long kMaxPixels = 1UL << 26;

struct ErrorJump {
    jpeg_error_mgr mgr; // first member: the library's err pointer is cast back
    std::jmp_buf jump;
};

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorJump err;
    std::array<QRgb, 256> palette;
    int paletteSize;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorJump *>(cinfo->err)->jump, 1);
}

// Level -1 is a warning: the data is damaged (a corrupt segment, or the data
// ends early and the library would fill the rest with grey). That is a failure
// too. Trace messages (level 0 and up) are ignored.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) errorExit(cinfo);
}

void outputMessage(j_common_ptr) {}

// Creates the decompressor, reads the header and starts decompression (which
// also runs the quantiser's first pass). False on failure, the message number
// in err.mgr.msg_code.
bool startDecoding(Decoder &d, const uint8_t *data, size_t size, bool quantize8) {
    d.cinfo.err = jpeg_std_error(&d.err.mgr);
    d.err.mgr.error_exit = errorExit;
    d.err.mgr.emit_message = emitMessage;
    d.err.mgr.output_message = outputMessage;
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    if (static_cast<unsigned long>(d.cinfo.image_width) * d.cinfo.image_height > kMaxPixels) {
        d.err.mgr.msg_code = JERR_IMAGE_TOO_BIG;
        return false;
    }
    d.cinfo.out_color_space = JCS_RGB;
    if (quantize8) {
        d.cinfo.quantize_colors = TRUE;
        d.cinfo.desired_number_of_colors = 256;
        d.cinfo.two_pass_quantize = TRUE;
        d.cinfo.dither_mode = JDITHER_FS;
    }
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// Reads every row into `bits` (rows `stride` bytes apart), keeps the colour
// map of quantised output, and finishes. False on failure.
bool readRows(Decoder &d, uint8_t *bits, size_t stride) {
    if (setjmp(d.err.jump)) return false;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = bits + d.cinfo.output_scanline * stride;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    // The colour map lives only until the decompression is finished.
    if (d.cinfo.quantize_colors) {
        d.paletteSize = d.cinfo.actual_number_of_colors;
        for (int i = 0; i < d.paletteSize; ++i)
            d.palette[static_cast<size_t>(i)] =
                qRgb(d.cinfo.colormap[0][i], d.cinfo.colormap[1][i], d.cinfo.colormap[2][i]);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// Releases the decompressor however decoding ends.
struct DecoderGuard {
    Decoder &d;
    ~DecoderGuard() { jpeg_destroy_decompress(&d.cinfo); }
};

} // namespace

EJpegError::EJpegError(int messageCode)
    : std::runtime_error("JPEG エラー #" + std::to_string(messageCode)), code_(messageCode) {}

QImage decodeJpeg(const uint8_t *data, size_t size, bool quantize8) {
    Decoder d{};
    DecoderGuard guard{d};
    if (!startDecoding(d, data, size, quantize8)) throw EJpegError(d.err.mgr.msg_code);

    const int width = static_cast<int>(d.cinfo.output_width);
    const int height = static_cast<int>(d.cinfo.output_height);
    const bool indexed = d.cinfo.quantize_colors;
    if (d.cinfo.output_components != (indexed ? 1 : 3)) throw EJpegError(JERR_CONVERSION_NOTIMPL);
    QImage image(width, height, indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (image.isNull()) throw EJpegError(JERR_OUT_OF_MEMORY);

    if (!readRows(d, image.bits(), static_cast<size_t>(image.bytesPerLine())))
        throw EJpegError(d.err.mgr.msg_code);
    if (indexed)
        image.setColorTable(QList<QRgb>(d.palette.begin(), d.palette.begin() + d.paletteSize));
    return image;
}

QImage characterPicture(int screenDepth) {
    const QByteArray jpeg = resourceBytes(":/art/character.jpg");
    return decodeJpeg(reinterpret_cast<const uint8_t *>(jpeg.constData()),
                      static_cast<size_t>(jpeg.size()), screenDepth <= 8);
}

QImage characterPicture2x(int screenDepth) {
    const QByteArray jpeg = resourceBytes(":/art/character@2x.jpg");
    QImage image = decodeJpeg(reinterpret_cast<const uint8_t *>(jpeg.constData()),
                              static_cast<size_t>(jpeg.size()), screenDepth <= 8);
    image.setDevicePixelRatio(2);
    return image;
}

QImage prevArrowStrip() {
    return resourceImage(":/art/arrow_prev.bmp");
}

QImage nextArrowStrip() {
    return resourceImage(":/art/arrow_next.bmp");
}

QImage prevArrowStrip2x() {
    QImage image = resourceImage(":/art/arrow_prev@2x.png");
    image.setDevicePixelRatio(2);
    return image;
}

QImage nextArrowStrip2x() {
    QImage image = resourceImage(":/art/arrow_next@2x.png");
    image.setDevicePixelRatio(2);
    return image;
}

QIcon menuIcon(int index) {
    if (index < 0 || index > 6) return {};
    ensureResources();
    return QIcon(QString(":/art/menu%1.png").arg(index));
}

QIcon programIcon() {
    ensureResources();
    return QIcon(QStringLiteral(":/art/mainicon.png"));
}
