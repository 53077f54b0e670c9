#pragma once
// The program's pictures, built into the program from resources/art: the
// character, the step buttons' arrow strips, the menu icons and the program
// icon; and the JPEG decoder that turns the character into an image.
#include <QIcon>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

// A failure reported by the JPEG library, carrying its message number. The
// text is "JPEG エラー #<number>".
class EJpegError : public std::runtime_error {
  public:
    explicit EJpegError(int messageCode);
    int messageCode() const { return code_; }

  private:
    int code_;
};

// Decodes a JPEG image held in memory. Normally the result is 24-bit RGB
// (QImage::Format_RGB888); with `quantize8` it is 8-bit colour-mapped
// (QImage::Format_Indexed8, at most 256 colours) by the library's own
// two-pass colour quantisation with dithering.
// Any error of the library throws EJpegError. So does a warning (damaged or
// truncated data): a picture with a hole is never passed off as decoded. The
// library prints nothing.
QImage decodeJpeg(const uint8_t *data, size_t size, bool quantize8);

// The character picture, 180 x 200, decoded from the built-in JPEG for a
// screen of `screenDepth` bits per pixel: 24-bit RGB, or colour-mapped 8-bit
// on screens of 8 bits or fewer.
QImage characterPicture(int screenDepth);
// The same picture drawn at twice the size (360 x 400) for scaled screens;
// its device pixel ratio is 2, so it paints in the place of the other.
QImage characterPicture2x(int screenDepth);

// The step buttons' pictures: 32 x 16 strips of two 16 x 16 images (normal,
// then disabled), 16 colours. The olive of the bottom-left pixel is left in
// place: the button makes that colour transparent when it takes the strip.
QImage prevArrowStrip();
QImage nextArrowStrip();
// The strips drawn at twice the size (64 x 32, transparent around the
// wedges), with a device pixel ratio of 2.
QImage prevArrowStrip2x();
QImage nextArrowStrip2x();

// Popup-menu icon `index` (0 to 6), 16 x 16 with transparency; a null icon for
// any other index.
QIcon menuIcon(int index);

// The program icon: the character's face, 32 x 32.
QIcon programIcon();
