#!/usr/bin/env python3
"""Writes a FIRST DRAFT of src/machine/fonts/font_8x8.txt by reducing the 8x16 table to
8 rows. The checked-in table was finished by hand afterwards, so this refuses to overwrite it
unless given --force.

The reduction: capitals stand on Terminus rows 2-11 and become rows 0-6 (baseline row 6);
descenders below become row 7. Rows 2-11 are split into seven runs of neighbouring rows, each
painted as its most typical row, choosing the split that loses the fewest pixels and, among
equals, keeps rows nearest their evenly scaled place (so crossbars stay in the middle).
Line and block glyphs keep fixed rows instead so that their strokes meet their neighbours'."""

import os
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache behind

import glyph_table

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = os.path.join(HERE, "..", "..", "src", "machine", "fonts")

SHADES = range(0xB0, 0xB3)
LINES = range(0xB3, 0xE0)
# Terminus single box lines are on row 7, double ones on 6 and 8.
LINE_ROWS = [0, 2, 6, 7, 8, 10, 12, 14]


def bits(row):
    return bin(row).count("1")


def reduce_rows(rows, outputs):
    """Splits `rows` into `outputs` runs; returns one representative row per run."""
    n = len(rows)
    inf = float("inf")

    def run_cost(i, j, k):
        group = rows[i:j]
        best = min(group, key=lambda r: sum(bits(r ^ s) for s in group))
        loss = sum(bits(best ^ s) for s in group)
        ideal = k * (n - 1) / (outputs - 1)
        place = ((i + j - 1) / 2 - ideal) ** 2
        return loss + 0.001 * place, best

    cost = [[inf] * (n + 1) for _ in range(outputs + 1)]
    back = [[None] * (n + 1) for _ in range(outputs + 1)]
    cost[0][0] = 0
    for k in range(outputs):
        for i in range(n):
            if cost[k][i] == inf:
                continue
            for j in range(i + 1, n + 1):
                c, best = run_cost(i, j, k)
                if cost[k][i] + c < cost[k + 1][j]:
                    cost[k + 1][j] = cost[k][i] + c
                    back[k + 1][j] = (i, best)
    out, j = [], n
    for k in range(outputs, 0, -1):
        i, best = back[k][j]
        out.append(best)
        j = i
    return out[::-1]


def draft(b, g16):
    if b in SHADES:
        return g16[0:8]
    if b in LINES:
        return [g16[r] for r in LINE_ROWS]
    top = g16[0] | g16[1]
    body = g16[2:12] if top == 0 else [top] + g16[2:12]
    low = [r for r in g16[12:16] if r]
    descender = 0
    if low:
        descender = low[-1] if len(low) > 1 else low[0]
    return reduce_rows(body, 7) + [descender]


def main():
    out = os.path.join(FONTS, "font_8x8.txt")
    if os.path.exists(out) and "--force" not in sys.argv[1:]:
        sys.exit(out + " exists and was finished by hand; use --force to overwrite it")
    g16 = glyph_table.read(os.path.join(FONTS, "font_8x16.txt"), 16)
    glyphs = []
    for b in range(256):
        g = draft(b, g16[b])
        glyphs.append([[(row >> (7 - c)) & 1 for c in range(8)] for row in g])
    glyph_table.write(out, [
        "Laia 8x8: a code page 437 font of our own for the picture screen, derived from the",
        "shapes of Terminus Font 8x16 (Copyright (c) 2010-2014 Dimitar Toshkov Zhekov) and",
        "finished by hand. SIL Open Font License 1.1 (LICENSE-OFL.txt).",
        "First drafted by tools/fonts/draft_8x8.py, then edited by hand; font_8x8.cpp is",
        "generated from this file by tools/fonts/gen_cpp.py. Capitals are 7 rows tall on",
        "baseline row 6, descenders use row 7, column 7 stays blank except in line glyphs.",
    ], glyphs, 8)


if __name__ == "__main__":
    main()
