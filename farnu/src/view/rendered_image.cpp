/*
 * Builds what a viewer needs from one image: raw samples, linear and display pixels, levels,
 * gains, title and info lines. render_image_document does the work. The file entry adds TIFF tags
 * and the file size and asks for size limiting, while the decoded-picture entry first turns floats
 * into a linear document and keeps the full size. The document is only read until the end, when it
 * moves into a shared const pointer.
 */
#include "farnu/rendered_image.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/format.hpp"
#include "farnu/convert.hpp"
#include "farnu/display_mapping.hpp"
#include "farnu/image_description.hpp"
#include "farnu/image_info.hpp"
#include "farnu/limits.hpp"
#include "farnu/plane_set.hpp"
#include "farnu/render_rgb.hpp"
#include "qxd/tensor_unpack.hpp"

namespace farnu {

namespace {

// The first three values of a level list; a missing second or third repeats the
// first.
std::array<float, 3> three_levels(const std::vector<float>& list) {
  // The list must not be empty; render_image_document refuses empty level lists before it calls
  // this.
  const float a = list[0];
  return {a, list.size() > 1 ? list[1] : a, list.size() > 2 ? list[2] : a};
}

}  // namespace

std::expected<RenderedImage, std::string> render_image_document(qxd::VisualDocument doc,
                                                                std::optional<TiffCharacterization> tags,
                                                                std::string name, std::uint64_t file_size,
                                                                bool limit_size) {
  if (doc.planes.empty()) return std::unexpected(std::string("document has no planes"));
  const qxd::VisualPlane& plane = doc.planes.front();
  if (plane.black.empty() || plane.white.empty()) return std::unexpected(std::string("empty black or white level list"));

  RenderedImage out;
  if (auto exposure = view_step_params(doc, "exposure"); exposure && !exposure->empty()) {
    out.exposure = (*exposure)[0];
    // A NaN or infinite exposure stays in the field but is marked as not present.
    out.exposure_present = std::isfinite(out.exposure) ? 1 : 0;
  }
  // The rendering checks the plane's sizes, tile and samples against each other.
  auto linear = render_rgb_binned(doc);
  if (!linear) return std::unexpected(linear.error());

  out.black = three_levels(plane.black);
  out.white = three_levels(plane.white);
  // The result lies between 1 and 16: a depth of 0 becomes 1 and a depth of 32 becomes 16.
  out.display_bits = plane.depth == 0 ? 1 : std::min<std::uint64_t>(plane.depth, 16);
  if (auto o = view_step_params(doc, "orientation"); o && !o->empty()) out.orientation = orientation_from_param((*o)[0]);

  const auto& tensor = std::get<qxd::BitPackedTensor>(plane.samples);  // a compressed plane fails to render
  // The rendering unpacked a copy of its own and dropped it, so the samples are unpacked again
  // here. They keep the plane's layout, without the orientation step, which is why source_width is
  // stored apart from the rendered width.
  auto raw = qxd::unpack_u16(tensor);
  if (!raw) return std::unexpected(raw.error());
  out.raw_samples = std::move(*raw);
  out.source_width = plane.width;
  if (plane.cfa) {
    out.tile_rows = plane.cfa->shape[0];
    out.tile_columns = plane.cfa->shape[1];
    out.cfa_pattern = plane.cfa->bytes;
    out.cfa_counts = cfa_counts(out.cfa_pattern);
    // The rendering has already refused tiles with a zero side or larger than the plane, so both
    // divisions are defined and give at least 1. A partial tile is not counted: 6001 columns with
    // a 2-column tile make 3000 cells.
    out.cell_columns = plane.width / out.tile_columns;
    out.cell_rows = plane.height / out.tile_rows;
    out.plane_stride = 0;
  } else {
    out.cell_columns = plane.width;
    out.cell_rows = plane.height;
    out.plane_stride = plane.width * plane.height;
  }

  out.baseline = doc.capture ? doc.capture->baseline : 0.0f;
  if (auto m = render_matrix_for(doc.characterization, out.baseline)) {
    const Mat3& g = *m;
    // Each gain adds up three neighbouring matrix entries, the response of one output channel to
    // equal inputs of 1.
    out.gains = {g[0] + g[1] + g[2], g[3] + g[4] + g[5], g[6] + g[7] + g[8]};
  } else {
    // Without a matrix the baseline alone sets the gain as a power of two: 1 gives 2 and -1 gives
    // 0.5.
    const float gain = std::exp2(out.baseline);
    out.gains = {gain, gain, gain};
  }

  out.rendered_width = linear->width;
  out.rendered_height = linear->height;
  out.display_width = linear->width;
  out.display_height = linear->height;
  out.linear_rgb = std::move(linear->samples);
  // The rendered size keeps the dimensions before reduction, and the display size follows
  // linear_rgb. Both must change together with the buffer, since the view size is taken from the
  // display size.
  if (limit_size && out.rendered_width != 0 && out.rendered_height != 0) {
    const auto [nw, nh] = limited_display_size(out.rendered_width, out.rendered_height);
    if (nw != out.rendered_width || nh != out.rendered_height) {
      out.linear_rgb = downscale_box_rows(out.linear_rgb, out.rendered_width, out.rendered_height, nw, nh);
      out.display_width = nw;
      out.display_height = nh;
    }
  }
  out.view_width = out.display_width;
  out.view_height = out.display_height;
  out.display_pixels = render_display_pixels(out.linear_rgb, 0.0f, false, false, std::nullopt);

  auto described = describe_image_document(doc, tags, name, file_size, out.orientation);
  if (!described) return std::unexpected(described.error());
  out.title = std::move(described->title);
  out.info_lines = std::move(described->info_lines);
  for (const qxd::PlaneChannel& c : plane.channels) out.channel_names.push_back(c.name);
  out.name = std::move(name);
  tags.reset();
  // The move comes last because plane refers into doc and is still read for the channel names just
  // above.
  out.document = std::make_shared<const qxd::VisualDocument>(std::move(doc));
  return out;
}

// Tags and file size are optional here: unreadable tags stay empty and a failed size query counts
// as 0, and neither stops the rendering.
std::expected<RenderedImage, std::string> render_image_file(const std::filesystem::path& path,
                                                            qxd::VisualDocument imported) {
  std::optional<TiffCharacterization> tags;
  if (auto t = read_tiff_characterization(path)) tags = std::move(*t);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return render_image_document(std::move(imported), std::move(tags), path.filename().string(), ec ? 0 : size, true);
}

std::expected<RenderedImage, std::string> render_decoded_picture(std::span<const float> rgb, std::uint64_t width,
                                                                 std::uint64_t height, std::string name,
                                                                 std::uint64_t byte_count) {
  // Checked at 6 bytes a pixel before the planes are allocated, and before the product below is
  // formed.
  if (auto fits = check_picture_size(width, height, 3 * sizeof(std::uint16_t)); !fits) {
    return std::unexpected(fits.error());
  }
  const std::size_t n = static_cast<std::size_t>(width * height);
  if (rgb.size() != 3 * n) {
    return std::unexpected(base::format("{} samples for a {}×{} picture", rgb.size(), width, height));
  }
  std::vector<std::uint16_t> planes(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const float x = std::clamp(rgb[3 * i + c], 0.0f, 1.0f);  // NaN stays NaN and counts as 0 below
      // Squaring undoes a gamma of 2, and the 0.5 rounds to nearest: an input of 0.5 gives
      // 16383.75 + 0.5, stored as 16384.
      const float v = x * x * 65535.0f + 0.5f;
      // The index turns interleaved input into planar order. The test on v comes before the cast
      // because converting NaN to an integer is undefined.
      planes[c * n + i] = v > 0.0f ? static_cast<std::uint16_t>(std::min(v, 65535.0f)) : 0;
    }
  }
  qxd::VisualDocument doc = build_rgb_plane_set(width, height, std::move(planes), std::nullopt, 16);
  doc.capture = qxd::VisualCapture{};
  doc.capture->model = kAssumedSrgbNote;
  return render_image_document(std::move(doc), std::nullopt, std::move(name), byte_count, false);
}

}  // namespace farnu
