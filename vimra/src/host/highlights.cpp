#include "vimra/host/highlights.hpp"

#include <algorithm>
#include <cmath>

namespace vimra::host {
namespace {

// A float size truncated to a count; negative and NaN give 0.
std::size_t truncated(float v) noexcept {
  if (!(v > 0.0f)) return 0;
  return v >= 4294967295.0f ? 4294967295u : static_cast<std::size_t>(v);
}

std::size_t clamp_into(std::size_t v, std::size_t lo, std::size_t hi) noexcept { return std::clamp(v, lo, hi); }

}  // namespace

std::uint32_t chrome_tint(std::uint8_t kind) noexcept {
  static constexpr std::uint32_t kTints[] = {0x000007D4, 0x0008E902, 0x00CB0704, kBrightenTint};
  return kind < 4 ? kTints[kind] : 0;
}

const std::array<std::uint8_t, 256>& brightening_table() noexcept {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<std::uint8_t>(std::floor(255.0 * std::sqrt(static_cast<double>(i) / 255.0) + 0.5));
    return t;
  }();
  return table;
}

void HighlightTables::reset(std::size_t n) {
  tints.assign(n, 0);
  rects.assign(n, std::nullopt);
}

paint::PixelRect apply_highlights(std::span<const std::uint32_t> source, const ChromeLayer* chrome,
                      const BackingView& target, const HighlightTables& tables,
                      std::vector<std::uint8_t>& memory) {
  paint::PixelRect touched;
  if (chrome == nullptr) return touched;
  const std::size_t cw = truncated(chrome->width), ch = truncated(chrome->height);
  const std::size_t n = tables.tints.size();
  memory.resize(n, 0);
  const auto nonzero = [](auto v) { return v != 0; };
  if (std::none_of(tables.tints.begin(), tables.tints.end(), nonzero) &&
      std::none_of(memory.begin(), memory.end(), nonzero))
    return touched;
  const std::span<const HitId> mask = chrome->mask.ids();
  const std::size_t W = target.width;
  if (W == 0 || cw == 0 || ch == 0 || mask.size() < cw * ch || source.size() < cw * ch) return touched;
  const std::int64_t H = static_cast<std::int64_t>(target.backing.size() / W);
  const std::int64_t ox = target.ox, oy = target.oy;
  const auto window_span = [](std::int64_t from, std::int64_t to, std::size_t size) {
    const auto s = static_cast<std::int64_t>(size);
    return std::pair<std::size_t, std::size_t>{static_cast<std::size_t>(std::min(s, std::max<std::int64_t>(0, from))),
                                               static_cast<std::size_t>(std::min(s, std::max<std::int64_t>(0, to)))};
  };
  const auto [x0, x1] = window_span(-ox, static_cast<std::int64_t>(W) - ox, cw);
  const auto [y0, y1] = window_span(-oy, H - oy, ch);
  if (x0 >= x1 || y0 >= y1) {
    std::fill(memory.begin(), memory.end(), 0);
    return touched;
  }

  const std::array<std::uint8_t, 256>& bright = brightening_table();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t tint = tables.tints[i];
    if (tint == 0 && memory[i] == 0) continue;
    // Every id is visited once, so the memory is rewritten in place.
    memory[i] = tint != 0 ? 1 : 0;
    paint::PixelRect region{x0, y0, x1, y1};
    if (i < tables.rects.size() && tables.rects[i]) {
      const paint::PixelRect& r = *tables.rects[i];
      region = {clamp_into(r.min_x, x0, x1), clamp_into(r.min_y, y0, y1), clamp_into(r.max_x, x0, x1),
                clamp_into(r.max_y, y0, y1)};
    }
    if (region.empty()) continue;
    paint::grow(touched, region);
    const auto id = static_cast<HitId>(i);
    const std::uint32_t tr = tint >> 16 & 0xFF, tg = tint >> 8 & 0xFF, tb = tint & 0xFF;
    const bool brighten = (tint & kBrightenTint) != 0;
    for (std::size_t y = region.min_y; y < region.max_y; ++y) {
      const std::size_t row = y * cw;
      std::uint32_t* out = target.backing.data() + static_cast<std::size_t>(static_cast<std::int64_t>(y) + oy) * W +
                           static_cast<std::size_t>(ox + static_cast<std::int64_t>(region.min_x));
      for (std::size_t x = region.min_x; x < region.max_x; ++x, ++out) {
        if (mask[row + x] != id) continue;
        const std::uint32_t s = source[row + x];
        const std::uint32_t sr = s >> 16 & 0xFF, sg = s >> 8 & 0xFF, sb = s & 0xFF;
        if (brighten) {
          *out = 0xFF000000u | std::uint32_t{bright[255 - sr]} << 16 | std::uint32_t{bright[255 - sg]} << 8 |
                 bright[255 - sb];
        } else {
          *out = 0xFF000000u | (255 - ((sr + tr) & 0xFF)) << 16 | (255 - ((sg + tg) & 0xFF)) << 8 |
                 (255 - ((sb + tb) & 0xFF));
        }
      }
    }
  }
  return touched;
}

}  // namespace vimra::host
