#!/usr/bin/env python3
"""Draws the installer's pictures: the seventeen flag icons, the application icon and the
wizard's side picture, each drawn at every size it is shown at (100 % to 250 % display scale),
never one image stretched. Run it after a change; the generated files are committed."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

# The display scales the pictures are drawn for, in percent; 100 % is 96 DPI.
SCALES = (100, 125, 150, 175, 200, 250)
# A flag is 16 by 12 pixels at 100 %.
FLAG_SIZES = [(16 * s // 100, 12 * s // 100) for s in SCALES]
APP_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
# The side picture at 100 %: the template's 58 by 105 dialog units at 6 by 13 base units,
# one pixel more each way so that nothing needs to be stretched up at 100 %.
SIDE_SIZE = (88, 172)
# Samples per pixel edge: the shapes' edges are blended, not stair-stepped.
SAMPLES = 4

RED, WHITE, BLUE, BLACK = (206, 17, 38), (255, 255, 255), (0, 56, 147), (0, 0, 0)
GOLD, GREEN, YELLOW = (255, 206, 0), (0, 122, 61), (252, 209, 22)

# Flags are drawn in a 4:3 field with u (left to right) and v (top to bottom) from 0 to 1.


def stripes(colors, vertical):
    def pixel(u, v):
        return colors[min(int((u if vertical else v) * len(colors)), len(colors) - 1)]
    return pixel


def nordic_cross(field, cross, inner=None):
    def pixel(u, v):
        x, y = u * 16, v * 12  # in the 16 by 12 field the cross was designed in
        half = 2.0 if inner else 1.0
        if inner and (abs(x - 6) <= 1.0 or abs(y - 6) <= 1.0):
            return inner
        if abs(x - 6) <= half or abs(y - 6) <= half:
            return cross
        return field
    return pixel


def usa(u, v):
    if u < 0.44 and v < 7 / 13:
        return WHITE if (int(u * 12) + int(v * 9)) % 2 == 0 else (60, 59, 110)
    return (178, 34, 52) if int(v * 13) % 2 == 0 else WHITE


def portugal(u, v):
    x, y = u * 16, v * 12
    if (x - 6) ** 2 + (y - 6) ** 2 <= 6.5:
        return GOLD
    return (4, 106, 56) if u < 0.4 else (218, 41, 28)


def turkey(u, v):
    x, y = u * 16, v * 12
    if (x - 6) ** 2 + (y - 6) ** 2 <= 12 and (x - 7.2) ** 2 + (y - 6) ** 2 > 8:
        return WHITE
    if (x - 10.4) ** 2 + (y - 6) ** 2 <= 2.2:
        return WHITE
    return (227, 10, 23)


def china(u, v):
    x, y = u * 16, v * 12
    if (x - 3.5) ** 2 + (y - 3.5) ** 2 <= 3.5:
        return (255, 222, 0)
    if any((x - sx) ** 2 + (y - sy) ** 2 <= 0.5 for sx, sy in ((6.5, 1.5), (7.5, 2.8), (7.5, 4.4), (6.5, 5.6))):
        return (255, 222, 0)
    return (222, 41, 16)


def czech(u, v):
    if u < 0.5 and abs(v - 0.5) < (0.5 - u):
        return (17, 69, 126)
    return WHITE if v < 0.5 else (215, 20, 26)


def greece(u, v):
    if u < 0.375 and v < 5 / 9:
        x, y = u / 0.375, v / (5 / 9)
        return WHITE if abs(x - 0.5) < 0.1 or abs(y - 0.5) < 0.1 else (13, 94, 175)
    return (13, 94, 175) if int(v * 9) % 2 == 0 else WHITE


def israel(u, v):
    if 0.1 <= v < 0.25 or 0.75 <= v < 0.9:
        return (0, 56, 184)
    d = math.hypot((u - 0.5) * 16, (v - 0.5) * 12)
    if 1.6 <= d <= 2.6:
        return (0, 56, 184)
    return WHITE


FLAGS = {
    144: stripes([BLUE, WHITE, RED], True),                                   # France
    145: usa,                                                                 # United States
    141: stripes([BLACK, (221, 0, 0), GOLD], False),                          # Germany
    143: stripes([(170, 21, 27), (241, 191, 0), (241, 191, 0), (170, 21, 27)], False),  # Spain
    148: portugal,                                                            # Portugal
    147: stripes([(174, 28, 40), WHITE, (33, 70, 139)], False),               # Netherlands
    142: nordic_cross((200, 16, 46), WHITE),                                  # Denmark
    149: turkey,                                                              # Turkey
    150: stripes([WHITE, (0, 150, 110), (214, 38, 18)], False),               # Bulgaria
    151: stripes([(0, 43, 127), YELLOW, RED], True),                          # Romania
    152: china,                                                               # China
    146: stripes([(0, 146, 70), WHITE, RED], True),                           # Italy
    153: czech,                                                               # Czech Republic
    154: nordic_cross((186, 12, 47), WHITE, (0, 32, 91)),                     # Norway
    155: greece,                                                              # Greece
    156: stripes([WHITE, (220, 20, 60)], False),                              # Poland
    157: israel,                                                              # Israel
}


def render(width, height, shape):
    """Rows of RGBA pixels, top row first: `shape(u, v)` gives the RGB or RGBA colour at a
    point of the unit square, averaged over SAMPLES x SAMPLES points of each pixel."""
    rows = []
    n = SAMPLES * SAMPLES
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shape((x + (sx + 0.5) / SAMPLES) / width, (y + (sy + 0.5) / SAMPLES) / height)
                    c = tuple(c) + (255,) * (4 - len(c))
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            alpha = acc[3]
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / alpha), round(acc[1] / alpha), round(acc[2] / alpha), round(alpha / n)))
        rows.append(row)
    return rows


def rounded(pixel, step):
    return tuple(min(255, c // step * step + step // 2) for c in pixel[:3])


def palette_of(rows):
    """Up to 256 colours for `rows`: the colours themselves, rounded a little more each time
    there are too many. The picture is mostly a smooth gradient, so an 8-bit picture keeps it
    at a third of a 24-bit one's size in the installer."""
    step = 1
    while True:
        colours = sorted({rounded(pixel, step) for row in rows for pixel in row})
        if len(colours) <= 256:
            return step, colours
        step += 1


def dib(width, height, rows):
    """An icon image: header, bottom-up rows and the AND mask (all drawn: the alpha channel or
    the opaque palette decides). Opaque images, the flags, are 8-bit with their own palette: a
    quarter of a 32-bit image's size in the installer."""
    mask_row = ((width + 31) // 32) * 4
    mask = bytes(mask_row * height)
    if all(pixel[3] == 255 for row in rows for pixel in row):
        step, colours = palette_of(rows)
        index = {c: i for i, c in enumerate(colours)}
        pad = (4 - width % 4) % 4
        pixels = b"".join(bytes(index[rounded(p, step)] for p in row) + bytes(pad) for row in reversed(rows))
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
        header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 8, 0, 0, 0, 0, len(colours), 0)
        return header + palette + pixels + mask
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    return header + pixels + mask


def png(width, height, rows):
    """A PNG image: Windows Vista and later read the 256-pixel icon image as PNG; earlier
    systems never ask for that size."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_icon(path, images):
    """`images`: (width, height, shape) each; one icon file with an image of every size."""
    entries, data = b"", b""
    offset = 6 + 16 * len(images)
    for width, height, shape in images:
        rows = render(width, height, shape)
        image = png(width, height, rows) if width >= 256 else dib(width, height, rows)
        bits = struct.unpack_from("<H", image, 14)[0] if image[:4] != b"\x89PNG" else 32
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bits, len(image), offset)
        data += image
        offset += len(image)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + entries + data)


def app_icon(u, v):
    """A box with an arrow into it: something being installed. Drawn on a 32 by 32 grid."""
    fx, fy = u * 32, v * 32
    if 4 <= fx < 28 and 16 <= fy < 29:
        edge = fx < 5 or fx >= 27 or fy >= 28 or 16 <= fy < 17
        return (120, 72, 24, 255) if edge else (196, 142, 72, 255)
    if 13 <= fx < 19 and 2 <= fy < 12:
        return (30, 110, 200, 255)
    if 7 <= fx < 25 and 12 <= fy < 20 and abs(fx - 16) < (20 - fy) * 1.1:
        return (30, 110, 200, 255)
    return (0, 0, 0, 0)


# The side picture's stars, in pixels of the 100 % picture: where the first picture had them.
STARS = [(x + 0.5, y + 0.5) for y in range(SIDE_SIZE[1] // 2) for x in range(SIDE_SIZE[0])
         if (x * 7 + y * 13) % 97 == 0]


def side_shape(u, v):
    """A dusk gradient with a few stars and the line of a rising shape; never pure white,
    so that a blank band beside it shows."""
    w, h = SIDE_SIZE
    x, y = u * w, v * h
    r, g, b = 20 + 40 * v, 40 + 90 * v, 110 + 110 * v
    for sx, sy in STARS:
        if abs(x - sx) < 0.6 and abs(y - sy) < 0.6:
            r, g, b = 255, 255, 240
            break
    if y > h * 0.72 + 10 * math.sin(x / 9.0):
        r, g, b = r * 0.45, g * 0.55, b * 0.5
    return (r, g, b)


def rle8(rows):
    """Bottom-up rows of palette indices, run-length encoded (BI_RLE8): each row of the
    picture is mostly one colour of its gradient, so the pictures of six scales take a tenth
    of their plain size in the installer."""
    out = bytearray()
    for row in rows:
        row = list(row)
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b"\x00\x00"  # end of line
    out += b"\x00\x01"  # end of bitmap
    return bytes(out)


def write_bitmap(path, width, height, shape):
    """An 8-bit run-length encoded BMP of `shape` drawn at width by height."""
    rows = render(width, height, shape)
    step, colours = palette_of(rows)
    index = {c: i for i, c in enumerate(colours)}
    pixels = rle8([index[rounded(p, step)] for p in row] for row in reversed(rows))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(pixels), 2835, 2835, len(colours), 0)
    offset = 14 + len(header) + len(palette)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + palette + pixels)


def side_picture_name(scale):
    return "side.bmp" if scale == 100 else f"side_{scale}.bmp"


def main():
    os.makedirs(OUT, exist_ok=True)
    for number, shape in FLAGS.items():
        write_icon(os.path.join(OUT, f"flag_{number}.ico"), [(w, h, shape) for w, h in FLAG_SIZES])
    write_icon(os.path.join(OUT, "app.ico"), [(s, s, app_icon) for s in APP_ICON_SIZES])
    for scale in SCALES:
        w, h = (round(n * scale / 100) for n in SIDE_SIZE)
        write_bitmap(os.path.join(OUT, side_picture_name(scale)), w, h, side_shape)


if __name__ == "__main__":
    main()
