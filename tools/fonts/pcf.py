"""A small reader for X11 PCF bitmap fonts (the form Debian ships Terminus in)."""

import gzip
import struct

_PROPERTIES = 1 << 0
_ACCELERATORS = 1 << 1
_METRICS = 1 << 2
_BITMAPS = 1 << 3
_BDF_ENCODINGS = 1 << 5
_BDF_ACCELERATORS = 1 << 8


class Font:
    """Glyphs keyed by Unicode code point; each is a list of rows of 0/1 in a cell of
    `width` x (`ascent` + `descent`) pixels."""

    def __init__(self, width, ascent, descent, glyphs):
        self.width = width
        self.ascent = ascent
        self.descent = descent
        self.glyphs = glyphs

    @property
    def height(self):
        return self.ascent + self.descent


def _table_reader(data, offset):
    fmt = struct.unpack_from("<I", data, offset)[0]
    endian = ">" if fmt & (1 << 2) else "<"

    def read(kind, pos):
        return struct.unpack_from(endian + kind, data, pos)[0]

    return fmt, read


def load(path):
    with gzip.open(path, "rb") if path.endswith(".gz") else open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x01fcp":
        raise ValueError(path + ": not a PCF font")
    count = struct.unpack_from("<I", data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[kind] = offset

    # Font ascent and descent place each glyph's bitmap in the character cell.
    acc = tables.get(_BDF_ACCELERATORS, tables.get(_ACCELERATORS))
    _fmt, rd = _table_reader(data, acc)
    font_ascent = rd("i", acc + 4 + 8)
    font_descent = rd("i", acc + 4 + 12)

    off = tables[_METRICS]
    fmt, rd = _table_reader(data, off)
    metrics = []
    if fmt & 0x100:  # compressed: five unsigned bytes biased by 0x80
        n = rd("H", off + 4)
        for i in range(n):
            vals = data[off + 6 + 5 * i: off + 11 + 5 * i]
            metrics.append(tuple(v - 0x80 for v in vals))
    else:
        n = rd("I", off + 4)
        for i in range(n):
            p = off + 8 + 12 * i
            metrics.append(tuple(rd("h", p + 2 * k) for k in range(5)))

    off = tables[_BITMAPS]
    fmt, rd = _table_reader(data, off)
    pad = 1 << (fmt & 3)
    msbit = bool(fmt & (1 << 3))
    n = rd("I", off + 4)
    offsets = [rd("I", off + 8 + 4 * i) for i in range(n)]
    base = off + 8 + 4 * n + 16
    if (fmt >> 4) & 3 != 0 and not (fmt & (1 << 2)):
        raise ValueError("scan units wider than a byte in LSB-first order are not handled")

    width = max(m[2] for m in metrics)
    cells = []
    for i, (lsb, rsb, _adv, asc, desc) in enumerate(metrics):
        w = rsb - lsb
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        cell = [[0] * width for _ in range(font_ascent + font_descent)]
        for r in range(asc + desc):
            y = font_ascent - asc + r
            row = data[base + offsets[i] + r * stride: base + offsets[i] + (r + 1) * stride]
            for c in range(w):
                byte = row[c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if msbit else (byte >> (c % 8)) & 1
                x = lsb + c
                if bit and 0 <= y < len(cell) and 0 <= x < width:
                    cell[y][x] = 1
        cells.append(cell)

    off = tables[_BDF_ENCODINGS]
    fmt, rd = _table_reader(data, off)
    min2, max2, min1, max1, _default = (rd("h", off + 4 + 2 * k) for k in range(5))
    glyphs = {}
    cols = max2 - min2 + 1
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            idx = rd("H", off + 14 + 2 * ((b1 - min1) * cols + (b2 - min2)))
            if idx != 0xFFFF:
                glyphs[b1 * 256 + b2] = cells[idx]
    return Font(width, font_ascent, font_descent, glyphs)
