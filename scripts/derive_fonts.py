#!/usr/bin/python3
"""Builds the two faces the program carries in a changed form (Debian's python3-fonttools).

  derive_fonts.py dozenal IN OUT   Oxanium Regular plus twelve one-em digit glyphs at
                                    U+0010..U+001B (digit values 0 to 11)
  derive_fonts.py mono IN OUT      Noto Sans Mono cut to joiners, currency signs and box
                                    drawing

Both outputs are byte for byte the same for the same inputs (no timestamps).
"""

import sys

from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont

DIGIT_ADVANCE = 1000  # one em on a 1000-unit em
MONO_RANGES = [(0x200C, 0x200D), (0x20A0, 0x20C0), (0x2500, 0x259F)]


def dozenal(src, dst):
    font = TTFont(src, recalcTimestamp=False)
    if font["head"].unitsPerEm != DIGIT_ADVANCE:
        sys.exit(f"{src}: expected a {DIGIT_ADVANCE}-unit em")
    glyph_set = font.getGlyphSet()
    cmap = font.getBestCmap()
    glyf, hmtx = font["glyf"], font["hmtx"]
    order = font.getGlyphOrder()
    # Ten and eleven are a turned two and a turned three; the rest are the face's own digits.
    sources = [(chr(ord("0") + v), False) for v in range(10)] + [("2", True), ("3", True)]
    digit_top = max(glyf[cmap[ord(d)]].yMax for d in "0123456789")
    for value, (char, turned) in enumerate(sources):
        name = f"uni{0x10 + value:04X}"
        if name in glyf:
            sys.exit(f"{src}: already has {name}")
        base = cmap[ord(char)]
        width = hmtx[base][0]
        shift = (DIGIT_ADVANCE - width) / 2
        if turned:  # half a turn about the centre of the digit's box, then centred
            matrix = (-1, 0, 0, -1, width + shift, digit_top)
        else:
            matrix = (1, 0, 0, 1, shift, 0)
        pen = TTGlyphPen(glyph_set)
        glyph_set[base].draw(TransformPen(pen, matrix))
        glyph = pen.glyph()
        glyph.recalcBounds(glyf)
        glyf[name] = glyph  # also appends the name to the glyph order
        if name not in order:
            order.append(name)
        hmtx[name] = (DIGIT_ADVANCE, getattr(glyph, "xMin", 0))
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[0x10 + value] = name
    font.setGlyphOrder(order)
    font["maxp"].numGlyphs = len(order)
    font.save(dst, reorderTables=True)


def mono(src, dst):
    font = TTFont(src, recalcTimestamp=False)
    options = Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    options.hinting = True
    subsetter = Subsetter(options)
    subsetter.populate(unicodes=[u for lo, hi in MONO_RANGES for u in range(lo, hi + 1)])
    subsetter.subset(font)
    font.save(dst, reorderTables=True)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("dozenal", "mono"):
        sys.exit(__doc__)
    kind, src, dst = argv[1:]
    if kind == "dozenal":
        dozenal(src, dst)
    else:
        mono(src, dst)


if __name__ == "__main__":
    main(sys.argv)
