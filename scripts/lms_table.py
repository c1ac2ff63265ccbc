#!/usr/bin/python3
"""Writes the viewer's cone response table: lms_table.py > src/ui/qorvat_app/render/viewer/lms_table.cpp

The table has 441 rows (390 nm to 830 nm in 1 nm steps) of three columns, the
L, M and S cone responses. Each column passes through the known rows below;
between them it is a monotone cubic (Fritsch-Carlson) through the logarithms of
the known values, so every column is smooth, positive, and has its only maximum
at a known row (L at 565 nm, M at 540 nm, S at 445 nm). The known rows are
written back exactly as given.
"""

import math

from pchip import pchip

KNOWN = {
    390: ("4.875e-6", "4.81e-6", "1.287e-4"),
    445: ("7.195e-4", "1.368e-3", "1.824e-2"),
    490: ("2.691e-3", "4.875e-3", "3.089e-3"),
    540: ("7.694e-3", "9.687e-3", "4.287e-5"),
    565: ("8.23e-3", "7.794e-3", "3.642e-6"),
    600: ("6.243e-3", "2.656e-3", "1.38e-7"),
    700: ("3.522e-5", "2.433e-6", "4.27e-11"),
    830: ("4.906e-9", "5.356e-10", "1.229e-15"),
}
FIRST, LAST = 390, 830


def column(c):
    xs = sorted(KNOWN)
    ys = [math.log(float(KNOWN[x][c])) for x in xs]
    out = []
    for nm in range(FIRST, LAST + 1):
        if nm in KNOWN:
            out.append(KNOWN[nm][c])
        else:
            out.append("%.8e" % math.exp(pchip(xs, ys, nm)))
    return out


def main():
    cols = [column(c) for c in range(3)]
    print("// Written by scripts/lms_table.py; do not edit.")
    print("// The L, M and S cone responses, 390 nm to 830 nm in 1 nm steps.")
    print()
    print('#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"')
    print()
    print("namespace qorvat::ui {")
    print()
    print("const std::array<std::array<float, 3>, 441>& lms_table() noexcept {")
    print("  static constexpr std::array<std::array<float, 3>, 441> kTable = {{")
    for i in range(LAST - FIRST + 1):
        print("      {%sf, %sf, %sf},  // %d nm" % (cols[0][i], cols[1][i], cols[2][i], FIRST + i))
    print("  }};")
    print("  return kTable;")
    print("}")
    print()
    print("}  // namespace qorvat::ui")


if __name__ == "__main__":
    main()
