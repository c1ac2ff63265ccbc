// The viewer's chromaticity plot: the visible pixels placed in a triangle by
// their RGB proportions (green at the apex, blue bottom-left, red bottom-right),
// their density lighting the triangle's own colours, with the line of purples,
// the white-point disc, the neutral cross and the Planckian and spectral loci
// drawn over it as anti-aliased lines.

#include <algorithm>
#include <cmath>
#include <limits>

#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/par/row_bands.hpp"

namespace qorvat::ui {
namespace {

// Turns the on-screen pixels into a cw × ch density table, paints that table as a lit triangle
// with its reference lines, and copies the finished plot to the canvas. Counting and painting are
// separate steps joined only by the table, and the drawing step does neither: it shows the plot
// kept in v.counts when its key still fits. The three steps must agree on the size given by
// chromaticity_size. Plot pixels hold alpha in the top byte and 255 minus the shown value in each
// colour byte, and an alpha of 0 means untouched.
constexpr float kChromaSqrt3 = 1.7320508f;

// LMS to linear RGB.
constexpr std::array<std::array<float, 3>, 3> kChromaLmsToRgb = {{
    {2.9290617f, -2.0285115f, 0.0994498f},
    {-0.0900237f, 1.3029953f, -0.2129716f},
    {0.0017070f, -0.0247249f, 1.0230179f},
}};

using ChromaRgb = std::array<float, 3>;

// A place in plot pixels, possibly outside the plot, with a colour scaled so its largest part is
// 1. Other parts may be negative; they are clamped only when written to a pixel.
struct ChromaPoint {
  float x = 0, y = 0;
  ChromaRgb colour{};
};



// Spectral colours can fall outside RGB, so parts may come out negative: (0, 0, 1) gives about
// (0.10, -0.21, 1.02).
ChromaRgb chroma_lms_to_rgb(float l, float m, float s) noexcept {
  ChromaRgb out{};
  for (std::size_t r = 0; r < 3; ++r) out[r] = kChromaLmsToRgb[r][0] * l + kChromaLmsToRgb[r][1] * m + kChromaLmsToRgb[r][2] * s;
  return out;
}

// The triple's plot position and colour; none when its sum is 0, infinite or NaN.
std::optional<ChromaPoint> chroma_point(const ChromaRgb& c, std::uint64_t cw, std::uint64_t ch) noexcept {
  const float sum = c[0] + c[1] + c[2];
  if (sum == 0.0f || !std::isfinite(sum)) return std::nullopt;
  ChromaPoint p;
  // Red's share pulls fully to the right and green's half way, so pure green sits over the middle.
  // Blue needs no term: it is what the shares leave at x = 0.
  p.x = (c[0] / sum + 0.5f * c[1] / sum) * static_cast<float>(cw);
  p.y = (1.0f - c[1] / sum) * static_cast<float>(ch);
  float top = 0.0f;
  for (const float v : c) {
    if (!std::isnan(v)) top = std::max(top, v);
  }
  // With no positive part there is nothing to scale by, and the colour stays black.
  if (top > 0.0f) p.colour = {c[0] / top, c[1] / top, c[2] / top};
  return p;
}

// Cuts toward zero, so -0.25 stays -0.25 rather than becoming 0.75; line_pixel drops weights that
// are not positive.
float chroma_fraction(float v) noexcept { return v - std::trunc(v); }

// Draws into a pixel vector it only refers to, which must hold cw × ch entries and outlive it.
struct ChromaPlot {
  std::vector<std::uint32_t>& pixels;
  std::uint64_t cw, ch;

  void line_pixel(std::int64_t x, std::int64_t y, float weight, float u, const ChromaRgb& c0, const ChromaRgb& c1) {
    // Written as a negation so that a NaN weight is refused too. The sign tests must come before
    // the casts, since a negative coordinate would turn into a huge unsigned one.
    if (!(weight > 0.0f) || x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= cw || static_cast<std::uint64_t>(y) >= ch) {
      return;
    }
    std::uint32_t& px = pixels[static_cast<std::uint64_t>(y) * cw + static_cast<std::uint64_t>(x)];
    // The square root strengthens faint edges: a weight of 0.25 covers half.
    const float c = std::sqrt(std::min(weight, 1.0f));
    const auto clamp_byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    std::array<std::uint32_t, 3> shown{};
    std::uint32_t alpha = 0;
    const std::uint32_t old_alpha = px >> 24;
    for (std::size_t i = 0; i < 3; ++i) {
      const float colour = c0[i] + (c1[i] - c0[i]) * u;
      const std::uint32_t old = 255u - ((px >> (16 - 8 * i)) & 0xffu);
      // An untouched pixel takes the full colour and lets alpha alone carry the coverage;
      // otherwise edges would darken toward black. A drawn pixel is mixed: old value 100, colour 1
      // and coverage 0.5 give 50 + 128 = 178.
      shown[i] = old_alpha == 0 ? clamp_byte(colour * 256.0f)
                                : clamp_byte(static_cast<float>(old) * (1.0f - c) + colour * c * 256.0f);
    }
    alpha = old_alpha == 0 ? static_cast<std::uint32_t>(std::min(c * 255.0f, 255.0f))
                           : clamp_byte(static_cast<float>(old_alpha) * (1.0f - c) + c * 255.0f);
    px = alpha << 24 | (255u - shown[0]) << 16 | (255u - shown[1]) << 8 | (255u - shown[2]);
  }

  void wu_line(float x0, float y0, float x1, float y1, const ChromaRgb& c0, const ChromaRgb& c1) {
    // Steep lines swap their axes, so the walk always follows the longer one and the gradient
    // stays within -1 to 1. The put helper swaps back.
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (steep) {
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
    bool swapped = false;
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      // Remembers that the ends changed places, so that c0 still belongs to the caller's first
      // point.
      swapped = true;
    }
    const float dx = x1 - x0, dy = y1 - y0;
    // After the axis swap dx is 0 only when both ends coincide, so the value merely avoids 0 / 0.
    const float gradient = dx == 0.0f ? 1.0f : dy / dx;
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 1e-6f);
    const auto put = [&](float a, float b, float weight, float u) {
      const float t = swapped ? 1.0f - u : u;
      const std::int64_t ia = viewer_to_i64(a), ib = viewer_to_i64(b);
      if (steep) {
        line_pixel(ib, ia, weight, t, c0, c1);
      } else {
        line_pixel(ia, ib, weight, t, c0, c1);
      }
    };
    float xend = std::floor(x0 + 0.5f);
    float yend = y0 + gradient * (xend - x0);
    // The end column is weighted by how much of it the line covers. From (2.25, 5) with gradient
    // 0.5, xend is 2, yend 4.875 and xgap 0.25, giving row 4 a weight of 0.031 and row 5 one of
    // 0.219.
    float xgap = 1.0f - chroma_fraction(x0 + 0.5f);
    const float xp1 = xend, yp1 = std::floor(yend);
    put(xp1, yp1, (1.0f - chroma_fraction(yend)) * xgap, 0.0f);
    put(xp1, yp1 + 1.0f, chroma_fraction(yend) * xgap, 0.0f);
    float intery = yend + gradient;
    xend = std::floor(x1 + 0.5f);
    yend = y1 + gradient * (xend - x1);
    xgap = chroma_fraction(x1 + 0.5f);
    const float xp2 = xend, yp2 = std::floor(yend);
    put(xp2, yp2, (1.0f - chroma_fraction(yend)) * xgap, 1.0f);
    put(xp2, yp2 + 1.0f, chroma_fraction(yend) * xgap, 1.0f);
    // Both end columns are already drawn, so the walk covers only the columns strictly between
    // them; blending them twice would make the ends too strong.
    for (float x = xp1 + 1.0f; x < xp2; x += 1.0f) {
      const float u = std::hypot(x - x0, intery - y0) / length;
      const float iy = std::floor(intery);
      // The two rows around the line share a weight of 1: a height of 5.3 gives row 5 0.7 and row
      // 6 0.3.
      put(x, iy, 1.0f - chroma_fraction(intery), u);
      put(x, iy + 1.0f, chroma_fraction(intery), u);
      intery += gradient;
    }
  }

  void thick_line(const ChromaPoint& a, const ChromaPoint& b) {
    const float e = static_cast<float>(cw) / 360.0f;
    // One pixel of thickness per 360 of plot width, at least one: a width of 720 gives two lines,
    // at offsets -1 and 0.
    const std::int64_t n = std::max<std::int64_t>(std::isnan(e) ? 0 : std::lround(e), 1);
    const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    for (std::int64_t v = -(n / 2); v < -(n / 2) + n; ++v) {
      const float d = static_cast<float>(v);
      // The copies are shifted across the line's longer direction, so they lie side by side
      // instead of along each other.
      if (steep) {
        wu_line(a.x + d, a.y, b.x + d, b.y, a.colour, b.colour);
      } else {
        wu_line(a.x, a.y + d, b.x, b.y + d, a.colour, b.colour);
      }
    }
  }
};

void chroma_white_disc(ChromaPlot& plot) {
  const float cw = static_cast<float>(plot.cw), ch = static_cast<float>(plot.ch);
  const float xc = 0.46704668f * cw, yc = 0.66917765f * ch, e = cw / 360.0f, rho = 4.2164917f * e;
  // The box around the disc is cut to the plot, so the loops need no bounds test of their own.
  const std::int64_t k0 = viewer_to_i64(std::max(yc - rho, 0.0f)), k1 = std::min(viewer_to_i64(yc + rho), viewer_to_i64(ch) - 1);
  const std::int64_t l0 = viewer_to_i64(std::max(xc - rho, 0.0f)), l1 = std::min(viewer_to_i64(xc + rho), viewer_to_i64(cw) - 1);
  for (std::int64_t k = k0; k <= k1; ++k) {
    for (std::int64_t l = l0; l <= l1; ++l) {
      const float d2 = (static_cast<float>(l) - xc) * (static_cast<float>(l) - xc) +
                       (static_cast<float>(k) - yc) * (static_cast<float>(k) - yc);
      if (d2 > rho * rho) continue;
      // Dividing by e² keeps the profile the same at any size. At width 360 the weight is 1 out to
      // about 2.1 pixels from the centre and falls to 0 at the rim, about 4.2.
      const float w = std::clamp((rho * rho - d2) * 0.0751f / (e * e), 0.0f, 1.0f);
      std::uint32_t& px = plot.pixels[static_cast<std::uint64_t>(k) * plot.cw + static_cast<std::uint64_t>(l)];
      const auto blend = [w](std::uint32_t c, float full) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<float>(c) * (1.0f - w) + full * w, 0.0f, 255.0f));
      };
      std::uint32_t out = blend(px >> 24, 255.0f) << 24;
      // Blending works on shown values, so each byte is inverted before and after.
      for (int shift = 16; shift >= 0; shift -= 8) out |= (255u - blend(255u - ((px >> shift) & 0xffu), 256.0f)) << shift;
      px = out;
    }
  }
}

void chroma_neutral_cross(ChromaPlot& plot) {
  const std::int64_t cw = static_cast<std::int64_t>(plot.cw), ch = static_cast<std::int64_t>(plot.ch);
  // Equal red, green and blue land at half the width and two thirds of the height, the same spot
  // chroma_point gives for grey.
  const std::int64_t xn = cw / 2, yn = ch * 2 / 3;
  std::int64_t hl = viewer_to_i64(7.0f * static_cast<float>(cw) / 360.0f);
  // Small plots keep arms of 3 pixels: a width of 100 would otherwise leave 1.
  if (hl < 4) hl = 3;
  const std::int64_t tk = std::max<std::int64_t>(std::lround(static_cast<float>(cw) / 360.0f), 1);
  const auto put = [&](std::int64_t x, std::int64_t y) {
    if (x >= 0 && y >= 0 && x < cw && y < ch) plot.pixels[static_cast<std::uint64_t>(y * cw + x)] = 0xff000000u;
  };
  for (std::int64_t l = -hl; l <= hl; ++l) {
    for (std::int64_t n = 0; n < tk; ++n) {
      put(xn + l, yn - tk / 2 + n);
      put(xn - tk / 2 + n, yn + l);
    }
  }
}

void chroma_planckian_locus(ChromaPlot& plot) {
  const auto& lms = lms_table();
  std::optional<ChromaPoint> last;
  for (int i = 0; i < 64; ++i) {
    // The 64 temperatures grow by a constant ratio, from 1000 at i = 0 to 20000 at i = 63, which
    // puts more of them at the warm end.
    const double T = 1000.0 * std::pow(20.0, static_cast<double>(i) / 63.0);
    double L = 0, M = 0, S = 0;
    for (std::size_t m = 0; m < lms.size(); ++m) {
      const double lambda = static_cast<double>(390 + m) * 1e-9;
      const double l2 = lambda * lambda;
      // Planck's law without its constant factor, which cancels because chroma_point divides by
      // the sum.
      const double B = 1.0 / (l2 * l2 * lambda * (std::exp(0.014388 / (lambda * T)) - 1.0));
      L += B * lms[m][0];
      M += B * lms[m][1];
      S += B * lms[m][2];
    }
    const auto p = chroma_point(chroma_lms_to_rgb(static_cast<float>(L), static_cast<float>(M), static_cast<float>(S)), plot.cw,
                              plot.ch);
    // A point without a position does not reset last, so the next good one is joined across the
    // gap.
    if (!p) continue;
    if (last) plot.thick_line(*last, *p);
    last = p;
  }
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> chromaticity_size(std::uint64_t qw, std::uint64_t qh) noexcept {
  // Takes the widest equilateral triangle the height allows, then caps it to the width. A 400 ×
  // 200 area gives 230 × 199. Both sides are at least 1, even for an empty area.
  const std::uint64_t cw = std::max<std::uint64_t>(std::min(viewer_to_u64(2.0f * static_cast<float>(qh) / kChromaSqrt3), qw), 1);
  std::uint64_t ch = std::min(viewer_to_u64(static_cast<float>(cw) * kChromaSqrt3 / 2.0f), qh);
  if (ch == 0) ch = 1;
  return {cw, ch};
}

std::vector<std::uint32_t> count_view_chromaticity(const ImageViewer& v, const ViewerFrame& f, std::uint64_t cw,
                                                   std::uint64_t ch) {
  std::vector<std::uint32_t> total(cw * ch, 0);
  // The negated test also catches a NaN scale. The caller still gets a zeroed table of full size.
  if (!(f.s > 0.0f) || f.W == 0 || v.linear_rgb.empty() || f.top >= f.bottom || f.left >= f.xr) return total;
  // Eighths are rounded down, so a remainder adds a task: 100 rows make bands of 12 and 9 tasks,
  // the last with 4 rows.
  const std::uint64_t span = f.bottom - f.top, per_task = std::max<std::uint64_t>(span / 8, 1);
  const std::size_t tasks = static_cast<std::size_t>((span + per_task - 1) / per_task);
  std::vector<std::vector<std::uint32_t>> tables(tasks);
  const float fw = static_cast<float>(cw), fh = static_cast<float>(ch);
  vimra::par::for_each_item(tasks, [&](std::size_t t) {
    std::vector<std::uint32_t>& table = tables[t];
    // Each task fills a table of its own, so no two threads write the same bin; the tables are
    // added up afterwards.
    table.assign(cw * ch, 0);
    const std::uint64_t y0 = f.top + t * per_task, y1 = std::min(f.bottom, y0 + per_task);
    for (std::uint64_t y = y0; y < y1; ++y) {
      for (std::uint64_t x = f.left; x < f.xr; ++x) {
        const auto at = visible_image_pixel(f, x, y);
        if (!at) continue;
        const std::size_t k = (at->second * f.W + at->first) * 3;
        // Guards against a linear list shorter than the frame's image.
        if (k + 2 >= v.linear_rgb.size()) continue;
        // Negative values count as 0, which keeps the three shares between 0 and 1.
        const float R = static_cast<float>(std::max(v.linear_rgb[k], 0));
        const float G = static_cast<float>(std::max(v.linear_rgb[k + 1], 0));
        const float B = static_cast<float>(std::max(v.linear_rgb[k + 2], 0));
        const float sum = R + G + B;
        // Black has no proportions and would divide by zero.
        if (sum == 0.0f || !std::isfinite(sum)) continue;
        const float px = (R / sum + 0.5f * G / sum) * fw, py = (1.0f - G / sum) * fh;
        // The limits are exclusive, so the two base corners, pure red and pure blue, are left out.
        if (px >= 0.0f && px < fw && py >= 0.0f && py < fh) ++table[viewer_to_u64(py) * cw + viewer_to_u64(px)];
      }
    }
  });
  for (const auto& table : tables) {
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += table[i];
  }
  return total;
}

std::vector<std::uint32_t> render_chromaticity_plot(const std::vector<std::uint32_t>& counts, std::uint64_t cw,
                                                    std::uint64_t ch) {
  std::vector<std::uint32_t> pixels(cw * ch, 0);
  // A table that is too short gives a fully transparent plot, without the reference lines.
  if (counts.size() < cw * ch) return pixels;
  // At least 1, so an empty table does not divide by zero.
  const std::uint32_t maxcount = std::max<std::uint32_t>(*std::ranges::max_element(counts), 1);
  const float fw = static_cast<float>(cw), fh = static_cast<float>(ch);
  vimra::par::paint_row_bands(pixels, cw, 0, ch, [&](std::size_t t, std::span<std::uint32_t> row) {
    const float tf = static_cast<float>(t);
    for (std::uint64_t i = 0; i < cw; ++i) {
      const float fi = static_cast<float>(i);
      // The distance to the nearer slanted edge, clamped to 1, serves as coverage and softens the
      // sides. Row 0 has no width, so its fill stays empty.
      const float a = std::clamp((tf / fh) * (fw / 2.0f) - std::abs(fi - fw / 2.0f), 0.0f, 1.0f);
      if (a == 0.0f) continue;
      const float d = static_cast<float>(counts[t * cw + i]) / static_cast<float>(maxcount);
      // The fifth root lifts sparse bins: 1/32 of the peak gives 0.5 × 0.875 + 0.125 = 0.5625. The
      // constant keeps the triangle visible where nothing was counted.
      const float g = (std::pow(d, 0.2f) * 0.875f + 0.125f) / fw;
      const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
      const std::uint32_t red = byte(g * fi * a * 256.0f), green = byte(g * (fw - 1.0f - tf) * a * 256.0f);
      // Red grows with the column and green toward the top; blue takes the rest of the row and is
      // held at 0 on the right.
      const std::uint32_t blue = byte(g * std::max(tf - fi, 0.0f) * a * 256.0f);
      const auto alpha = static_cast<std::uint32_t>(std::min(a * 255.0f, 255.0f));
      row[i] = alpha << 24 | (255u - red) << 16 | (255u - green) << 8 | (255u - blue);
    }
  });
  ChromaPlot plot{pixels, cw, ch};
  std::vector<ChromaPoint> locus;
  locus.reserve(lms_table().size());
  for (const auto& e : lms_table()) {
    if (const auto p = chroma_point(chroma_lms_to_rgb(e[0], e[1], e[2]), cw, ch)) locus.push_back(*p);
  }
  if (!locus.empty()) {
    ChromaPoint first = locus.front(), last = locus.back();
    // The line of purples joins the ends of the spectral locus, with fixed blue and red in place
    // of the ends' own colours.
    first.colour = {0.0f, 0.0f, 1.0f};
    last.colour = {1.0f, 0.0f, 0.0f};
    plot.thick_line(first, last);
  }
  // Order matters here, since later shapes cover earlier ones: the cross goes over the disc, and
  // both loci go over the cross.
  chroma_white_disc(plot);
  chroma_neutral_cross(plot);
  chroma_planckian_locus(plot);
  for (std::size_t i = 1; i < locus.size(); ++i) plot.thick_line(locus[i - 1], locus[i]);
  return pixels;
}

void draw_viewer_chromaticity(const ImageViewer& v, const ViewerFrame& f, const PanelRect& r5,
                              vimra::paint::Canvas& canvas) {
  if (r5.width == 0 || r5.height == 0) return;
  const auto [cw, ch] = chromaticity_size(r5.width, r5.height);
  (void)f;
  // Counts of another image or plot size are not shown; the area stays as it is until matching
  // ones are kept. The size test also keeps the copy below inside the plot.
  if (!v.counts || v.counts->key.linear != v.linear_rgb.id() || v.counts->key.plot_width != cw ||
      v.counts->key.plot_height != ch || v.counts->plot.size() != cw * ch) {
    return;
  }
  const std::vector<std::uint32_t>& plot = v.counts->plot;
  // The subtractions cannot wrap: both sides of r5 are nonzero here, and chromaticity_size then
  // never exceeds them.
  const std::uint64_t x0 = r5.x + (r5.width - cw) / 2, y0 = r5.y + (r5.height - ch) / 2;
  if (x0 >= canvas.width() || y0 >= canvas.height()) return;
  // Only the part that fits on the canvas is copied, from the plot's top left.
  const std::uint64_t rows = std::min<std::uint64_t>(ch, canvas.height() - y0);
  const std::uint64_t cols = std::min<std::uint64_t>(cw, canvas.width() - x0);
  for (std::uint64_t t = 0; t < rows; ++t) {
    std::uint32_t* dst = &canvas.at(x0, y0 + t);
    const std::uint32_t* src = plot.data() + t * cw;
    for (std::uint64_t i = 0; i < cols; ++i) {
      // Transparent pixels are skipped, so the panel stays as drawn around the triangle.
      if ((src[i] >> 24) != 0) dst[i] = vimra::paint::under(dst[i], src[i]);
    }
  }
  canvas.grow_damage(vimra::paint::PixelRect{x0, y0, x0 + cols, y0 + rows});
}

}  // namespace qorvat::ui
