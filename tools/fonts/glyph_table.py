"""The readable glyph table format: one block per code page 437 byte, a header line
`XX U+YYYY 'c' NAME` and then one line per pixel row, '#' lit and '.' dark, bit 7 of the row
byte being the leftmost pixel."""

import unicodedata

import cp437


def header(b):
    ch = cp437.TABLE[b]
    name = unicodedata.name(ch, "")
    shown = " '%s'" % ch if ch.isprintable() and not ch.isspace() else ""
    if b == 0x00:
        name = "blank"
    return "%02X U+%04X%s %s" % (b, ord(ch), shown, name)


def write(path, title_lines, glyphs, height):
    """`glyphs` is a list of 256 glyphs, each `height` rows of 8 values 0/1."""
    with open(path, "w", encoding="utf-8") as f:
        for line in title_lines:
            f.write("# " + line + "\n" if line else "#\n")
        for b in range(256):
            f.write("\n" + header(b) + "\n")
            assert len(glyphs[b]) == height
            for row in glyphs[b]:
                f.write("".join("#" if v else "." for v in row) + "\n")


def read(path, height):
    """Returns 256 glyphs as lists of row bytes; raises on any malformed block."""
    glyphs = [None] * 256
    current = None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line == "#" or line.startswith("# "):
                continue
            if not line:
                if current is not None and len(glyphs[current]) != height:
                    raise ValueError("%s:%d: glyph %02X has %d rows" % (path, n, current, len(glyphs[current])))
                continue
            if len(line) == 8 and set(line) <= {".", "#"}:
                if current is None or len(glyphs[current]) >= height:
                    raise ValueError("%s:%d: row outside a glyph" % (path, n))
                glyphs[current].append(sum(0x80 >> i for i, c in enumerate(line) if c == "#"))
                continue
            b = int(line.split()[0], 16)
            if glyphs[b] is not None:
                raise ValueError("%s:%d: glyph %02X twice" % (path, n, b))
            glyphs[b] = []
            current = b
    for b, g in enumerate(glyphs):
        if g is None or len(g) != height:
            raise ValueError("%s: glyph %02X missing or short" % (path, b))
    return glyphs
