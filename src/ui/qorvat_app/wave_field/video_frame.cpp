/*
 * Scales video frames into boxes on the canvas and composites them beneath what is already drawn
 * there. A frame's stated size is checked against its byte count before its pixels are read, then
 * it is fitted with its proportions kept and sampled without smoothing. Because painting goes
 * under existing pixels, the picture meant to be in front has to be drawn first. The small
 * picture's box is worked out from the canvas width and the call box.
 */
#include "qorvat/ui/qorvat_app/wave_field/video_frame.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/qorvat_app/wave_field/field_under.hpp"
#include "vimra/paint/colour.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::PixelRect;

// a × b × c, or none when it does not fit in 64 bits.
std::optional<std::uint64_t> checked_product(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t ab = 0, abc = 0;
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
  return abc;
}

// The frame's byte counts agree with its stated size.
bool frame_whole(const wave::VideoFrame& f) {
  // Zero sizes are refused here since the scaling divides by width and height. Surplus bytes are
  // accepted.
  if (f.width == 0 || f.height == 0) return false;
  const auto rgb = checked_product(f.width, f.height, 3);
  return rgb && f.rgb.size() >= *rgb;
}

// The frame's mask when it covers every 2 × 2 block; a shorter one is ignored.
const base::Bytes* whole_mask(const wave::VideoFrame& f) {
  if (!f.mask) return nullptr;
  // Halving rounds down, so an odd last column or row belongs to no block: 33 × 17 needs 16 · 8 =
  // 128 bytes.
  const auto blocks = checked_product(f.width / 2, f.height / 2, 1);
  return blocks && f.mask->size() >= *blocks ? &*f.mask : nullptr;
}

// [from, from + n) cut to [0, limit).
std::pair<std::size_t, std::size_t> cut_span_to(std::int64_t from, std::uint64_t n, std::size_t limit) {
  const auto lim = static_cast<std::int64_t>(limit);
  const std::int64_t lo = std::clamp<std::int64_t>(from, 0, lim);
  const std::int64_t end = n > static_cast<std::uint64_t>(lim) ? lim : std::clamp<std::int64_t>(from + static_cast<std::int64_t>(n), 0, lim);
  return {static_cast<std::size_t>(lo), static_cast<std::size_t>(std::max(lo, end))};
}

}  // namespace

// Returns the rectangle drawn, or an empty one with the canvas and its damage untouched.
PixelRect draw_video_frame(const vimra::paint::Canvas& canvas, std::int64_t x, std::int64_t y, std::size_t box_width,
                           std::size_t box_height, const wave::VideoFrame& frame, bool top_aligned) {
  if (box_width == 0 || box_height == 0 || canvas.empty() || !frame_whole(frame)) return {};
  const std::uint64_t w = frame.width, h = frame.height, bw = box_width, bh = box_height;
  std::uint64_t drawn_w = 0, drawn_h = 0;
  // Compares bh / h with bw / w by cross-multiplying, which avoids rounding. The smaller scale
  // decides, so the frame fits in both directions.
  if (bh * w < bw * h) {
    drawn_h = bh;
    drawn_w = std::max<std::uint64_t>(1, bh * w / h);
  } else {
    drawn_w = bw;
    drawn_h = std::max<std::uint64_t>(1, bw * h / w);
  }
  const std::int64_t x0 = x + static_cast<std::int64_t>((bw - drawn_w) / 2);
  const std::int64_t y0 = top_aligned ? y : y + static_cast<std::int64_t>((bh - drawn_h) / 2);
  const auto [cx0, cx1] = cut_span_to(x0, drawn_w, canvas.width());
  const auto [cy0, cy1] = cut_span_to(y0, drawn_h, canvas.height());
  const PixelRect drawn{cx0, cy0, cx1, cy1};
  if (drawn.empty()) return {};

  const std::size_t mask_stride = frame.width / 2, mask_rows = frame.height / 2;
  const base::Bytes* mask = whole_mask(frame);
  // Source columns are the same for each row, so the divisions are done once per column.
  std::vector<std::uint32_t> source_col(cx1 - cx0);
  for (std::size_t px = cx0; px < cx1; ++px) {
    const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(px) - x0);
    source_col[px - cx0] = static_cast<std::uint32_t>(c * w / drawn_w);
  }
  // Each frame row is turned into canvas colours once, however many canvas
  // rows sample it.
  std::vector<std::uint32_t> colours(frame.width);
  // No frame row has this index, so the first pass converts.
  std::size_t converted = SIZE_MAX;
  for (std::size_t py = cy0; py < cy1; ++py) {
    const auto r = static_cast<std::uint64_t>(static_cast<std::int64_t>(py) - y0);
    const auto fy = static_cast<std::size_t>(r * h / drawn_h);
    if (fy != converted) {
      const std::uint8_t* src = frame.rgb.data() + fy * w * 3;
      for (std::size_t i = 0; i < colours.size(); ++i, src += 3) {
        // The XOR inverts the three channels, as the canvas stores them: white turns into
        // 0xFF000000.
        colours[i] = 0xFF000000u | ((std::uint32_t{src[0]} << 16 | std::uint32_t{src[1]} << 8 | src[2]) ^ 0xFFFFFFu);
      }
      converted = fy;
    }
    // An odd last row has no mask row and is drawn unmasked.
    const std::uint8_t* mask_row = mask != nullptr && fy / 2 < mask_rows ? mask->data() + (fy / 2) * mask_stride : nullptr;
    std::uint32_t* row = canvas.row(py).data();
    const std::uint32_t* cols = source_col.data();
    for (std::size_t px = cx0; px < cx1; ++px) {
      const std::uint32_t d = row[px];
      if (vimra::paint::is_opaque(d)) continue;
      const std::uint32_t fx = cols[px - cx0];
      if (mask_row != nullptr && fx / 2 < mask_stride && mask_row[fx / 2] != 0) continue;
      // A translucent pixel keeps its own colour and takes the frame's in the remaining room.
      row[px] = field::under_premultiplied(d, colours[fx]);
    }
  }
  // Covers the whole rectangle, including pixels skipped by the mask or as opaque.
  canvas.grow_damage(drawn);
  return drawn;
}

PictureBox picture_in_picture_box(std::size_t canvas_width, std::size_t box_top, std::size_t box_height) {
  const std::size_t side = std::max<std::size_t>(16, std::min(canvas_width, box_height) / 4);
  const std::size_t margin = side / 8;
  PictureBox box;
  box.side = side;
  box.x = static_cast<std::int64_t>(canvas_width) - static_cast<std::int64_t>(side + margin);
  // The comparison keeps the unsigned subtraction from wrapping when the box is too low.
  const std::size_t room = box_height > side + margin ? box_height - side - margin : 0;
  box.y = static_cast<std::int64_t>(box_top + room);
  return box;
}

void draw_call_pictures(const vimra::paint::Canvas& canvas, const PixelRect& call_box, const wave::PictureSlot& picture,
                        const std::optional<wave::VideoFrame>& main) {
  // Drawn before the main picture: its opaque pixels then make the main one skip them.
  picture.read([&](const std::optional<wave::VideoFrame>& small) {
    if (!small) return;
    const PictureBox at = picture_in_picture_box(canvas.width(), call_box.min_y, call_box.height());
    draw_video_frame(canvas, at.x, at.y, at.side, at.side, *small, false);
  });
  if (main) {
    draw_video_frame(canvas, static_cast<std::int64_t>(call_box.min_x), static_cast<std::int64_t>(call_box.min_y),
                     call_box.width(), call_box.height(), *main, true);
  }
}

}  // namespace qorvat::ui
