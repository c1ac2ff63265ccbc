#include "qorvat/ui/qorvat_app/render/drawn_marks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "vimra/paint/colour.hpp"

namespace qorvat::ui {
namespace {

using MarkPoint = std::pair<float, float>;

// Vertex offsets from the centre in units of the size.
constexpr std::array<MarkPoint, 12> kPlus = {{{-0.12f, -0.38f}, {0.12f, -0.38f}, {0.12f, -0.07f}, {0.42f, -0.07f},
                                          {0.42f, 0.07f}, {0.12f, 0.07f}, {0.12f, 0.38f}, {-0.12f, 0.38f},
                                          {-0.12f, 0.07f}, {-0.42f, 0.07f}, {-0.42f, -0.07f}, {-0.12f, -0.07f}}};
constexpr std::array<MarkPoint, 3> kArrow = {{{-0.42f, -0.34f}, {0.42f, 0.02f}, {-0.42f, 0.3f}}};

float segment_distance(MarkPoint p, MarkPoint a, MarkPoint b) {
  const float dx = b.first - a.first, dy = b.second - a.second;
  const float len = dx * dx + dy * dy;
  float t = len > 0.0f ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / len : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.first + t * dx - p.first, ey = a.second + t * dy - p.second;
  return std::sqrt(ex * ex + ey * ey);
}

// 1 inside (even-odd), else 1 minus the distance to the nearest edge.
float polygon_coverage(MarkPoint p, std::span<const MarkPoint> poly) {
  bool inside = false;
  float nearest = 2.0f;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const MarkPoint a = poly[i], b = poly[j];
    if ((a.second > p.second) != (b.second > p.second) &&
        p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first) {
      inside = !inside;
    }
    nearest = std::min(nearest, segment_distance(p, a, b));
  }
  return inside ? 1.0f : std::max(0.0f, 1.0f - nearest);
}

void draw_polygon(const vimra::paint::Canvas& canvas, float cx, float cy, float s, std::uint32_t colour,
                  std::span<const MarkPoint> offsets) {
  if (canvas.empty() || !(s > 0.0f) || !std::isfinite(cx) || !std::isfinite(cy)) return;
  std::array<MarkPoint, 12> poly{};
  float lo_x = cx, hi_x = cx, lo_y = cy, hi_y = cy;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    poly[i] = {cx + offsets[i].first * s, cy + offsets[i].second * s};
    lo_x = std::min(lo_x, poly[i].first);
    hi_x = std::max(hi_x, poly[i].first);
    lo_y = std::min(lo_y, poly[i].second);
    hi_y = std::max(hi_y, poly[i].second);
  }
  const auto w = static_cast<float>(canvas.width()), h = static_cast<float>(canvas.height());
  const auto px0 = static_cast<std::size_t>(std::clamp(std::floor(lo_x - 1.0f), 0.0f, w));
  const auto px1 = static_cast<std::size_t>(std::clamp(std::ceil(hi_x + 1.0f), 0.0f, w));
  const auto py0 = static_cast<std::size_t>(std::clamp(std::floor(lo_y - 1.0f), 0.0f, h));
  const auto py1 = static_cast<std::size_t>(std::clamp(std::ceil(hi_y + 1.0f), 0.0f, h));
  const vimra::paint::PixelRect box{px0, py0, px1, py1};
  if (box.empty()) return;
  const std::span<const MarkPoint> shape(poly.data(), offsets.size());
  const float alpha = static_cast<float>(colour >> 24);
  for (std::size_t y = py0; y < py1; ++y) {
    for (std::size_t x = px0; x < px1; ++x) {
      const float c = polygon_coverage({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, shape);
      if (c <= 0.0f) continue;
      std::uint32_t& d = canvas.at(x, y);
      d = vimra::paint::under(d, static_cast<std::uint32_t>(c * alpha), colour);
    }
  }
  canvas.grow_damage(box);
}

}  // namespace

void spread_coverage(std::span<std::uint8_t> bytes) { glow_spread_horizontal(bytes, 3, 4); }

void stamp_coverage(std::span<std::uint32_t> pixels, std::size_t width, std::int64_t first_row,
                    std::size_t canvas_height, std::span<const std::uint8_t> bytes) {
  if (width == 0) return;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint32_t e = bytes[i];
    if (e == 0) continue;
    const std::int64_t y = first_row + static_cast<std::int64_t>(i / width);
    if (y < 0 || static_cast<std::uint64_t>(y) >= canvas_height) continue;
    const std::size_t at = static_cast<std::size_t>(y) * width + i % width;
    if (at >= pixels.size()) continue;
    std::uint32_t& p = pixels[at];
    if (vimra::paint::is_opaque(p)) continue;
    const std::uint32_t alpha = p >> 24;
    p = (alpha + (e * (256 - alpha) >> 8)) << 24 | (p & 0xFFFFFFu);
  }
}

void draw_compose_icon_a(const vimra::paint::Canvas& canvas, float cx, float cy, float s, std::uint32_t colour) {
  draw_polygon(canvas, cx, cy, s, colour, kPlus);
}

void draw_compose_icon_b(const vimra::paint::Canvas& canvas, float cx, float cy, float s, std::uint32_t colour) {
  draw_polygon(canvas, cx, cy, s, colour, kArrow);
}

void draw_hourglass(const vimra::paint::Canvas& canvas, const vimra::paint::PixelRect& clip, float cx, float cy,
                    float b, float angle, std::uint32_t colour) {
  if (canvas.empty() || !(b > 0.0f) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(angle)) return;
  const float d = b / 1000.0f, half = b / 2.0f + 2.0f;
  const MarkPoint tl{-300.0f * d, -400.0f * d}, tr{300.0f * d, -400.0f * d};
  const MarkPoint bl{-300.0f * d, 400.0f * d}, br{300.0f * d, 400.0f * d}, centre{0.0f, 0.0f};
  const std::array<std::pair<MarkPoint, MarkPoint>, 6> strokes = {
      {{tl, tr}, {bl, br}, {tl, centre}, {tr, centre}, {bl, centre}, {br, centre}}};
  const auto edge = [](float v, std::size_t lo, std::size_t hi) {
    return static_cast<std::size_t>(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
  };
  const vimra::paint::PixelRect area = canvas.clip(clip);
  const vimra::paint::PixelRect box{edge(std::floor(cx - half), area.min_x, area.max_x),
                                    edge(std::floor(cy - half), area.min_y, area.max_y),
                                    edge(std::ceil(cx + half), area.min_x, area.max_x),
                                    edge(std::ceil(cy + half), area.min_y, area.max_y)};
  if (box.empty()) return;
  // Pixels turned back by the angle land on the upright shape.
  const float cosine = std::cos(angle), sine = std::sin(angle);
  for (std::size_t y = box.min_y; y < box.max_y; ++y) {
    for (std::size_t x = box.min_x; x < box.max_x; ++x) {
      const float px = static_cast<float>(x) + 0.5f - cx, py = static_cast<float>(y) + 0.5f - cy;
      const MarkPoint p{px * cosine + py * sine, -px * sine + py * cosine};
      float nearest = std::numeric_limits<float>::max();
      for (const auto& [a, e] : strokes) nearest = std::min(nearest, segment_distance(p, a, e));
      const float c = std::clamp(0.5f - (nearest - 41.5f * d), 0.0f, 1.0f);
      if (c <= 0.0f) continue;
      std::uint32_t& px_ref = canvas.at(x, y);
      px_ref = vimra::paint::under(px_ref, static_cast<std::uint32_t>(c * 255.0f), colour);
    }
  }
  canvas.grow_damage(box);
}

}  // namespace qorvat::ui
