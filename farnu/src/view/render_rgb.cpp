/*
 * Renders the first plane of a document to interleaved 32-bit RGB, and turns or crops such images.
 * Both render calls start with plane_input, which checks the sizes and unpacks the samples. Then
 * either the binned path or, for a 2 x 2 mosaic, a demosaic runs, followed by colour conversion.
 * Orientation is applied last, so the steps before it work in the plane's own row order. Cropping
 * is a separate call on a finished buffer.
 */
#include "farnu/render_rgb.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <limits>

#include "base/format.hpp"
#include "farnu/debayer.hpp"
#include "farnu/image_description.hpp"
#include "farnu/limits.hpp"
#include "qxd/tensor_unpack.hpp"
#include "qxd/visual/graph_sections.hpp"

namespace farnu {

namespace {

// What every rendering of the first plane starts from, once its sizes are known
// to agree with its samples.
struct PlaneInput {
  // Points into the caller's document, as the tile's colours do, so the document must outlive this
  // struct and stay unchanged.
  const qxd::VisualPlane* plane = nullptr;
  std::uint32_t width = 0, height = 0;
  // One plane of values for a mosaic, three planes end to end otherwise; there may be more than
  // the rendering needs.
  std::vector<std::uint16_t> samples;
  std::optional<CfaTile> tile;  // a mosaic's; spans the plane's pattern bytes
  std::optional<Mat3> matrix;   // none renders with the identity
};

float baseline_of(const qxd::VisualDocument& doc) { return doc.capture ? doc.capture->baseline : 0.0f; }

// The sizes, the tile and the sample count are checked before the samples are
// unpacked, so a plane whose numbers disagree is refused without reading past
// anything or allocating for a size its data does not back.
std::expected<PlaneInput, std::string> plane_input(const qxd::VisualDocument& doc) {
  if (doc.planes.empty()) return std::unexpected(std::string("document has no planes"));
  PlaneInput in;
  in.plane = &doc.planes.front();
  const qxd::VisualPlane& p = *in.plane;
  constexpr auto kMaxSide = std::numeric_limits<std::uint32_t>::max();
  // Bounding both sides here makes the 32-bit casts below exact.
  if (p.width == 0 || p.height == 0 || p.width > kMaxSide || p.height > kMaxSide) {
    return std::unexpected(base::format("a plane of {}×{} photosites", p.width, p.height));
  }
  in.width = static_cast<std::uint32_t>(p.width);
  in.height = static_cast<std::uint32_t>(p.height);
  std::uint64_t planes = 1;
  if (p.cfa) {
    const qxd::CfaPattern& cfa = *p.cfa;
    // The tile's sides are tested against the plane before they are multiplied. Only the first two
    // shape entries are used, and there must be a colour byte for each cell: four for a 2 x 2
    // tile.
    if (cfa.shape.size() < 2 || cfa.shape[0] == 0 || cfa.shape[1] == 0 || cfa.shape[0] > p.height ||
        cfa.shape[1] > p.width || cfa.bytes.size() < cfa.shape[0] * cfa.shape[1]) {
      return std::unexpected(
          base::format("bad mosaic tile shape {} with {} colours", qxd::shape_text(cfa.shape), cfa.bytes.size()));
    }
    in.tile = CfaTile{static_cast<std::uint32_t>(cfa.shape[0]), static_cast<std::uint32_t>(cfa.shape[1]),
                      std::span<const std::uint8_t>(cfa.bytes.data(), cfa.shape[0] * cfa.shape[1])};
  } else {
    if (p.channels.size() < 3) {
      return std::unexpected(base::format("need ≥3 channels for an RGB rendering, got {}", p.channels.size()));
    }
    planes = 3;
  }
  if (auto fits = check_picture_size(p.width, p.height, planes * sizeof(std::uint16_t)); !fits) {
    return std::unexpected(fits.error());
  }
  const auto* tensor = std::get_if<qxd::BitPackedTensor>(&p.samples);
  if (!tensor) return std::unexpected(std::string("the plane's samples are still compressed"));
  std::uint64_t count = 1;
  // A tensor with no dimensions counts as one value. Overflow is refused, because a wrapped
  // product says nothing about the real size.
  for (std::uint64_t d : tensor->shape) {
    if (__builtin_mul_overflow(count, d, &count)) return std::unexpected(std::string("a sample tensor too large"));
  }
  const std::uint64_t need = planes * p.width * p.height;
  // Only a shortage is refused, so a plane with a fourth channel passes and its extra samples are
  // left over.
  if (count < need) {
    return std::unexpected(base::format("{} samples for {} plane(s) of {}×{}", count, planes, p.width, p.height));
  }
  auto samples = qxd::unpack_u16(*tensor);
  if (!samples) return std::unexpected(samples.error());
  in.samples = std::move(*samples);
  in.matrix = render_matrix_for(doc.characterization, baseline_of(doc));
  return in;
}

// Uses the first parameter of the display graph's orientation step. With no graph, no such step or
// no parameters, the image passes through as it is.
RenderedRgb oriented(const qxd::VisualDocument& doc, RenderedRgb image) {
  const auto params = view_step_params(doc, "orientation");
  if (!params || params->empty()) return image;
  return apply_orientation(std::move(image), orientation_from_param((*params)[0]));
}

// Renders without demosaicing. Both branches build coefficients from the plane's levels and the
// matrix, then let a row converter fill the output. They differ in the weights: 1 for each channel
// of an RGB plane, and weights derived from the tile's colours for a mosaic.
std::expected<RenderedRgb, std::string> binned(const qxd::VisualDocument& doc, const PlaneInput& in) {
  const qxd::VisualPlane& p = *in.plane;
  RenderedRgb out;
  if (!in.tile) {
    constexpr double kEach[3] = {1.0, 1.0, 1.0};
    auto c = channel_coefficients(3, p.black, p.white, in.matrix, kEach);
    if (!c) return std::unexpected(c.error());
    // Distance in samples from one channel's plane to the next.
    const std::size_t stride = std::size_t{in.width} * in.height;
    if (auto ok = planar_rgb_rows(out, in.samples, stride, in.width, in.height, *c); !ok) {
      return std::unexpected(ok.error());
    }
  } else {
    const std::vector<double> weights = cfa_weights(in.tile->colours);
    auto c = channel_coefficients(weights.size(), p.black, p.white, in.matrix, weights);
    if (!c) return std::unexpected(c.error());
    if (auto ok = bin_cfa_rows(out, in.samples, in.width, in.height, *in.tile, *c); !ok) {
      return std::unexpected(ok.error());
    }
  }
  return oriented(doc, std::move(out));
}

// Saturating truncation of a non-negative product to an unsigned size.
std::uint64_t scaled(std::uint64_t v, float scale) {
  const float f = static_cast<float>(v) * scale;
  // The negated test sends NaN to 0 as well, which a plain f <= 0 would let through to the cast.
  if (!(f > 0.0f)) return 0;
  // As a float this literal rounds to 2^64, the first value the cast cannot hold, so the
  // comparison must include equality.
  if (f >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(f);
}

// Orientations 2 to 4 keep the size: pixels swap in place, rows on the pool.
void turn_in_place(RenderedRgb& image, std::uint16_t orientation) {
  const std::size_t w = image.width, h = image.height, row = 3 * w;
  std::int32_t* d = image.samples.data();
  auto swap_pixels = [](std::int32_t* a, std::int32_t* b) { std::swap_ranges(a, a + 3, b); };
  auto mirror_row = [&](std::int32_t* r) {
    // Stopping at w / 2 leaves the middle pixel of an odd width in place; going on would swap the
    // pairs back.
    for (std::size_t x = 0; x < w / 2; ++x) swap_pixels(r + 3 * x, r + 3 * (w - 1 - x));
  };
  if (orientation == 2) {
    tbb::parallel_for(std::size_t{0}, h, [&](std::size_t y) { mirror_row(d + y * row); });
    return;
  }
  // 3 and 4 pair row y with row h - 1 - y; 3 also mirrors both (and the middle row).
  tbb::parallel_for(std::size_t{0}, (h + 1) / 2, [&](std::size_t y) {
    std::int32_t* top = d + y * row;
    std::int32_t* bottom = d + (h - 1 - y) * row;
    // With an odd height the middle row meets itself: for h = 5, y = 2 pairs with 5 - 1 - 2 = 2.
    // It must not be swapped with itself, as swap_ranges needs separate ranges, and a second
    // mirror would undo the first.
    if (top != bottom) std::swap_ranges(top, top + row, bottom);
    if (orientation == 3) {
      mirror_row(top);
      if (top != bottom) mirror_row(bottom);
    }
  });
}

}  // namespace

// The first node with a matching op wins. The span points into doc and is valid only while that
// node's parameters are. No step gives nullopt but a step without parameters gives an empty span,
// so callers must test both before reading an element.
std::optional<std::span<const float>> view_step_params(const qxd::VisualDocument& doc, std::string_view op) {
  const qxd::ViewGraph* graph = qxd::display_graph(doc);
  if (!graph) return std::nullopt;
  for (const qxd::GraphNode& node : graph->nodes) {
    if (node.op == op) return std::span<const float>(node.params);
  }
  return std::nullopt;
}

std::expected<RenderedRgb, std::string> render_rgb_binned(const qxd::VisualDocument& doc) {
  auto in = plane_input(doc);
  if (!in) return std::unexpected(in.error());
  return binned(doc, *in);
}

// Demosaics 2 x 2 mosaics at full size. Other planes take the binned path, and then progress is
// not called at all. On success the reports rise from 0.04 to 0.80, not to 1; on an error they
// stop at the last stage reached.
std::expected<RenderedRgb, std::string> render_rgb_rcd(const qxd::VisualDocument& doc,
                                                       const std::function<void(float)>& progress) {
  auto in = plane_input(doc);
  if (!in) return std::unexpected(in.error());
  if (!in->tile || in->tile->rows != 2 || in->tile->columns != 2) return binned(doc, *in);
  auto report = [&](float f) {
    if (progress) progress(f);
  };
  report(0.04f);
  // The 2 x 2 test above guarantees the four colours that first<4>() requires.
  const CfaColourAt colour(in->tile->colours.first<4>());
  std::vector<std::uint16_t> rgb16 = mosaic_rgb16(in->samples, in->width, in->height, colour);
  // The mosaic has been expanded into rgb16, so its memory is released before the demosaic. The
  // tile's colours lie in the document, not in this vector, and stay valid.
  std::vector<std::uint16_t>().swap(in->samples);
  report(0.12f);
  if (auto ok = rcd_demosaic(rgb16, in->width, in->height, colour); !ok) return std::unexpected(ok.error());
  report(0.60f);
  constexpr double kEach[3] = {1.0, 1.0, 1.0};
  const qxd::VisualPlane& p = *in->plane;
  // After the demosaic each pixel has all three channels, so the weights are 1, as for an RGB
  // plane.
  auto c = channel_coefficients(3, p.black, p.white, in->matrix, kEach);
  if (!c) return std::unexpected(c.error());
  RenderedRgb out;
  if (auto ok = convert_rgb16_rows(out, rgb16, in->width, in->height, *c); !ok) return std::unexpected(ok.error());
  std::vector<std::uint16_t>().swap(rgb16);
  report(0.76f);
  out = oriented(doc, std::move(out));
  report(0.80f);
  return out;
}

// Values outside 2 to 8, empty images and images whose sample count does not fit their size come
// back untouched. Orientations 2 to 4 reuse the buffer, while 5 to 8 exchange width and height and
// need a second one.
RenderedRgb apply_orientation(RenderedRgb image, std::uint16_t orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const auto w = static_cast<std::ptrdiff_t>(image.width), h = static_cast<std::ptrdiff_t>(image.height);
  if (w == 0 || h == 0 || image.samples.size() != static_cast<std::size_t>(3 * w * h)) return image;
  if (orientation <= 4) {
    turn_in_place(image, orientation);
    return image;
  }
  // The input pixel of output (y, x) is first + y × down + x × across, in pixels.
  std::ptrdiff_t first = 0, down = 0, across = 0;
  // Example for 6 with w = 3, h = 2: first is 3, down 1 and across -3. Output row 0 reads input
  // pixels 3 and 0, the left column from the bottom up, which is a quarter turn clockwise. The
  // steps can be negative, hence the signed type.
  switch (orientation) {
    case 5: first = 0, down = 1, across = w; break;
    case 6: first = (h - 1) * w, down = 1, across = -w; break;
    case 7: first = (h - 1) * w + w - 1, down = -1, across = -w; break;
    // Only 8 is left here, since lower values and those out of range have already returned.
    default: first = w - 1, down = -1, across = w; break;
  }
  RenderedRgb out;
  out.width = image.height;
  out.height = image.width;
  out.samples.resize(image.samples.size());
  const std::ptrdiff_t ow = out.width, oh = out.height;
  const std::int32_t* src = image.samples.data();
  std::int32_t* dst = out.samples.data();
  // Blocks of output keep a turned read within a few cache lines per row.
  constexpr std::ptrdiff_t kBlock = 32;
  // Each task owns whole bands of 32 output rows, so no two tasks write the same pixel. The band
  // count rounds up: 70 rows make 3 bands, the last with 6 rows.
  tbb::parallel_for(tbb::blocked_range<std::ptrdiff_t>(0, (oh + kBlock - 1) / kBlock),
                    [&](const tbb::blocked_range<std::ptrdiff_t>& bands) {
                      for (std::ptrdiff_t band = bands.begin(); band != bands.end(); ++band) {
                        const std::ptrdiff_t y0 = band * kBlock, y1 = std::min(oh, y0 + kBlock);
                        for (std::ptrdiff_t x0 = 0; x0 < ow; x0 += kBlock) {
                          const std::ptrdiff_t x1 = std::min(ow, x0 + kBlock);
                          for (std::ptrdiff_t y = y0; y < y1; ++y) {
                            std::int32_t* o = dst + 3 * (y * ow);
                            const std::ptrdiff_t row = first + y * down;
                            for (std::ptrdiff_t x = x0; x < x1; ++x) {
                              const std::int32_t* s = src + 3 * (row + x * across);
                              o[3 * x] = s[0];
                              o[3 * x + 1] = s[1];
                              o[3 * x + 2] = s[2];
                            }
                          }
                        }
                      }
                    });
  return out;
}

// The selection is given in the coordinates of its reference size and is scaled to this buffer.
// Without a selection the whole buffer is copied. A selection that scales to nothing is a success
// with a zero side and no samples, so callers must expect an empty image.
std::expected<RenderedRgb, std::string> crop_rgb_to_view(const std::optional<CropSelection>& crop,
                                                        std::span<const std::int32_t> samples, std::uint32_t width,
                                                        std::uint32_t height) {
  if (samples.size() != std::size_t{width} * height * 3) {
    return std::unexpected(base::format("linear buffer {} != {}×{}×3", samples.size(), width, height));
  }
  RenderedRgb out;
  if (!crop) {
    out.width = width;
    out.height = height;
    out.samples.assign(samples.begin(), samples.end());
    return out;
  }
  // A reference side of 0 is treated as 1 to avoid dividing by zero.
  const float sx = static_cast<float>(width) / static_cast<float>(std::max<std::uint64_t>(crop->reference_width, 1));
  const float sy = static_cast<float>(height) / static_cast<float>(std::max<std::uint64_t>(crop->reference_height, 1));
  // Edges are truncated and the far ones held to the buffer. With a reference width of 4000 and a
  // buffer width of 1000, x0 = 1002 becomes 250, and x1 = 5000 becomes 1250 and then 1000.
  const std::uint64_t x0 = scaled(crop->x0, sx), x1 = std::min<std::uint64_t>(width, scaled(crop->x1, sx));
  const std::uint64_t y0 = scaled(crop->y0, sy), y1 = std::min<std::uint64_t>(height, scaled(crop->y1, sy));
  // Comparing first keeps a reversed or outlying selection from wrapping the unsigned difference.
  out.width = x1 > x0 ? static_cast<std::uint32_t>(x1 - x0) : 0;
  out.height = y1 > y0 ? static_cast<std::uint32_t>(y1 - y0) : 0;
  if (out.width == 0 || out.height == 0) return out;
  out.samples.reserve(std::size_t{out.width} * out.height * 3);
  for (std::uint64_t y = y0; y < y1; ++y) {
    // Here x0 < x1 <= width and y < y1 <= height, so the span stays inside samples, whose length
    // was checked at the start.
    const auto row = samples.subspan((y * width + x0) * 3, std::size_t{out.width} * 3);
    out.samples.insert(out.samples.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace farnu
