// The viewer's histogram panel: a three-channel histogram of the pixels on
// screen (their output values, or the raw samples under them), eight
// sub-columns a pixel column, with its row of five buttons.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/par/row_bands.hpp"

namespace qorvat::ui {
namespace {

// One bin for each 16-bit sample value. Tables hold three such blocks in a row, so channel c and
// value x are at c * kHistogramBins + x.
constexpr std::size_t kHistogramBins = 65536;


// The image column (or row) under each screen column (row) of [from, to);
// none where the view shows no image there.
std::vector<std::uint64_t> histogram_indexes(std::uint64_t from, std::uint64_t to, float origin, float s, std::uint64_t n) {
  // The largest integer marks "no image here"; it fails the tests against W and H in
  // histogram_count_rows, so no separate flag is needed.
  std::vector<std::uint64_t> out(to > from ? to - from : 0, std::numeric_limits<std::uint64_t>::max());
  for (std::uint64_t i = from; i < to; ++i) {
    const float at = (static_cast<float>(i) - origin) / s;
    // Refuses NaN as well as positions before the image.
    if (!(at >= 0.0f)) continue;
    const std::uint64_t p = viewer_to_u64(at);
    if (p < n) out[i - from] = p;
  }
  return out;
}

// Counts the screen rows y0 to y1 into a table that belongs to the caller's task alone. It goes by
// screen pixels, so a magnified image pixel counts once for each screen pixel it covers.
void histogram_count_rows(const ImageViewer& v, const ViewerFrame& f, bool raw, std::uint64_t y0, std::uint64_t y1,
                const std::vector<std::uint64_t>& cols, const std::vector<std::uint64_t>& rows,
                std::vector<std::uint32_t>& table) {
  const std::size_t n = v.linear_rgb.size();
  for (std::uint64_t y = y0; y < y1; ++y) {
    const std::uint64_t iy = rows[y - f.top];
    if (iy >= f.H) continue;
    for (const std::uint64_t ix : cols) {
      if (ix >= f.W) continue;
      if (raw) {
        for_each_raw_sample(v, ix, iy, [&](std::uint8_t colour, std::uint16_t sample) {
          // Colours above 2 share the third block, which keeps the index inside the table.
          ++table[std::size_t{std::min<std::uint8_t>(colour, 2)} * kHistogramBins + sample];
        });
        continue;
      }
      const std::size_t k = (iy * f.W + ix) * 3;
      // Guards against a sample array shorter than the image size says.
      if (k + 2 >= n) continue;
      for (std::size_t c = 0; c < 3; ++c) {
        ++table[c * kHistogramBins + static_cast<std::size_t>(std::clamp(v.linear_rgb[k + c], 0, 65535))];
      }
    }
  }
}

// The most frequent gap (up to 256) between a channel's non-empty bins; ties
// to the larger gap, 256 for at most one non-empty bin.
std::uint32_t histogram_step(std::span<const std::uint32_t> bins) {
  // Has 257 entries so that 256, which also collects all wider gaps, is a valid index.
  std::array<std::uint32_t, 257> gaps{};
  std::optional<std::size_t> last;
  for (std::size_t b = 0; b < bins.size(); ++b) {
    if (bins[b] == 0) continue;
    if (last) ++gaps[std::min<std::size_t>(b - *last, 256)];
    last = b;
  }
  std::uint32_t q = 256;
  // Runs downward and replaces q only on a strictly larger count, which gives ties to the larger
  // gap. Filled bins 0, 4, 8 and 16 have gaps 4, 4 and 8, so the result is 4.
  for (std::uint32_t g = 256; g >= 1; --g) {
    if (gaps[g] > gaps[q]) q = g;
  }
  return q;
}

float histogram_clamp01(float v) noexcept { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Counts the visible image area in parallel: each task fills its own table, so no locking is
// needed, and the tables are added up at the end. An empty area or a scale that is not positive
// gives all zeros at full size.
std::vector<std::uint32_t> count_view_histogram(const ImageViewer& v, const ViewerFrame& f, bool raw) {
  std::vector<std::uint32_t> total(kHistogramBins * 3, 0);
  if (f.top >= f.bottom || f.left >= f.xr || !(f.s > 0.0f)) return total;
  const std::vector<std::uint64_t> cols = histogram_indexes(f.left, f.xr, f.ox, f.s, f.W);
  const std::vector<std::uint64_t> rows = histogram_indexes(f.top, f.bottom, f.oy, f.s, f.H);
  const std::uint64_t span = f.bottom - f.top;
  // Rounding can add tasks: 1000 rows give 8 tasks of 125, while 1001 rows give 9, the last with a
  // single row.
  const std::uint64_t per_task = std::max<std::uint64_t>(span / 8, 1);
  const std::size_t tasks = static_cast<std::size_t>((span + per_task - 1) / per_task);
  std::vector<std::vector<std::uint32_t>> tables(tasks);
  vimra::par::for_each_item(tasks, [&](std::size_t t) {
    tables[t].assign(kHistogramBins * 3, 0);
    const std::uint64_t y0 = f.top + t * per_task, y1 = std::min(f.bottom, y0 + per_task);
    histogram_count_rows(v, f, raw, y0, y1, cols, rows, tables[t]);
  });
  for (const std::vector<std::uint32_t>& table : tables) {
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += table[i];
  }
  return total;
}

// Turns the kept bins into bar heights in four steps: spread them over sub-columns, mark the
// ticks, scale the heights, and paint with partial coverage. The buttons are painted first so that
// they stay on top.
void draw_viewer_histogram(ImageViewer& v, const ViewerFrame& f, const PanelRect& r2, vimra::paint::Canvas& canvas,
                           vimra::text::TextRenderer& text, const vimra::paint::PixelRect& clip,
                           vimra::host::HitMask* mask) {
  const float hw = static_cast<float>(r2.width), hh = static_cast<float>(r2.height);
  const float m = hh * 0.0625f, bh = std::max(hh / 5.0f, 8.0f);
  const std::uint64_t band = viewer_to_u64(2.0f * m + bh);
  // Also keeps the unsigned subtraction below from wrapping.
  if (r2.width == 0 || r2.height <= band) return;
  const std::uint64_t ph = r2.height - band, pw = r2.width, N = 8 * pw;
  const bool camera = !v.raw_samples.empty();
  if (camera && v.controls.size() >= viewer_slot::kCount) {
    namespace vb = viewer_slot;
    // Five buttons and six margins fill the width unless the limit of three heights applies. They
    // are placed from the right edge, so the first in the order is the rightmost.
    const float bw = std::min((hw - 6.0f * m) / 5.0f, 3.0f * bh);
    const float cy = static_cast<float>(r2.y) + m + bh / 2.0f, R = static_cast<float>(r2.x) + hw - m;
    const std::array<std::size_t, 5> order = {vb::kClip, vb::kSource, vb::kYAxis, vb::kXAxis, vb::kHdr};
    for (std::size_t k = 0; k < order.size(); ++k) {
      place_and_paint_button(v.controls[order[k]], R - static_cast<float>(k) * (bw + m) - bw / 2.0f, cy, bw, bh,
                             0.75f * bh, canvas, text, clip, mask);
    }
  }
  const bool raw = v.plot_raw && camera;
  // The bins a worker counted for this view of these samples (they may lag
  // the view by a frame while a new count runs).
  static const std::vector<std::uint32_t> kNoBins(kHistogramBins * 3, 0);
  // The view is deliberately not compared, only the samples and the source. Counts for other
  // samples or the other source are not drawn; the zero bins stand in for them.
  const bool counted = v.counts && v.counts->key.linear == v.linear_rgb.id() && v.counts->key.raw == v.raw_samples.id() &&
                       v.counts->key.raw_source == raw && v.counts->histogram.size() == kHistogramBins * 3;
  const std::vector<std::uint32_t>& bins = counted ? v.counts->histogram : kNoBins;

  std::vector<float> columns(N * 3, 0.0f);
  const float exposure_gain = std::exp2(v.exposure);
  const float Nf = static_cast<float>(N), D = static_cast<float>(v.display_bits);
  for (std::size_t c = 0; c < 3; ++c) {
    const float black = raw ? v.black[c] : 0.0f, white = raw ? v.white[c] : 65535.0f;
    const float gain = (raw ? v.gains[c] : 1.0f) * exposure_gain;
    // Raw counts are divided by the channel's cfa_counts, so channels with different numbers of
    // cells compare on one scale. The range is at least 1 to avoid dividing by zero.
    const float range = std::max(white - black, 1.0f), norm = 1.0f / (raw ? v.cfa_counts[c] : 1.0f);
    const std::span<const std::uint32_t> channel(bins.data() + c * kHistogramBins, kHistogramBins);
    // Each filled bin is drawn as wide as the channel's usual gap, so evenly spaced values join up
    // instead of leaving a comb.
    const float q = static_cast<float>(histogram_step(channel));
    float* out = columns.data() + c * N;
    // Maps a value to a sub-column position from 0 to N. On the log axis with D = 14, the full
    // range lands at N, range / 128 at N / 2, and zero or less at 0.
    const auto place = [&](float x) {
      if (!v.plot_x_log) return histogram_clamp01(x / range) * Nf;
      if (!(x > 0.0f)) return 0.0f;
      return histogram_clamp01(std::log2(x / range) / D + 1.0f) * Nf;
    };
    for (std::size_t b = 0; b < kHistogramBins; ++b) {
      if (channel[b] == 0) continue;
      const float value = static_cast<float>(channel[b]) * norm;
      const float x0 = (static_cast<float>(b) - black) * gain, x1 = (static_cast<float>(b) + q - black) * gain;
      const float a = place(x0), bb = std::max(place(x1), a);
      const std::uint64_t k0 = std::min<std::uint64_t>(viewer_to_u64(a), N - 1);
      // Both ends coincide when, for example, a value is cut off at either end of the axis. The
      // whole count then goes into one sub-column, as dividing by the width would fail.
      if (bb - a <= 1.1920929e-7f) {
        out[k0] += value;
        continue;
      }
      const std::uint64_t k1 = std::max<std::uint64_t>(std::min<std::uint64_t>(viewer_to_u64(std::ceil(bb)), N), k0 + 1);
      for (std::uint64_t k = k0; k < k1; ++k) {
        const float kf = static_cast<float>(k);
        // Shares the count by overlap. A count of 10 from a = 2.5 to bb = 4.5 adds 2.5, 5 and 2.5
        // to sub-columns 2, 3 and 4.
        out[k] += value / (bb - a) * std::max(0.0f, std::min(kf + 1.0f, bb) - std::max(kf, a));
      }
    }
  }

  std::vector<std::uint8_t> ticks(N, 0);
  const auto bits = static_cast<std::int64_t>(std::min<std::uint64_t>(v.display_bits, 0x7fffffff));
  if (camera && bits >= 0) {
    for (std::int64_t t = 0; t <= bits; ++t) {
      // One tick for each halving of the range: evenly spaced on the log axis, and at N, N / 2, N
      // / 4 and so on along the linear one. The tick at N is pulled back to the last sub-column.
      const float at = v.plot_x_log ? (1.0f - (bits == 0 ? 0.0f : static_cast<float>(t) / static_cast<float>(bits))) * Nf
                                    : Nf / std::exp2(static_cast<float>(t));
      ticks[std::min<std::uint64_t>(viewer_to_u64(at), N - 1)] = 1;
    }
  }

  // Heights stop one pixel short of the plot, so the top row stays free of bars.
  const float phf = static_cast<float>(ph), top_height = phf - 1.0f;
  if (v.plot_y_log) {
    float M = 0.0f;
    for (const float c : columns) {
      if (!std::isnan(c)) M = std::max(M, c);
    }
    // The inner max makes L at least 1, so an empty histogram does not divide by zero.
    const float L = std::log2(std::max(M, 1.0f) + 1.0f);
    for (float& c : columns) c = std::min(std::log2(std::max(c, 0.0f) + 1.0f) / L * phf, top_height);
  } else {
    std::vector<float> positive;
    for (const float c : columns) {
      if (c > 0.0f) positive.push_back(c);
    }
    if (positive.empty()) {
      std::ranges::fill(columns, 0.0f);
    } else {
      // Scales by the value seven eighths of the way up the sorted positive heights and puts it at
      // an eighth of the plot, so a few tall spikes do not flatten the rest. With ph = 160 that
      // value is 20 high, and one eight times as large is capped at 159.
      const std::size_t at = static_cast<std::size_t>(static_cast<double>(positive.size()) * 0.875);
      std::nth_element(positive.begin(), positive.begin() + static_cast<std::ptrdiff_t>(at), positive.end());
      const float p = std::max(positive[at], FLT_MIN);
      for (float& c : columns) c = std::min(std::max(c, 0.0f) * (0.125f / p) * phf, top_height);
    }
  }

  if (r2.x >= canvas.width()) return;
  const std::uint64_t y0 = r2.y + band;
  if (y0 >= canvas.height()) return;
  const std::uint64_t rows = std::min<std::uint64_t>(ph, canvas.height() - y0);
  const std::uint64_t cols = std::min<std::uint64_t>(pw, canvas.width() - r2.x);
  vimra::par::paint_row_bands(canvas.pixels(), canvas.width(), y0, y0 + rows, [&](std::size_t y, std::span<std::uint32_t> row) {
    // Rows counted from the bottom of the plot, to compare with the bar heights.
    const auto f_row = static_cast<std::int64_t>(ph - 1 - (y - y0));
    for (std::uint64_t x = 0; x < cols; ++x) {
      std::array<std::uint32_t, 3> S{};
      for (std::uint64_t k = 8 * x; k < 8 * x + 8; ++k) {
        for (std::size_t c = 0; c < 3; ++c) {
          const float h = columns[c * N + k];
          const auto hi = static_cast<std::int64_t>(h);
          // Full coverage below the bar's top, a fraction in the row that holds it, none above. A
          // height of 10.25 fills rows 0 to 9 and gives row 10 a coverage of 64.
          std::uint32_t cov = f_row < hi ? 255u : f_row == hi ? static_cast<std::uint32_t>((h - static_cast<float>(hi)) * 256.0f) : 0u;
          // Flipping the top bit darkens a tick on empty ground and lightens it inside a bar, so
          // it shows in both.
          if (ticks[k] != 0) cov ^= 128u;
          S[c] += cov;
        }
      }
      // Averages the eight sub-columns and takes the coverage away from white, each channel from
      // its own colour. An empty pixel stays white, and one fully covered in all three channels is
      // black.
      const std::uint32_t pixel = 0xff000000u | (255u - S[0] / 8) << 16 | (255u - S[1] / 8) << 8 | (255u - S[2] / 8);
      row[r2.x + x] = vimra::paint::under(row[r2.x + x], pixel);
    }
  });
  canvas.grow_damage(vimra::paint::PixelRect{r2.x, y0, r2.x + cols, y0 + rows});
}

}  // namespace qorvat::ui
