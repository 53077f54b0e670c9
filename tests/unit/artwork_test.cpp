// The built-in pictures and the JPEG decoder of the character picture.
#include "app/artwork.h"
#include "window/outline.h"

#include <QFile>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
// jpeglib.h first: jerror.h relies on its types.
#include <jerror.h>
#include <string>
#include <vector>

namespace {

const QRgb kCyan = qRgb(0, 255, 255);
const QRgb kOlive = qRgb(128, 128, 0);

// The program shows the window's background through these.
bool keyedOut(QRgb c) {
    return qRed(c) < 48 && qGreen(c) > 208 && qBlue(c) > 208;
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

QPolygonF outline() { return pictureOutline(); }

std::vector<uint8_t> embeddedJpeg() {
    (void)prevArrowStrip(); // registers the built-in resources
    QFile file(":/art/character.jpg");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Offset of the first byte after the marker `code` (0xFF code), or 0.
size_t afterMarker(const std::vector<uint8_t> &jpeg, uint8_t code) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i + 2;
    return 0;
}

QImage decode(const std::vector<uint8_t> &jpeg, bool quantize8) {
    return decodeJpeg(jpeg.data(), jpeg.size(), quantize8);
}

} // namespace

TEST(ArtworkPicture, EmbeddedPictureIsABaselineJfifOf180x200WithThreeComponents) {
    const auto jpeg = embeddedJpeg();
    ASSERT_GT(jpeg.size(), 20u);
    EXPECT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 11), std::string("JFIF\0", 5));
    const size_t sof = afterMarker(jpeg, 0xC0); // baseline DCT
    ASSERT_NE(sof, 0u);
    EXPECT_EQ(jpeg[sof + 2], 8);                        // precision
    EXPECT_EQ(jpeg[sof + 3] << 8 | jpeg[sof + 4], 200); // height
    EXPECT_EQ(jpeg[sof + 5] << 8 | jpeg[sof + 6], 180); // width
    EXPECT_EQ(jpeg[sof + 7], 3);                        // components
}

TEST(ArtworkPicture, DecodesTo24BitRgbWithTheCharacterInsideAKeyedRim) {
    const QImage img = characterPicture(24);
    ASSERT_EQ(img.size(), QSize(180, 200));
    EXPECT_EQ(img.format(), QImage::Format_RGB888);

    // Distance of each pixel's centre from the outline's edges (not the
    // picture's bottom, where the window goes on); negative outside.
    const QPolygonF shape = outline();
    auto edgeDistance = [&](QPointF c) {
        double best = 1e9;
        for (int i = 0; i + 1 < shape.size(); ++i) {
            const QPointF a = shape[i], v = shape[i + 1] - a;
            const double t =
                std::clamp(QPointF::dotProduct(c - a, v) / QPointF::dotProduct(v, v), 0.0, 1.0);
            const QPointF d = c - (a + v * t);
            best = std::min(best, std::hypot(d.x(), d.y()));
        }
        return shape.containsPoint(c, Qt::WindingFill) ? best : -best;
    };
    int outsideNotCyan = 0, rim = 0, rimNotKeyed = 0, band = 0, bandKeyed = 0, inner = 0,
        innerKeyed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 180; ++x) {
            const QRgb px = img.pixel(x, y);
            const double d = edgeDistance(QPointF(x + 0.5, y + 0.5));
            if (d < -2 && distance(px, kCyan) > 48) ++outsideNotCyan;
            if (d > 0 && d <= 3.5) { // the frame's pixel and three more
                ++rim;
                rimNotKeyed += !keyedOut(px);
            }
            if (y < 121 && d >= 8 && d <= 10) { // just inside the rim, round the head
                ++band;
                bandKeyed += keyedOut(px);
            }
            if (y < 144 && d > 10) {
                ++inner;
                innerKeyed += keyedOut(px);
            }
        }
    EXPECT_EQ(outsideNotCyan, 0);
    // The rim goes all round, keyed out whole, so the window's background
    // shows between its frame and the character.
    EXPECT_GT(rim, 1400);
    EXPECT_EQ(rimNotKeyed, 0) << rim;
    // Past the rim there is character, not more backdrop ...
    EXPECT_LT(bandKeyed, band / 20) << bandKeyed << " of " << band;
    // ... and she fills the inside, but for a little backdrop beside her neck.
    EXPECT_LT(innerKeyed, inner / 10) << innerKeyed << " of " << inner;
    // That backdrop is wide enough to see a long press by: a patch of 7 x 7
    // keyed pixels clear of the frame.
    bool patch = false;
    for (int y = 3; y + 3 < 144 && !patch; ++y)
        for (int x = 3; x + 3 < 180 && !patch; ++x) {
            patch = true;
            for (int dy = -3; dy <= 3 && patch; ++dy)
                for (int dx = -3; dx <= 3 && patch; ++dx)
                    patch = keyedOut(img.pixel(x + dx, y + dy)) &&
                            edgeDistance(QPointF(x + dx + 0.5, y + dy + 0.5)) > 1.5;
        }
    EXPECT_TRUE(patch);
    // Points on both sides of the outline's edges, in the rim and in her.
    EXPECT_LT(distance(img.pixel(90, 4), kCyan), 24);
    EXPECT_LT(distance(img.pixel(150, 100), kCyan), 24);
    EXPECT_LT(distance(img.pixel(5, 140), kCyan), 24);
    EXPECT_TRUE(keyedOut(img.pixel(80, 11)));   // under the crown
    EXPECT_TRUE(keyedOut(img.pixel(29, 80)));   // beside the hair
    EXPECT_TRUE(keyedOut(img.pixel(176, 170))); // along the window's right side
    EXPECT_GT(distance(img.pixel(90, 20), kCyan), 200);
    EXPECT_GT(distance(img.pixel(40, 80), kCyan), 200);
}

TEST(ArtworkPicture, ScreensOf8BitsOrFewerGetColourMappedOutput) {
    const QImage rgb = characterPicture(24);
    for (int depth : {1, 4, 8, 15, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        const QImage img = characterPicture(depth);
        ASSERT_EQ(img.size(), QSize(180, 200));
        EXPECT_EQ(img.format(), depth <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    }

    const QImage mapped = characterPicture(8);
    EXPECT_GT(mapped.colorCount(), 32);
    EXPECT_LE(mapped.colorCount(), 256);
    // It looks like the picture: dithering moves single pixels, not areas.
    const QImage asRgb = mapped.convertToFormat(QImage::Format_RGB888);
    long total = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 180; ++x)
            total += distance(asRgb.pixel(x, y), rgb.pixel(x, y));
    EXPECT_LT(total / (180 * 200), 12);
    EXPECT_LT(distance(asRgb.pixel(2, 2), kCyan), 24);
}

TEST(ArtworkPicture, BadDataRaisesTheLibrarysMessageNumber) {
    const auto good = embeddedJpeg();
    const size_t sof = afterMarker(good, 0xC0);
    const size_t sos = afterMarker(good, 0xDA);
    ASSERT_NE(sof, 0u);
    ASSERT_NE(sos, 0u);
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        auto out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
        return out;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
        int code;
    };
    const std::vector<Case> cases = {
        {"empty", {}, JERR_INPUT_EMPTY},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, JERR_NO_SOI},
        {"cut in the header",
         {good.begin(), good.begin() + static_cast<long>(sof + 4)},
         JWRN_JPEG_EOF},
        {"cut in the image data",
         {good.begin(), good.begin() + static_cast<long>(good.size() / 2)},
         JWRN_JPEG_EOF},
        {"12-bit precision", patched(sof + 2, {12}), JERR_BAD_PRECISION},
        {"zero width", patched(sof + 5, {0, 0}), JERR_EMPTY_IMAGE},
        {"huge size", patched(sof + 3, {0xEA, 0x60, 0xEA, 0x60}), JERR_IMAGE_TOO_BIG},
        {"marker inside the image data", patched(sos + 300, {0xFF, 0xD9}), JWRN_HIT_MARKER},
    };
    for (const Case &c : cases)
        for (bool quantize8 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quantize8 ? ", 8-bit" : ", 24-bit"));
            try {
                decode(c.data, quantize8);
                ADD_FAILURE() << "decoded";
            } catch (const EJpegError &e) {
                EXPECT_EQ(e.messageCode(), c.code);
                EXPECT_EQ(std::string(e.what()), "JPEG エラー #" + std::to_string(c.code));
                EXPECT_NE(dynamic_cast<const std::runtime_error *>(&e), nullptr);
            }
        }
    // The decoder is left in no state: good data decodes after bad.
    EXPECT_EQ(decode(good, false).size(), QSize(180, 200));
}

TEST(ArtworkArrows, StripsAre16Colour32x16WithOliveBottomLeft) {
    for (const QImage &strip : {prevArrowStrip(), nextArrowStrip()}) {
        ASSERT_EQ(strip.size(), QSize(32, 16));
        EXPECT_EQ(strip.pixel(0, 15), kOlive);
        EXPECT_LE(strip.colorCount(), 16);
        EXPECT_GT(strip.colorCount(), 0);
    }
    for (const char *path : {":/art/arrow_prev.bmp", ":/art/arrow_next.bmp"}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bmp = file.readAll();
        EXPECT_EQ(bmp.left(2), "BM");
        EXPECT_EQ(bmp[28], 4) << "bits per pixel";
    }
}

TEST(ArtworkArrows, WedgeIsBlueAboveARedLineAndNavyBelowAndNextMirrorsPrev) {
    const QImage prev = prevArrowStrip(), next = nextArrowStrip();
    const QRgb blue = qRgb(0, 0, 255), navy = qRgb(0, 0, 128), red = qRgb(255, 0, 0);
    int redLeft = 99, redRight = -1;
    for (int x = 0; x < 16; ++x) {
        // Down each column of the normal look: olive, blue, one red, navy, olive.
        std::string order;
        for (int y = 0; y < 16; ++y) {
            const QRgb c = prev.pixel(x, y);
            const char k = c == kOlive ? 'o'
                           : c == blue ? 'b'
                           : c == red  ? 'r'
                           : c == navy ? 'n'
                                       : '?';
            if (order.empty() || order.back() != k) order += k;
            if (k == 'r') {
                redLeft = std::min(redLeft, x);
                redRight = std::max(redRight, x);
            }
            EXPECT_EQ(next.pixel(15 - x, y), c) << x << "," << y;
        }
        EXPECT_TRUE(order == "o" || order == "oro" || order == "obrno") << x << ": " << order;
    }
    // The wedge points left: its tip is the red line's left end.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < redLeft; ++x)
            EXPECT_EQ(prev.pixel(x, y), kOlive);
    EXPECT_GT(redRight - redLeft, 4);
    // The disabled look is grey and white only.
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) {
            const QRgb c = prev.pixel(x, y);
            EXPECT_TRUE(c == kOlive || c == qRgb(128, 128, 128) || c == qRgb(255, 255, 255))
                << x << "," << y;
        }
}

TEST(ArtworkIcons, SevenMenuIconsWithTransparencyAndThe32x32ProgramIcon) {
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const QIcon icon = menuIcon(i);
        ASSERT_FALSE(icon.isNull());
        const QImage img = icon.pixmap(16, 16).toImage();
        EXPECT_EQ(img.size(), QSize(16, 16));
        int clear = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                clear += qAlpha(img.pixel(x, y)) == 0;
        EXPECT_GT(clear, 8);
        EXPECT_LT(clear, 200);
    }
    EXPECT_TRUE(menuIcon(-1).isNull());
    EXPECT_TRUE(menuIcon(7).isNull());

    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    const QImage img(":/art/mainicon.png");
    EXPECT_EQ(img.size(), QSize(32, 32));
    EXPECT_FALSE(img.hasAlphaChannel());
    EXPECT_EQ(img.depth() >= 24, true);
}
