#include "vimra/host/frame_overlays.hpp"

#include <algorithm>
#include <cstdio>

#include "vimra/paint/canvas.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::host {
namespace {

constexpr std::uint32_t kStripText = 0xFFAF0087;    // canvas form
constexpr std::uint32_t kStripGround = 0xE0FFFFFF;  // canvas form
constexpr std::uint32_t kOutline = 0xFFFF00FF;      // display form

}  // namespace

std::size_t stats_strip_top(std::size_t height) noexcept {
  const std::size_t s = 11 * height / 12;
  return height - s >= kStripHeight ? s + (height - s - kStripHeight) / 2 : s;
}

std::string stats_strip_text(const FrameStats& st) {
  const float total = st.app_secs + st.fill_secs + st.finalize_secs + st.shadow_secs;
  const float damage = std::clamp(st.damage * 100.0f, 0.0f, 100.0f);
  char line[256];
  std::snprintf(line, sizeof line,
                "app %6.3f ms  fill %6.3f ms  fin %6.3f ms  shdw %6.3f ms    tot %6.3f ms    F %7llu R %7llu (%5.1f%%)",
                static_cast<double>(st.app_secs * 1000.0f), static_cast<double>(st.fill_secs * 1000.0f),
                static_cast<double>(st.finalize_secs * 1000.0f), static_cast<double>(st.shadow_secs * 1000.0f),
                static_cast<double>(total * 1000.0f), static_cast<unsigned long long>(st.frames),
                static_cast<unsigned long long>(st.painted_frames), static_cast<double>(damage));
  return line;
}

void draw_stats_strip(std::vector<std::uint32_t>& strip, text::TextRenderer* renderer, const FrameStats& stats,
                      std::size_t width, std::size_t height, const BackingView& target) {
  if (width == 0) {
    strip.clear();
    return;
  }
  const std::size_t n = width * kStripHeight;
  if (strip.size() == n)
    std::fill(strip.begin(), strip.end(), 0u);
  else
    strip.assign(n, 0);
  const std::uint64_t paints = paint::take_paint_count();
  if (renderer != nullptr) {
    paint::PixelRect scratch;
    paint::Canvas canvas(strip, scratch, width, kStripHeight);
    const text::TextStyle style{.family = "monospace", .size = 13.0f, .colour = kStripText};
    const float cx = static_cast<float>(width) * 0.5f;
    renderer->draw_run(canvas, stats_strip_text(stats), style, std::nullopt, cx, 12.0f);
    paint::fill_rect_aa(canvas, kStripGround, std::nullopt, cx, 12.0f, static_cast<float>(width), 24.0f);
  }
  paint::restore_paint_count(paints);

  if (target.width == 0) return;
  const auto W = static_cast<std::int64_t>(target.width);
  const auto H = static_cast<std::int64_t>(target.backing.size() / target.width);
  const auto top = static_cast<std::int64_t>(stats_strip_top(height)) + target.oy;
  const std::int64_t c0 = std::max<std::int64_t>(0, -std::int64_t{target.ox});
  const std::int64_t c1 = std::min<std::int64_t>(static_cast<std::int64_t>(width), W - target.ox);
  for (std::int64_t r = 0; r < static_cast<std::int64_t>(kStripHeight) && c0 < c1; ++r) {
    const std::int64_t y = top + r;
    if (y < 0 || y >= H) continue;
    const std::uint32_t* from = strip.data() + r * static_cast<std::int64_t>(width);
    std::uint32_t* to = target.backing.data() + y * W;
    for (std::int64_t c = c0; c < c1; ++c) to[c + target.ox] = 0xFF000000u | ~from[c];
  }
}

void outline_rect(const BackingView& target, const paint::PixelRect& rect) {
  if (rect.empty() || target.width == 0 || target.backing.size() < target.width) return;
  const auto W = static_cast<std::int64_t>(target.width);
  const auto H = static_cast<std::int64_t>(target.backing.size() / target.width);
  const auto edge = [](std::size_t e, std::int32_t o) {
    return static_cast<std::int64_t>(std::min<std::size_t>(e, INT32_MAX)) + o;
  };
  const std::int64_t x0 = std::max<std::int64_t>(0, edge(rect.min_x, target.ox));
  const std::int64_t y0 = std::max<std::int64_t>(0, edge(rect.min_y, target.oy));
  const std::int64_t x1 = std::min(W, std::max<std::int64_t>(0, edge(rect.max_x, target.ox)));
  const std::int64_t y1 = std::min(H, std::max<std::int64_t>(0, edge(rect.max_y, target.oy)));
  if (x1 <= x0 || y1 <= y0) return;
  std::uint32_t* px = target.backing.data();
  const auto row = [&](std::int64_t y) { std::fill(px + y * W + x0, px + y * W + x1, kOutline); };
  row(y0);
  if (y1 - 1 > y0) row(y1 - 1);
  for (std::int64_t y = y0 + 1; y < y1 - 1; ++y) {
    px[y * W + x0] = kOutline;
    if (x1 - 1 > x0) px[y * W + x1 - 1] = kOutline;
  }
}

void decay_pixels(std::span<std::uint32_t> pixels) noexcept {
  for (std::uint32_t& p : pixels) {
    std::uint32_t out = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t c = p >> shift & 0xFF;
      out |= (c > 4 ? c - 4 : 0) << shift;
    }
    p = out;
  }
}

}  // namespace vimra::host
