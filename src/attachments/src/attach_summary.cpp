/*
 * Derives three small summaries of an attachment: a tiny byte thumbnail, the opening of a text,
 * and an AV1 preview document. The two picture summaries start from a DisplayImage with
 * square-root encoded samples. The thumbnail squares them to average in linear light and takes
 * roots again, while the preview gives them to the encoder as they are, cropped to even sides. The
 * functions share no state and can be called in any order.
 */
#include "qorvat/attachments/attach_summary.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/attachments/attach_head.hpp"
#include "qorvat/attachments/working_colour.hpp"
#include "qorvat/avatar/av1_encode.hpp"

namespace qorvat::attachments {
namespace {

// Bytes of the UTF-8 sequence that starts at `at`, or 0 when none is valid there
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence(base::ByteView b, std::size_t at) {
  const std::uint8_t c = b[at];
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so the range begins at 0xC2 and needs
  // no later check.
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1Fu; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0Fu; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07u; }
  else return 0;
  if (at + n > b.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b[at + k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b[at + k] & 0x3Fu);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

}  // namespace

MicroGrid micro_grid(std::uint64_t w, std::uint64_t h) noexcept {
  if (w == 0 || h == 0) return {1, 1};
  // The longer side gets kMicroSide cells and the shorter its share, rounded to nearest by adding
  // half the divisor: 300 × 400 gives three quarters of kMicroSide columns. The floor of 1 keeps a
  // very thin picture from losing its only column.
  if (w < h) return {static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (h / 2 + kMicroSide * w) / h)), kMicroSide};
  return {kMicroSide, static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (w / 2 + kMicroSide * h) / w))};
}

base::Bytes make_micro(const DisplayImage& image) {
  const MicroGrid grid = micro_grid(image.width, image.height);
  std::vector<float> linear(image.rgb.size());
  std::ranges::transform(image.rgb, linear.begin(), [](float v) { return v * v; });
  const std::vector<float> small = resample_area_average(linear, image.width, image.height, grid.columns, grid.rows);
  base::Bytes out;
  out.reserve(2 + small.size());
  out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(grid.columns, 255)));
  out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(grid.rows, 255)));
  // The comparison also sends NaN to 0, and the cap at 1 comes before the root.
  for (const float v : small) out.push_back(display_byte(v > 0.0f ? std::sqrt(std::min(v, 1.0f)) : 0.0f));
  return out;
}

base::Bytes text_snippet(base::ByteView bytes) {
  std::size_t end = 0;
  while (end < bytes.size()) {
    const std::size_t n = utf8_sequence(bytes, end);
    // Stopping before a sequence that would cross the limit keeps the last character whole.
    // Carriage returns and NULs count towards the limit although they are dropped below.
    if (n == 0 || end + n > kSnippetBytes) break;
    end += n;
  }
  base::Bytes out;
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] != '\r' && bytes[i] != 0) out.push_back(bytes[i]);
  }
  return out;
}

std::expected<std::optional<base::Bytes>, std::string> encode_preview_document(const DisplayImage& image) {
  if (image.width < 2 || image.height < 2) return std::optional<base::Bytes>{};
  // Clearing the lowest bit makes both sides even: 101 × 75 is encoded as 100 × 74. Rows below
  // still step by the full image width.
  const std::uint64_t w = image.width & ~std::uint64_t{1}, h = image.height & ~std::uint64_t{1};
  std::vector<float> crop;
  crop.reserve(w * h * 3);
  for (std::uint64_t y = 0; y < h; ++y) {
    const auto row = image.rgb.begin() + static_cast<std::ptrdiff_t>(y * image.width * 3);
    crop.insert(crop.end(), row, row + static_cast<std::ptrdiff_t>(w * 3));
  }
  auto av1 = avatar::encode_av1_wh(crop, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                   avatar::kPreviewQuantizer);
  if (!av1) return std::unexpected(std::move(av1.error()));
  auto doc = build_preview_document(*av1);
  if (!doc) return std::unexpected(std::move(doc.error()));
  return std::optional<base::Bytes>(std::move(*doc));
}

}  // namespace qorvat::attachments
