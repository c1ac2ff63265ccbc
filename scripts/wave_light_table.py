#!/usr/bin/python3
"""Writes the chromatic wave's spectrum table: wave_light_table.py > src/ui/chromatic_wave/wave_light_table.cpp

The table has 481 rows of three columns (a, b, c). Each column is fixed at a few
known rows (below) and at its peak; between them it is a monotone cubic (Fritsch-
Carlson) through the known values raised to a power p, and beyond row 400 it
decays with the log-slope of rows 300..400. For each column p is chosen by
bisection so that the column sums to 1; with one knot at the peak and a monotone
cubic between knots, the peak stays the column's only maximum. Row 0 is zero.
The known rows are written back exactly as given.
"""

import math
import struct

from pchip import pchip

KNOWN = {
    1: ("2.0337836e-09", "1.875304e-09", "1.2341569e-07"),
    50: ("2.0765225e-05", "2.3938339e-05", "0.0009688452"),
    100: ("0.00042993354", "0.0009180509", "0.01633948"),
    150: ("0.0024914467", "0.0045111864", "0.0021008363"),
    200: ("0.00810651", "0.010305439", "3.3502773e-05"),
    300: ("0.0014238663", "0.00016291348", "6.093503e-09"),
    400: ("1.3325438e-06", "1.1410745e-07", "2.5559069e-12"),
}
PEAKS = [(220, "0.0086220745"), (193, "0.010545765"), (92, "0.017102059")]
ROWS = 481


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def knots(c):
    pts = {k: v[c] for k, v in KNOWN.items()}
    pts[PEAKS[c][0]] = PEAKS[c][1]
    return pts


def column(c, p):
    pts = knots(c)
    xs = sorted(pts)
    ys = [float(pts[x]) ** p for x in xs]
    logs = [math.log(float(pts[x])) for x in xs]
    slope = (logs[-1] - logs[-2]) / (xs[-1] - xs[-2])
    col = [0.0]
    for i in range(1, ROWS):
        if i in pts:
            col.append(f32(float(pts[i])))
        elif i < xs[-1]:
            col.append(f32(pchip(xs, ys, i) ** (1 / p)))
        else:
            col.append(f32(math.exp(logs[-1] + slope * (i - xs[-1]))))
    return col


def fitted(c):
    lo, hi = 0.05, 3.0
    for _ in range(100):
        mid = (lo + hi) / 2
        if math.fsum(column(c, mid)) < 1:
            lo = mid
        else:
            hi = mid
    col = column(c, lo)
    peak = PEAKS[c][0]
    assert max(range(ROWS), key=lambda i: col[i]) == peak
    assert abs(math.fsum(col) - 1) < 1e-7
    return col, lo


def text(c, i, v):
    pts = knots(c)
    if i in pts:
        return pts[i] + "f"
    return "0.0f" if v == 0 else repr(v) + "f"


def main():
    cols = [fitted(c) for c in range(3)]
    print("// Written by scripts/wave_light_table.py; do not edit by hand. Powers p of the")
    print("// columns' monotone cubics: " + ", ".join("%.6f" % p for _, p in cols) + ".")
    print()
    print('#include "qorvat/ui/chromatic_wave/chromatic_wave.hpp"')
    print()
    print("namespace qorvat::ui {")
    print()
    print("const std::array<SpectrumRow, kSpectrumRows> kSpectrum = {{")
    for i in range(ROWS):
        print("    {%s, %s, %s}," % tuple(text(c, i, cols[c][0][i]) for c in range(3)))
    print("}};")
    print()
    print("}  // namespace qorvat::ui")


if __name__ == "__main__":
    main()
