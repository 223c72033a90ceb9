"""Code page 437: the Unicode character each byte shows as a glyph on the VGA adapter."""

# 01h-1Fh and 7Fh are pictures on the adapter, not control codes; 00h paints blank.
_LOW = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
       "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def to_unicode(b):
    if b == 0x00:
        return " "
    if b < 0x20:
        return _LOW[b - 1]
    if b == 0x7F:
        return "\u2302"
    return bytes([b]).decode("cp437")


TABLE = [to_unicode(b) for b in range(256)]
