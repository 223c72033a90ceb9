#!/usr/bin/env python3
"""Writes src/machine/fonts/font_8x16.txt from Terminus Font 8x16 (ter-u16n, Debian package
xfonts-terminus): every code page 437 byte through its Unicode code point."""

import os
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache behind

import cp437
import glyph_table
import pcf

TERMINUS = "/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz"
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "src", "machine", "fonts", "font_8x16.txt")


def main():
    font = pcf.load(sys.argv[1] if len(sys.argv) > 1 else TERMINUS)
    if font.width != 8 or font.height != 16:
        sys.exit("expected an 8x16 face, got %dx%d" % (font.width, font.height))
    glyphs = []
    for b in range(256):
        cp = ord(cp437.TABLE[b])
        if cp not in font.glyphs:
            sys.exit("Terminus lacks U+%04X for byte %02X" % (cp, b))
        glyphs.append(font.glyphs[cp])
    glyph_table.write(OUT, [
        "Laia 8x16: the code page 437 glyphs of Terminus Font 8x16 normal (ter-u16n), pixels",
        "unchanged. Copyright (c) 2010-2014 Dimitar Toshkov Zhekov, with Reserved Font Name",
        "\"Terminus Font\"; this converted subset is licensed under the SIL Open Font License 1.1",
        "(LICENSE-OFL.txt) and carries its own name.",
        "Written by tools/fonts/make_8x16.py; font_8x16.cpp is generated from this file by",
        "tools/fonts/gen_cpp.py. One block per byte: byte, Unicode code point, 16 rows.",
    ], glyphs, 16)


if __name__ == "__main__":
    main()
