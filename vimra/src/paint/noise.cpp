#include "vimra/paint/noise.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "vimra/paint/span.hpp"
#include "vimra/par/row_bands.hpp"

namespace vimra::paint {
namespace {

constexpr std::uint64_t kRightStep = 12345678942ull;
constexpr std::uint64_t kLeftStep = 0ull - 12345678942ull;
constexpr std::uint64_t kFleckBelow = 0x00FFFFFFFFFFFFFFull;
constexpr std::size_t kBatch = 64;

// One part's generator: a 64-bit state and a per-channel jitter.
struct Chain {
  std::uint64_t s;
  std::uint32_t j;
  std::uint64_t step;
  std::uint32_t colour;

  Chain(std::int64_t y, std::int64_t origin, std::int64_t half, std::uint64_t start, std::uint64_t step,
        std::uint32_t colour)
      : step(step), colour(colour) {
    const std::uint64_t offset = static_cast<std::uint64_t>(y) - (static_cast<std::uint64_t>(origin) + static_cast<std::uint64_t>(half));
    s = offset * 0x9E3779B94517B397ull ^ 0xDEADBEEF01234567ull;
    j = static_cast<std::uint32_t>(start + s) & 0xF071F;
  }

  void advance() {
    const std::uint64_t before = s;
    s = (std::rotl(s, 13) + step) ^ before;
    if (s < kFleckBelow) [[unlikely]] {
      j = static_cast<std::uint32_t>(s >> 8) & 0x3F1F7F;  // an occasional brighter fleck
    } else {
      // A random walk per channel: red 0..15, green 0..7, blue 0..31.
      j = (((j + (static_cast<std::uint32_t>(s) & 0x10101)) & 0xF071F) -
           (static_cast<std::uint32_t>(s >> 5) & 0x10101)) & 0xF071F;
    }
  }

  std::uint32_t next() {
    advance();
    return ~(colour + j) | 0xFF000000u;
  }
};

// Paints `count` pixels of each part: the right part into [right_at, …) left to
// right, the left part into […, left_end) right to left. The two chains are
// independent and advance in the same loop, so their steps overlap.
void paint_parts(std::span<std::uint32_t> row, Chain& right, std::size_t right_at, std::size_t right_count,
                 Chain& left, std::size_t left_end, std::size_t left_count) {
  std::array<std::uint32_t, kBatch> rb, lb;
  while (right_count > 0 && left_count > 0) {
    const std::size_t m = std::min({kBatch, right_count, left_count});
    for (std::size_t i = 0; i < m; ++i) {
      rb[i] = right.next();
      lb[m - 1 - i] = left.next();
    }
    blend_span_under(row.subspan(right_at, m), std::span(rb).first(m));
    blend_span_under(row.subspan(left_end - m, m), std::span(lb).first(m));
    right_at += m;
    right_count -= m;
    left_end -= m;
    left_count -= m;
  }
  while (right_count > 0) {
    const std::size_t m = std::min(kBatch, right_count);
    for (std::size_t i = 0; i < m; ++i) rb[i] = right.next();
    blend_span_under(row.subspan(right_at, m), std::span(rb).first(m));
    right_at += m;
    right_count -= m;
  }
  while (left_count > 0) {
    const std::size_t m = std::min(kBatch, left_count);
    for (std::size_t i = 0; i < m; ++i) lb[m - 1 - i] = left.next();
    blend_span_under(row.subspan(left_end - m, m), std::span(lb).first(m));
    left_end -= m;
    left_count -= m;
  }
}

}  // namespace

void fill_noise_under(const Canvas& canvas, const std::optional<PixelRect>& clip, bool keep_edge,
                      std::optional<std::size_t> split_x, std::int64_t right_origin,
                      std::optional<std::int64_t> left_origin, std::uint64_t start,
                      std::optional<std::uint32_t> colour) {
  const std::size_t width = canvas.width(), height = canvas.height();
  if (width < 2 || height < 2) return;
  PixelRect r = canvas.clip(clip);
  if (!keep_edge) {
    r = {std::min(r.min_x + 1, r.max_x), std::min(r.min_y + 1, r.max_y),
         std::max(r.max_x - std::min<std::size_t>(r.max_x, 1), r.min_x),
         std::max(r.max_y - std::min<std::size_t>(r.max_y, 1), r.min_y)};
  }
  if (r.empty()) return;
  canvas.grow_damage(r);

  const std::uint32_t base = colour.value_or(kNoiseColour);
  const std::size_t split = split_x ? std::min(*split_x, width) : width / 2;
  const std::int64_t right_from = right_origin, left_from = left_origin.value_or(right_origin);
  const std::int64_t half = static_cast<std::int64_t>(height / 2);

  par::paint_row_bands(canvas.pixels(), width, r.min_y, r.max_y, [&](std::size_t y, std::span<std::uint32_t> row) {
    const std::int64_t yy = static_cast<std::int64_t>(y);
    Chain right(yy, right_from, half, start, kRightStep, base);
    Chain left(yy, left_from, half, start, kLeftStep, base);
    // Both parts start at the split whatever the clip: steps between the split
    // and the clip are generated and dropped, so a clipped repaint matches the
    // full frame.
    const std::size_t right_at = std::clamp(split, r.min_x, r.max_x);
    const std::size_t left_end = std::clamp(split, r.min_x, r.max_x);
    for (std::size_t skip = split; skip < right_at; ++skip) right.advance();
    for (std::size_t skip = left_end; skip < split; ++skip) left.advance();
    paint_parts(row, right, right_at, r.max_x - right_at, left, left_end, left_end - r.min_x);
  });
}

}  // namespace vimra::paint
