/*
 * Holds the number formatting used for picture information and the integer downscale for display.
 * limited_display_size picks a size whose longer side fits the limit, and downscale_box_rows
 * averages a picture down to a given size. The text functions keep no state, and the downscale
 * shares just its input, its column table and separate output rows between tasks.
 */
#include "farnu/image_info.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace farnu {

namespace {

// Floor division of a signed sum by a positive count.
std::int64_t floor_div(std::int64_t a, std::int64_t n) {
  // C++ division rounds towards zero, so a negative sum with a remainder needs one step down: -7 /
  // 2 gives -3, corrected to -4.
  std::int64_t q = a / n;
  if (a % n != 0 && a < 0) --q;
  return q;
}

// The shortest text that reads back to `v`, with a decimal point when it has none.
std::string float_with_point(float v) {
  std::string s = base::format("{}", v);
  // The "n" in the set keeps "inf" and "nan" from getting a ".0"; 512 becomes "512.0" and "1e+20"
  // stays as it is.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string format_trimmed(std::uint16_t decimals, double value) {
  std::string s = base::format("{}", base::Fixed{value, decimals});
  // Zeros are cut only after a decimal point, or "100" would shrink to "1". With three decimals,
  // 50 gives "50.000" and then "50".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string_view illuminant_name(std::uint16_t code) {
  switch (code) {
    case 0: return "-";
    case 2:
    case 17: return "A";
    case 20: return "D55";
    case 21: return "D65";
    case 22: return "D75";
    case 23: return "D50";
    default: return "?";
  }
}

std::pair<std::uint64_t, std::uint64_t> limited_display_size(std::uint64_t w, std::uint64_t h) {
  // An empty picture is returned as it is, which also keeps zero out of the divisions below. The
  // shorter side rounds down but stays at least 1, so a very long, thin picture does not vanish.
  if (w == 0 || h == 0 || std::max(w, h) <= kMaxDisplaySide) return {w, h};
  // The products stay far below 2^64: the sides are pixel counts of one picture.
  if (w >= h) return {kMaxDisplaySide, std::max<std::uint64_t>(1, h * kMaxDisplaySide / w)};
  return {std::max<std::uint64_t>(1, w * kMaxDisplaySide / h), kMaxDisplaySide};
}

std::vector<std::int32_t> downscale_box_rows(const std::vector<std::int32_t>& rgb, std::uint64_t w, std::uint64_t h,
                                             std::uint64_t nw, std::uint64_t nh) {
  // Zero sides are ruled out before the division by w. The height is compared by division first,
  // so a product 3 * w * h that wraps around cannot pass for a match.
  base::ensure(w != 0 && h != 0 && nw != 0 && nh != 0 && rgb.size() / 3 / w == h && rgb.size() == 3 * w * h,
               "downscale_box_rows: the buffer is not 3 x w x h values");
  std::vector<std::int32_t> out(static_cast<std::size_t>(3 * nw * nh));
  // Each output column's source columns, the same for every row.
  std::vector<std::uint64_t> col0(nw), col1(nw);
  // The boxes join without gaps when shrinking: w = 5 and nw = 2 give columns 0 to 1 and 2 to 4.
  // The max keeps at least one source column per box when nw is larger than w.
  for (std::uint64_t x = 0; x < nw; ++x) {
    col0[x] = x * w / nw;
    col1[x] = std::min(w, std::max(col0[x] + 1, (x + 1) * w / nw));
  }
  const std::int32_t* in = rgb.data();
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, nh), [&](const tbb::blocked_range<std::uint64_t>& rows) {
    // The source rows of one output row summed first, then each column box of the sums.
    std::vector<std::int64_t> acc(static_cast<std::size_t>(3 * w));
    for (std::uint64_t y = rows.begin(); y != rows.end(); ++y) {
      const std::uint64_t y0 = y * h / nh;
      const std::uint64_t y1 = std::min(h, std::max(y0 + 1, (y + 1) * h / nh));
      // One task handles several output rows with the same buffer, so the sums must restart for
      // each.
      std::fill(acc.begin(), acc.end(), 0);
      for (std::uint64_t sy = y0; sy < y1; ++sy) {
        const std::int32_t* src = in + 3 * w * sy;
        for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += src[i];
      }
      // The remainder of each division moves on to the next pixel, so rounding does not darken the
      // row. With n = 2, sums 5 and 5 give 2 with carry 1, then 6 / 2 = 3. Starting from zero on
      // each row makes the result independent of how the rows are split among tasks.
      std::int64_t carry[3] = {0, 0, 0};
      std::int32_t* row = out.data() + 3 * nw * y;
      for (std::uint64_t x = 0; x < nw; ++x) {
        std::int64_t sum[3] = {0, 0, 0};
        for (std::uint64_t sx = col0[x]; sx < col1[x]; ++sx) {
          sum[0] += acc[3 * sx];
          sum[1] += acc[3 * sx + 1];
          sum[2] += acc[3 * sx + 2];
        }
        const auto pixels = static_cast<std::int64_t>((y1 - y0) * (col1[x] - col0[x]));
        const std::int64_t n = pixels < 2 ? 1 : pixels;
        for (int c = 0; c < 3; ++c) {
          const std::int64_t total = sum[c] + carry[c];
          const std::int64_t v = floor_div(total, n);
          carry[c] = total - n * v;
          row[3 * x + static_cast<std::uint64_t>(c)] = static_cast<std::int32_t>(v);
        }
      }
    }
  });
  return out;
}

std::string file_size_text(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (bytes < 1048576) return base::format("{} kB", base::Fixed{b / 1024.0, 0});
  return base::format("{} MB", base::Fixed{b / 1048576.0, 1});
}

std::string exposure_time_text(double t) {
  // 0.004 gives "1/250 s (0.0040 s)"; zero, negative values and times from one second up take the
  // plain form, as 2.5 gives "2.500 s".
  if (t > 0 && t < 1) return base::format("1/{} s ({} s)", base::Fixed{1.0 / t, 0}, base::Fixed{t, 4});
  return base::format("{} s", base::Fixed{t, 3});
}

std::string level_list_text(const std::vector<float>& levels) {
  if (levels.empty()) return "[]";
  // Four levels of 512 shrink to "512", while 512 and 513 give "[512.0, 513.0]".
  const bool same = std::all_of(levels.begin(), levels.end(), [&](float v) { return v == levels[0]; });
  if (same) return format_trimmed(2, levels[0]);
  std::string s = "[";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i) s += ", ";
    s += float_with_point(levels[i]);
  }
  return s + "]";
}

}  // namespace farnu
