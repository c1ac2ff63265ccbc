#pragma once
// An image document rendered for the viewer: the binned linear rendering (at most
// kMaxDisplaySide on the longer side when limited), its window pixels at neutral
// settings, the unpacked samples and mosaic geometry the viewer's readouts need,
// the levels and display gains, the title and information lines, and the document
// itself behind a shared handle. Runs on the caller's thread (the viewer's decode
// job); the pixel loops use the data-parallel pool.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "farnu/tiff_walk.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

struct RenderedImage {
  std::vector<std::uint32_t> display_pixels;  // one window pixel per displayed pixel
  std::vector<std::int32_t> linear_rgb;       // R, G, B per displayed pixel; 65535 is white
  std::vector<std::uint16_t> raw_samples;     // the document's samples unpacked
  std::vector<std::uint8_t> cfa_pattern;      // the mosaic's colours; empty when planar
  std::uint64_t source_width = 0;
  std::uint64_t tile_columns = 1, tile_rows = 1;
  std::uint64_t plane_stride = 0;  // samples per plane when planar; 0 for a mosaic
  std::uint64_t display_bits = 1;  // min(bit depth, 16), 1 for a depth of 0
  std::uint64_t cell_columns = 0, cell_rows = 0;
  std::uint64_t rendered_width = 0, rendered_height = 0;  // before the size limit
  std::uint64_t display_width = 0, display_height = 0;
  std::array<float, 3> black{}, white{};
  std::array<float, 3> gains{};
  std::array<float, 3> cfa_counts{1.0f, 1.0f, 1.0f};
  std::uint16_t orientation = 1;
  std::string title, name;
  std::vector<std::string> info_lines;
  std::vector<std::string> channel_names;
  std::uint32_t exposure_present = 0;  // 1 when the view's "exposure" step gave a finite value
  float exposure = 0.0f;
  std::uint64_t view_width = 0, view_height = 0;  // swapped by the viewer when it turns the view
  std::shared_ptr<const qxd::VisualDocument> document;
  float baseline = 0.0f;
};

// Both inputs are taken: the document ends in `document`; the tags are dropped.
// Fails with the rendering's error; a document no builder makes but a file may
// carry (no planes, an empty level list, a bad tile, samples deeper than 16 bits
// or fewer than its size needs) fails with a readable text, never a crash.
std::expected<RenderedImage, std::string> render_image_document(qxd::VisualDocument doc,
                                                                std::optional<TiffCharacterization> tags,
                                                                std::string name, std::uint64_t file_size,
                                                                bool limit_size);

// The viewer's two ways in. A file on disk, once imported: its tags read from the
// same path (none when the walk finds nothing), its last path component as the
// name, its length (0 when unknown), the rendering limited in size.
std::expected<RenderedImage, std::string> render_image_file(const std::filesystem::path& path,
                                                            qxd::VisualDocument imported);

// A picture a general decoder opened: interleaved R, G, B floats 0..1 become planes
// v = trunc(clamp(x)² × 65535 + 0.5), with no profile, depth 16 and the model
// noting the assumed sRGB; shown at full size. Fails when `rgb` is not
// 3 × width × height values or the size is over the picture caps.
std::expected<RenderedImage, std::string> render_decoded_picture(std::span<const float> rgb, std::uint64_t width,
                                                                 std::uint64_t height, std::string name,
                                                                 std::uint64_t byte_count);

// The model text of a decoded picture.
inline constexpr const char* kAssumedSrgbNote = "assumed_srgb (general decoder)";

}  // namespace farnu
