#!/usr/bin/env python3
"""Draws docs/fonts.png: both glyph tables as 16x16 sheets, scaled up, labelled with the
byte's high digit down the side and low digit along the top. Plain Python: the PNG is written
with zlib, no imaging package needed."""

import os
import struct
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache behind
import zlib

import glyph_table

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
FONTS = os.path.join(ROOT, "src", "machine", "fonts")

SCALE = 3
GAP = 4
MARGIN = 16
INK, PAPER, CELL, LABEL, BACK = (255, 255, 255), (0, 0, 0), (40, 40, 72), (255, 255, 96), (24, 24, 24)


# Code page 437 lines of the kind the game prints over its pictures (EFh is the "∩").
SAMPLE = [
    b"I don\xeft need it!",
    b"You can\xeft run from this",
    b"battle!",
    b"The QUICK brown fox jumps",
    b"over the lazy dog 0123456789",
    b"#$%&*+-=/<>?@[]^_{|}~'\"!,;:",
    b"\xc9\xcd\xcb\xcd\xbb \xda\xc4\xc2\xc4\xbf \xb0\xb1\xb2\xdb\xdc\xdf",
    b"\xc8\xcd\xca\xcd\xbc \xc0\xc4\xc1\xc4\xd9 \x05\x06\x0f\x15\x18\x03",
]


def png(path, width, height, pixels):
    raw = b"".join(b"\0" + bytes(c for px in pixels[y] for c in px) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "fonts.png")
    big = glyph_table.read(os.path.join(FONTS, "font_8x16.txt"), 16)
    small = glyph_table.read(os.path.join(FONTS, "font_8x8.txt"), 8)
    panels = [("Laia 8x16 (from Terminus Font)", big, 16), ("Laia 8x8", small, 8)]

    label_h = 16 + 8  # a title line in the 8x16 font, then the column digits
    sizes = [(16 * (8 * SCALE + GAP), 16 * (h * SCALE + GAP)) for _, _, h in panels]
    width = MARGIN + sum(MARGIN + 8 + w for w, _ in sizes) + MARGIN
    height = MARGIN + label_h + 16 + max(hh for _, hh in sizes) + MARGIN
    pixels = [[BACK] * width for _ in range(height)]

    def text(x, y, s, colour, scale=1):
        for ch in s.encode("cp437"):
            for r, row in enumerate(big[ch]):
                for c in range(8):
                    if row & (0x80 >> c):
                        for dy in range(scale):
                            for dx in range(scale):
                                pixels[y + r * scale + dy][x + c * scale + dx] = colour
            x += 8 * scale

    def glyph(x, y, rows):
        for r, row in enumerate(rows):
            for c in range(8):
                colour = INK if row & (0x80 >> c) else PAPER
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        pixels[y + r * SCALE + dy][x + c * SCALE + dx] = colour

    x0 = MARGIN
    for (title, glyphs, h), (w, hh) in zip(panels, sizes):
        x0 += MARGIN + 8
        text(x0, MARGIN, title, LABEL)
        top = MARGIN + label_h + 8
        for col in range(16):
            text(x0 + col * (8 * SCALE + GAP) + (8 * SCALE - 8) // 2, top - 16, "%X" % col, LABEL)
        for row in range(16):
            y = top + row * (h * SCALE + GAP)
            text(x0 - 12, y + (h * SCALE - 16) // 2, "%X" % row, LABEL)
            for col in range(16):
                x = x0 + col * (8 * SCALE + GAP)
                for dy in range(-1, h * SCALE + 1):
                    for dx in range(-1, 8 * SCALE + 1):
                        pixels[y + dy][x + dx] = CELL
                glyph(x, y, glyphs[row * 16 + col])
        x0 += w

    # Under the small sheet: lines as the picture screen shows them, at twice the size.
    x = width - MARGIN - sizes[1][0]
    y = MARGIN + label_h + 16 + sizes[1][1] + 24
    text(x, y, "Laia 8x8 at 2x", LABEL)
    for n, line in enumerate(SAMPLE):
        for i, ch in enumerate(line):
            for r, row in enumerate(small[ch]):
                for c in range(8):
                    colour = LABEL if row & (0x80 >> c) else PAPER
                    for dy in range(2):
                        for dx in range(2):
                            pixels[y + 24 + n * 16 + r * 2 + dy][x + i * 16 + c * 2 + dx] = colour
    png(out, width, height, pixels)


if __name__ == "__main__":
    main()
