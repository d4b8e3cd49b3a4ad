#!/usr/bin/env python3
"""Draws the programs' icons and the icon of the resource tests, and writes them as .ico files.

The .ico files are committed, so the build never runs this; run it again after changing a
picture:  python3 platform/tools/icons/make_icons.py [--preview DIR]

Every image is 16 colours at 4 bits per pixel with an AND mask, on the 16-colour VGA palette in
the order 16-colour icons carry it. Pictures are drawn in unit coordinates and sampled at pixel
centres, so one drawing serves 32x32 and 16x16.
"""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

PALETTE = [
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
]
BLACK, DARK_RED, DARK_GREEN, DARK_YELLOW, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)


class Canvas:
    """A square of palette indices; None is transparent."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[None] * size for _ in range(size)]

    def fill(self, inside, colour):
        """Colours every pixel whose centre, in unit coordinates, satisfies inside(u, v)."""
        for y in range(self.size):
            for x in range(self.size):
                u, v = (x + 0.5) / self.size, (y + 0.5) / self.size
                if inside(u, v):
                    self.pixels[y][x] = colour(u, v) if callable(colour) else colour

    def shape(self, inside, colour, outline=BLACK):
        """Fills a shape and rings it with a one-pixel outline, so it reads at any size."""
        hit = [[False] * self.size for _ in range(self.size)]
        for y in range(self.size):
            for x in range(self.size):
                hit[y][x] = inside((x + 0.5) / self.size, (y + 0.5) / self.size)
        for y in range(self.size):
            for x in range(self.size):
                if hit[y][x]:
                    continue
                near = any(0 <= y + dy < self.size and 0 <= x + dx < self.size and hit[y + dy][x + dx]
                           for dy in (-1, 0, 1) for dx in (-1, 0, 1))
                if near:
                    self.pixels[y][x] = outline
        self.fill(lambda u, v: hit[min(int(v * self.size), self.size - 1)][min(int(u * self.size), self.size - 1)],
                  colour)


def disc(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda u, v: ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1


def box(left, top, right, bottom):
    return lambda u, v: left <= u <= right and top <= v <= bottom


def union(*shapes):
    return lambda u, v: any(s(u, v) for s in shapes)


def launcher_icon(size):
    """A globe with a golden key before it: the hot key that opens the browser."""
    c = Canvas(size)
    cx, cy, r = 0.43, 0.42, 0.37
    globe = disc(cx, cy, r)
    land = union(ellipse(0.30, 0.30, 0.13, 0.09), ellipse(0.26, 0.44, 0.07, 0.12),
                 ellipse(0.56, 0.28, 0.10, 0.06), ellipse(0.57, 0.50, 0.09, 0.13))

    def sea_or_land(u, v):
        shade = (u - cx) + (v - cy) > 0.22  # the side away from the light
        if land(u, v):
            return DARK_GREEN if shade else GREEN
        return NAVY if shade else BLUE

    c.shape(globe, sea_or_land, outline=NAVY)
    # Meridian and equator, drawn thin across the sea.
    grid = lambda u, v: globe(u, v) and not land(u, v) and (
        abs(v - cy) < 0.5 / size or abs(((u - cx) / 0.6) ** 2 + ((v - cy) / r) ** 2 - 0.45) < 1.4 / size)
    c.fill(grid, CYAN)
    c.fill(disc(0.30, 0.22, 0.05), WHITE)

    # The key: a ring, a shaft to the right and two teeth.
    bow_outer, bow_inner = disc(0.36, 0.76, 0.15), disc(0.36, 0.76, 0.06)
    key = union(lambda u, v: bow_outer(u, v) and not bow_inner(u, v),
                box(0.48, 0.72, 0.95, 0.80), box(0.74, 0.80, 0.80, 0.90), box(0.86, 0.80, 0.93, 0.93))
    c.shape(key, lambda u, v: DARK_YELLOW if v > 0.79 and u < 0.45 else YELLOW)
    return c


def uninstaller_icon(size):
    """A packing box with a red cross over it: the package taken away."""
    c = Canvas(size)
    top = lambda u, v: 0.16 <= v <= 0.36 and 0.06 + (0.36 - v) * 0.9 <= u <= 0.64 + (0.36 - v) * 0.9
    front = box(0.06, 0.36, 0.64, 0.92)
    side = lambda u, v: 0.64 <= u <= 0.82 and 0.36 - (u - 0.64) / 0.9 <= v <= 0.92 - (u - 0.64) / 0.9
    c.shape(union(top, front, side), lambda u, v: YELLOW if top(u, v) else DARK_YELLOW if front(u, v) else GREY)
    # Packing tape across the lid and down the front.
    c.fill(lambda u, v: (top(u, v) and abs(u - (0.35 + (0.36 - v) * 0.9)) < 0.05) or
           (front(u, v) and abs(u - 0.35) < 0.05 and v < 0.60), SILVER)
    half, width, ccx, ccy = 0.21, 0.075, 0.72, 0.72
    cross = lambda u, v: (abs(u - ccx) <= half and abs(v - ccy) <= half and
                          (abs((u - ccx) - (v - ccy)) <= width * 1.41 or abs((u - ccx) + (v - ccy)) <= width * 1.41))
    c.shape(cross, RED, outline=DARK_RED)
    return c


def test_icon_large():
    """32x32 for the resource tests: bands of every colour, a clear corner at the top right."""
    c = Canvas(32)
    for y in range(32):
        for x in range(32):
            c.pixels[y][x] = None if (x >= 28 and y < 4) else (x // 4 + 2 * (y // 8)) % 16
    return c


def test_icon_small():
    """16x16 for the resource tests: red with a white diagonal, the left column clear."""
    c = Canvas(16)
    for y in range(16):
        for x in range(16):
            c.pixels[y][x] = None if x == 0 else WHITE if x == y else RED
    return c


def icon_image(canvas):
    """BITMAPINFOHEADER (height doubled for the mask), palette, XOR bits and AND mask, rows from the bottom."""
    n = canvas.size
    xor_stride = (n * 4 + 31) // 32 * 4
    and_stride = (n + 31) // 32 * 4
    xor, mask = bytearray(), bytearray()
    for row in reversed(canvas.pixels):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, index in enumerate(row):
            value = 0 if index is None else index
            line[x // 2] |= value << (0 if x % 2 else 4)
            if index is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 4, 0, len(xor) + len(mask), 0, 0, 0, 0)
    palette = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) for rgb in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def ico_file(canvases):
    images = [icon_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for canvas, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", canvas.size, canvas.size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def png_preview(canvas, path, scale=8):
    """A magnified PNG of one image, for looking at the pictures while drawing them."""
    n = canvas.size * scale
    raw = bytearray()
    for y in range(n):
        raw.append(0)
        for x in range(n):
            index = canvas.pixels[y // scale][x // scale]
            if index is None:
                raw += bytes((255, 0, 255, 0)) if False else bytes((200, 200, 200, 255)) if (x // 4 + y // 4) % 2 else bytes((240, 240, 240, 255))
            else:
                rgb = PALETTE[index]
                raw += bytes((rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def main():
    icons = {
        "launcher/harnolt.ico": [launcher_icon(32)],
        "uninstaller/harnuninst.ico": [uninstaller_icon(32), uninstaller_icon(16)],
        "platform/win32/testdata/sample.ico": [test_icon_large(), test_icon_small()],
    }
    for name, canvases in icons.items():
        path = os.path.join(ROOT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(ico_file(canvases))
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, canvases in icons.items():
            for canvas in canvases:
                stem = os.path.splitext(os.path.basename(name))[0]
                png_preview(canvas, os.path.join(sys.argv[2], "%s-%d.png" % (stem, canvas.size)))


if __name__ == "__main__":
    main()
