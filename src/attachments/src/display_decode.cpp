/*
 * Chooses a decoder by attachment kind, file name and leading bytes, and supplies the steps the
 * decoders share. Those steps turn an 8-bit picture upright, shrink it cheaply by a whole factor,
 * and bring linear samples to the final size before square-root encoding them. An attachment that
 * cannot be shown yields an empty result, not an error.
 */
#include "qorvat/attachments/display_image.hpp"

#include <algorithm>
#include <cmath>

#include "display_steps.hpp"
#include "hespur/camera_raw.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {
namespace detail {

DisplayImage finish_display(std::vector<float> linear, std::uint64_t w, std::uint64_t h, std::uint64_t max_side,
                            std::uint32_t source_width, std::uint32_t source_height) {
  const PixelSize target = display_target_size(w, h, max_side);
  DisplayImage out;
  out.rgb = target.width == w && target.height == h ? std::move(linear)
                                                   : resample_area_average(linear, w, h, target.width, target.height);
  // Encoding must follow the resampling, since averages are right only on linear values.
  encode_square_roots(out.rgb);
  out.width = target.width;
  out.height = target.height;
  out.source_width = source_width;
  out.source_height = source_height;
  return out;
}

Rgb8Picture apply_orientation(Rgb8Picture in, std::uint16_t o) {
  if (o < 2 || o > 8) return in;
  const std::size_t sw = in.width, sh = in.height;
  const bool swap = orientation_swaps_sides(o);
  // A swap exchanges the sides and the recorded source sides together, while the byte count stays
  // the same.
  Rgb8Picture out{base::Bytes(in.rgb.size()), static_cast<std::uint32_t>(swap ? sh : sw),
                  static_cast<std::uint32_t>(swap ? sw : sh), swap ? in.source_height : in.source_width,
                  swap ? in.source_width : in.source_height};
  for (std::size_t y = 0; y < out.height; ++y) {
    for (std::size_t x = 0; x < out.width; ++x) {
      std::size_t sx = x, sy = y;
      // For each output pixel this finds the stored pixel it comes from. With orientation 6, a 4 ×
      // 3 picture becomes 3 × 4, and output (0, 0) reads stored (0, 2), the bottom left corner: a
      // quarter turn clockwise.
      switch (o) {
        case 2: sx = sw - 1 - x; break;
        case 3: sx = sw - 1 - x; sy = sh - 1 - y; break;
        case 4: sy = sh - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = sh - 1 - x; break;
        case 7: sx = sw - 1 - y; sy = sh - 1 - x; break;
        case 8: sx = sw - 1 - y; sy = x; break;
        default: break;
      }
      const std::uint8_t* from = in.rgb.data() + (sy * sw + sx) * 3;
      std::uint8_t* to = out.rgb.data() + (y * out.width + x) * 3;
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return out;
}

Rgb8Picture reduce_to_fit(Rgb8Picture in, std::uint64_t bound_w, std::uint64_t bound_h) {
  if (in.width <= bound_w && in.height <= bound_h) return in;
  // Each side's ratio is rounded up and the larger one serves both, which keeps the proportions.
  // Fitting 1000 × 600 into 300 × 300 gives factors 4 and 2, so k = 4 and the result is 250 × 150.
  // Columns or rows left over after whole blocks are dropped: a width of 1001 also gives 250.
  const std::uint64_t k = std::max((in.width + bound_w - 1) / std::max<std::uint64_t>(bound_w, 1),
                                   (in.height + bound_h - 1) / std::max<std::uint64_t>(bound_h, 1));
  const std::size_t ow = std::max<std::uint64_t>(1, in.width / k), oh = std::max<std::uint64_t>(1, in.height / k);
  Rgb8Picture out{base::Bytes(ow * oh * 3), static_cast<std::uint32_t>(ow), static_cast<std::uint32_t>(oh),
                  in.source_width, in.source_height};
  for (std::size_t y = 0; y < oh; ++y) {
    for (std::size_t x = 0; x < ow; ++x) {
      std::uint64_t sum[3] = {0, 0, 0}, n = 0;
      // The upper limits matter when a side is shorter than k: its single block then covers just
      // the pixels that exist.
      for (std::size_t sy = y * k; sy < std::min<std::size_t>((y + 1) * k, in.height); ++sy) {
        const std::uint8_t* row = in.rgb.data() + sy * in.width * 3;
        for (std::size_t sx = x * k; sx < std::min<std::size_t>((x + 1) * k, in.width); ++sx, ++n) {
          for (int c = 0; c < 3; ++c) sum[c] += row[sx * 3 + c];
        }
      }
      // Adding n / 2 rounds to nearest. The mean is taken on the stored byte values, not in linear
      // light.
      for (int c = 0; c < 3; ++c) out.rgb[(y * ow + x) * 3 + c] = static_cast<std::uint8_t>((sum[c] + n / 2) / std::max<std::uint64_t>(n, 1));
    }
  }
  return out;
}

}  // namespace detail

namespace {

bool starts_with(base::ByteView bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool is_jxl(base::ByteView bytes, std::string_view name) {
  // The extension alone is enough, whatever the content; without it the leading bytes decide.
  // Lowercasing covers ASCII letters only, so the locale has no influence.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot + 1));
    std::ranges::transform(ext, ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (ext == "jxl") return true;
  }
  return starts_with(bytes, {0xFF, 0x0A}) || starts_with(bytes, {0x00, 0x00, 0x00, 0x0C, 0x4A, 0x58, 0x4C, 0x20});
}

}  // namespace

bool is_pdf(base::ByteView bytes) noexcept { return starts_with(bytes, {'%', 'P', 'D', 'F'}); }

double pdf_render_scale(double page_width, double page_height, std::uint64_t max_side) noexcept {
  // Fits the page's longer side to max_side but enlarges at most four times: 612 × 792 with
  // max_side 1584 gives 2, while 100 × 50 with max_side 1000 would need 10 and gets 4.
  return std::min(static_cast<double>(max_side) / std::max(page_width, page_height), 4.0);
}

std::optional<DisplayImage> decode_for_display(base::ByteView bytes, std::string_view name, types::AttachKind kind,
                                               const std::optional<std::filesystem::path>& path,
                                               std::uint64_t max_side) {
  if (max_side == 0) return std::nullopt;
  switch (kind) {
    case types::AttachKind::Document:
      return is_pdf(bytes) ? display_pdf(bytes, max_side) : std::nullopt;
    case types::AttachKind::Image:
      return is_jxl(bytes, name) ? display_jxl(bytes, max_side) : display_general(bytes, max_side);
    case types::AttachKind::RawImage: {
      // The raw reader works from the file itself, so the bytes passed in are not enough for this
      // kind.
      if (!path) return std::nullopt;
      const std::optional<hespur::RawImage> raw = hespur::read_camera_raw(*path);
      return raw ? display_camera_raw(*raw, max_side) : std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace qorvat::attachments
