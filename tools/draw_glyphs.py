#!/usr/bin/env python3
"""Draws the play and stop glyphs of the media button bar as 16-colour BMP
files (17 x 16, standard 16-colour palette, olive where nothing is drawn).

Writes CL_ (coloured), EN_ (enabled, black) and DI_ (disabled, outline only)
versions of MPPLAY and MPSTOP into the folder given as argument.
"""
import struct
import sys
from pathlib import Path

PALETTE = [  # the standard 16-colour palette, (r, g, b)
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, GREY, RED, GREEN, WHITE = 0, 3, 8, 9, 10, 15
W, H = 17, 16


def play_shape():
    """(dark grey, white, inside) pixel sets of the right-pointing triangle."""
    grey, white, inside = set(), set(), set()
    for r in range(2, 13):
        grey.add((2, r))  # left side
    for r in range(2, 8):  # upper edge, two columns per row
        grey.update({(2 + 2 * (r - 2), r), (3 + 2 * (r - 2), r)})
    white.add((14, 7))  # tip
    for r in range(8, 14):  # lower edge down to column 3 of row 13
        c = 3 + 2 * (13 - r)
        white.update({(c, r), (c + 1, r)})
    for r in range(3, 13):
        right = 1 + 2 * (r - 2) if r <= 7 else 3 + 2 * (13 - r) - 1
        for c in range(3, right + 1):
            if (c, r) not in grey and (c, r) not in white:
                inside.add((c, r))
    return grey, white, inside


def stop_shape():
    grey = {(c, 3) for c in range(2, 14)} | {(2, r) for r in range(3, 12)}
    white = {(14, r) for r in range(4, 12)} | {(c, 12) for c in range(3, 15)}
    inside = {(c, r) for r in range(4, 12) for c in range(3, 14)}
    return grey, white, inside


def bmp4(pixels):
    """A bottom-up 4 bits per pixel BMP of the W x H index grid."""
    row_bytes = ((W * 4 + 31) // 32) * 4
    data = bytearray()
    for r in reversed(range(H)):
        row = bytearray(row_bytes)
        for c in range(W):
            v = pixels[r][c]
            row[c // 2] |= v << 4 if c % 2 == 0 else v
        data += row
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(data), 2835, 2835, 16, 16)
    return header + info + pal + bytes(data)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    for name, shape, colour in (("MPPLAY", play_shape, GREEN), ("MPSTOP", stop_shape, RED)):
        grey, white, inside = shape()
        for prefix, fill in (("CL", colour), ("EN", BLACK), ("DI", None)):
            px = [[OLIVE] * W for _ in range(H)]
            if fill is not None:
                for c, r in inside:
                    px[r][c] = fill
            for c, r in grey:
                px[r][c] = GREY
            for c, r in white:
                px[r][c] = WHITE
            (out / f"{prefix}_{name}.bmp").write_bytes(bmp4(px))


if __name__ == "__main__":
    main()
