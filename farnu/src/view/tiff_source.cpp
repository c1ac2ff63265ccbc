/*
 * Builds a DecodedPhoto from an interleaved RGB raster and optional TIFF tags. The raster's size
 * is checked before the planes are allocated, the ICC profile or an assumed sRGB source then
 * yields one lookup table per channel, and the samples pass through those tables as they are split
 * into three planes. Camera texts, exposure and orientation are added last, each left at its
 * default when the input gives nothing usable.
 */
#include <algorithm>

#include "base/format.hpp"
#include "base/utf8.hpp"
#include "farnu/convert.hpp"
#include "farnu/idt.hpp"
#include "farnu/limits.hpp"
#include "farnu/orientation.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

// A camera text with its trailing NULs dropped and white space trimmed.
std::string trimmed_camera_text(std::string_view s) {
  while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  return std::string(base::trim_white_space(s));
}

}  // namespace

std::expected<DecodedPhoto, std::string> decode_tiff_photo(RgbRaster raster, const TiffCharacterization* tags) {
  std::uint64_t pixels = 0, count = 0;
  if (__builtin_mul_overflow(raster.width, raster.height, &pixels) || __builtin_mul_overflow(pixels, 3, &count) ||
      raster.samples.size() != count) {
    return std::unexpected(base::format("RGB source pixel count {} != {}×{}×3", raster.samples.size(), raster.width,
                                        raster.height));
  }
  // Six bytes per pixel for the three 16-bit input samples and six for the planes, as both buffers
  // are held at once during the split.
  if (auto fits = check_picture_size(raster.width, raster.height, 6 + 6); !fits) return std::unexpected(fits.error());

  // A depth of 0 or above 16 counts as 16; a depth of 12 gives a max_code of 4095, which sets the
  // range of the tables.
  const unsigned bits = raster.effective_bits == 0 || raster.effective_bits > 16 ? 16 : raster.effective_bits;
  const std::uint32_t max_code = (std::uint32_t{1} << bits) - 1;
  const std::optional<base::ByteView> icc =
      tags && tags->icc_profile ? std::optional<base::ByteView>(*tags->icc_profile) : std::nullopt;
  ColourSource colour = colour_source_of(icc, "tiff_assumed_srgb");
  const std::array<std::vector<std::uint16_t>, 3> tables = {transfer_table(colour.transfer, 0, max_code),
                                                            transfer_table(colour.transfer, 1, max_code),
                                                            transfer_table(colour.transfer, 2, max_code)};

  std::vector<std::uint16_t> planes(count);
  std::span<std::uint16_t> all(planes);
  split_rgb_through_luts(raster.samples, ChannelLuts{{tables[0], tables[1], tables[2]}, max_code},
                         all.subspan(0, pixels), all.subspan(pixels, pixels), all.subspan(2 * pixels, pixels));
  // Swapping with an empty vector gives the memory back at once, where clear() would keep the
  // capacity.
  std::vector<std::uint16_t>().swap(raster.samples);

  DecodedPhoto out;
  out.document =
      rgb_planes_with_profile(raster.width, raster.height, std::move(planes), std::move(colour.source), colour.matrix,
                              colour.illuminant, colour.tier, static_cast<std::uint8_t>(bits));
  // A zero denominator leaves the exposure unset; 1 over 2 gives 0.5.
  if (tags && tags->baseline_exposure && tags->baseline_exposure->den != 0) {
    out.baseline_exposure =
        static_cast<float>(tags->baseline_exposure->num) / static_cast<float>(tags->baseline_exposure->den);
  }
  std::string make = trimmed_camera_text(raster.make), model = trimmed_camera_text(raster.model);
  if (!make.empty() || !model.empty()) {
    qxd::VisualCapture capture;
    capture.make = std::move(make);
    capture.model = std::move(model);
    out.document.capture = std::move(capture);
  }
  if (raster.orientation >= 1 && raster.orientation <= 8) out.orientation = raster.orientation;
  return out;
}

}  // namespace farnu
