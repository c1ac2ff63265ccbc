/*
 * Turns FreeType bitmaps into glyph images and resamples colour ones. Grey and mono bitmaps become
 * one-byte coverage masks directly, while BGRA goes through a float plane that can be scaled or
 * put through a matrix before it is made into bytes. The plane stays premultiplied all the way, so
 * that averaging weights colour by its alpha; the division by alpha comes once, in the last step.
 * In both planes and images, left and top give the offset from the glyph's origin, top counting
 * upwards.
 */
#include "colour_bitmap.hpp"

#include <algorithm>
#include <cmath>

namespace vimra::text {
namespace {

const std::uint8_t* bitmap_row(const FT_Bitmap& bitmap, unsigned int y) {
  // A negative pitch means rows flow upwards from the buffer's start.
  const std::uint8_t* base = bitmap.buffer;
  // The top row is then last in memory: with a pitch of -4 and 3 rows, row 0 starts at byte 8 and
  // row 2 at byte 0.
  if (bitmap.pitch < 0) base += static_cast<std::ptrdiff_t>(-bitmap.pitch) * (bitmap.rows - 1);
  return base + static_cast<std::ptrdiff_t>(bitmap.pitch) * y;
}

// Rounds halves away from zero, then clamps, so a colour that comes out slightly above its alpha
// ends at 255 and does not wrap.
std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

std::optional<GlyphImage> image_from_bitmap(const FT_Bitmap& bitmap, std::int32_t left,
                                            std::int32_t top) {
  GlyphImage image;
  image.left = left;
  image.top = top;
  image.width = bitmap.width;
  image.height = bitmap.rows;
  std::size_t pixels = std::size_t{bitmap.width} * bitmap.rows;
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
      image.content = ImageContent::mask;
      image.data.resize(pixels);
      for (unsigned int y = 0; y < bitmap.rows; ++y)
        std::copy_n(bitmap_row(bitmap, y), bitmap.width, image.data.data() + y * bitmap.width);
      return image;
    case FT_PIXEL_MODE_MONO:
      image.content = ImageContent::mask;
      image.data.resize(pixels);
      for (unsigned int y = 0; y < bitmap.rows; ++y) {
        const std::uint8_t* row = bitmap_row(bitmap, y);
        // The leftmost pixel is the highest bit of a byte: x = 10 reads byte 1 with the mask 0x80
        // >> 2 = 0x20.
        for (unsigned int x = 0; x < bitmap.width; ++x)
          image.data[y * bitmap.width + x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      }
      return image;
    case FT_PIXEL_MODE_BGRA:
      return image_from_plane(plane_from_bgra(bitmap, left, top));
    default:
      return std::nullopt;
  }
}

// Swaps blue and red into RGBA order and keeps the 0 to 255 range. The caller must pass a
// four-byte BGRA bitmap, as the pixel mode is not looked at here.
ColourPlane plane_from_bgra(const FT_Bitmap& bitmap, std::int32_t left, std::int32_t top) {
  ColourPlane plane{left, top, bitmap.width, bitmap.rows, {}};
  plane.rgba.resize(std::size_t{bitmap.width} * bitmap.rows * 4);
  float* out = plane.rgba.data();
  for (unsigned int y = 0; y < bitmap.rows; ++y) {
    const std::uint8_t* row = bitmap_row(bitmap, y);
    for (unsigned int x = 0; x < bitmap.width; ++x, out += 4) {
      const std::uint8_t* px = row + 4 * x;
      out[0] = px[2];
      out[1] = px[1];
      out[2] = px[0];
      out[3] = px[3];
    }
  }
  return plane;
}

std::optional<ColourPlane> scale_plane(const ColourPlane& plane, float scale,
                                       std::size_t max_pixels) {
  if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
  double w = std::round(static_cast<double>(plane.width) * scale),
         h = std::round(static_cast<double>(plane.height) * scale);
  // The limit is tested on doubles, before the sizes are cast to integers and before anything is
  // allocated. An empty plane ends here too, since its rounded size is 0.
  if (w < 1 || h < 1 || w * h > double(max_pixels)) return std::nullopt;
  ColourPlane out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.left = static_cast<std::int32_t>(std::lround(static_cast<double>(plane.left) * scale));
  out.top = static_cast<std::int32_t>(std::lround(static_cast<double>(plane.top) * scale));
  out.rgba.assign(std::size_t{out.width} * out.height * 4, 0.0f);
  // Each target pixel averages the source area it covers.
  const double fx = static_cast<double>(plane.width) / out.width,
               fy = static_cast<double>(plane.height) / out.height;
  // The steps fx and fy come from the rounded size, not from the scale, so the target grid covers
  // the source exactly: 10 pixels at 0.25 round to 3, and each target pixel spans 10 / 3 source
  // pixels.
  for (std::uint32_t ty = 0; ty < out.height; ++ty) {
    double y0 = ty * fy, y1 = y0 + fy;
    for (std::uint32_t tx = 0; tx < out.width; ++tx) {
      double x0 = tx * fx, x1 = x0 + fx;
      double acc[4] = {0, 0, 0, 0};
      for (auto sy = static_cast<std::uint32_t>(y0); sy < plane.height && sy < y1; ++sy) {
        // The weight is the overlap of source pixel and target box. With fx = 10 / 3, target pixel
        // 0 takes source pixels 0 to 2 whole and a third of pixel 3.
        double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (auto sx = static_cast<std::uint32_t>(x0); sx < plane.width && sx < x1; ++sx) {
          double wgt = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          const float* p = &plane.rgba[(std::size_t{sy} * plane.width + sx) * 4];
          for (int c = 0; c < 4; ++c) acc[c] += wgt * p[c];
        }
      }
      float* o = &out.rgba[(std::size_t{ty} * out.width + tx) * 4];
      for (int c = 0; c < 4; ++c) o[c] = static_cast<float>(acc[c] / (fx * fy));
    }
  }
  return out;
}

std::optional<ColourPlane> transform_plane(const ColourPlane& plane, const GlyphMatrix& m,
                                           std::size_t max_pixels) {
  double a = m[0], b = m[1], c = m[2], d = m[3];
  // The mapping back to the source divides by the determinant, so one near zero is refused; a NaN
  // in the matrix makes it non-finite and is refused as well.
  double det = a * d - b * c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-9 || plane.width == 0 || plane.height == 0)
    return std::nullopt;
  // The plane's corners in outline space (y upwards), then their box under the matrix.
  double l = plane.left, r = l + plane.width, t = plane.top, bt = t - double(plane.height);
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (double u : {l, r})
    for (double v : {bt, t}) {
      double x = a * u + b * v, y = c * u + d * v;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  // Rounding outwards keeps partly covered edge pixels: -0.3 to 4.2 becomes -1 to 5, a width of 6.
  double w = std::ceil(max_x) - std::floor(min_x), h = std::ceil(max_y) - std::floor(min_y);
  // Written as a negated test so that a NaN size fails it too.
  if (!(w >= 1 && h >= 1) || w * h > double(max_pixels)) return std::nullopt;
  ColourPlane out;
  out.left = static_cast<std::int32_t>(std::floor(min_x));
  out.top = static_cast<std::int32_t>(std::ceil(max_y));
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.rgba.assign(std::size_t{out.width} * out.height * 4, 0.0f);
  // Reads outside the plane give transparent black, which fades the borders out and lets the loop
  // below ask for neighbours without checking.
  auto sample = [&](long sx, long sy, int ch) -> double {
    if (sx < 0 || sy < 0 || sx >= long(plane.width) || sy >= long(plane.height)) return 0;
    return plane.rgba[(std::size_t(sy) * plane.width + std::size_t(sx)) * 4 + ch];
  };
  for (std::uint32_t row = 0; row < out.height; ++row) {
    for (std::uint32_t col = 0; col < out.width; ++col) {
      double x = out.left + col + 0.5, y = out.top - (row + 0.5);
      // Each target centre goes through the inverse matrix to its source point, so every target
      // pixel gets a value and no holes appear.
      double u = (d * x - b * y) / det, v = (-c * x + a * y) / det;
      double sx = u - l - 0.5, sy = (t - v) - 0.5;  // source pixel centres, y downwards
      // The floor comes before the cast because a cast cuts towards zero: sx = -0.25 must give
      // pixel -1 with ax = 0.75, not pixel 0.
      double fx = std::floor(sx), fy = std::floor(sy);
      double ax = sx - fx, ay = sy - fy;
      auto ix = static_cast<long>(fx), iy = static_cast<long>(fy);
      float* o = &out.rgba[(std::size_t{row} * out.width + col) * 4];
      for (int ch = 0; ch < 4; ++ch) {
        double top_mix = sample(ix, iy, ch) * (1 - ax) + sample(ix + 1, iy, ch) * ax;
        double bottom_mix = sample(ix, iy + 1, ch) * (1 - ax) + sample(ix + 1, iy + 1, ch) * ax;
        o[ch] = static_cast<float>(top_mix * (1 - ay) + bottom_mix * ay);
      }
    }
  }
  return out;
}

GlyphImage image_from_plane(const ColourPlane& plane) {
  GlyphImage image;
  image.left = plane.left;
  image.top = plane.top;
  image.width = plane.width;
  image.height = plane.height;
  image.content = ImageContent::colour;
  image.data.resize(std::size_t{plane.width} * plane.height * 4);
  for (std::size_t i = 0; i < image.data.size(); i += 4) {
    const float* p = &plane.rgba[i];
    std::uint8_t alpha = to_byte(p[3]);
    image.data[i + 3] = alpha;
    // Divides the alpha out again: 64 at alpha 128 gives 127.5, stored as 128. The test on the
    // rounded alpha also keeps a p[3] of 0 out of the division.
    for (int c = 0; c < 3; ++c) image.data[i + c] = alpha == 0 ? 0 : to_byte(p[c] * 255.0f / p[3]);
  }
  return image;
}

}  // namespace vimra::text
