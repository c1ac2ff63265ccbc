/*
 * Turns a picture file into the square-root encoded, disc-masked samples of an avatar. An embedded
 * ICC profile, if there is one, is parsed first into curves and colorants; the centred square is
 * then decoded and mapped through per-channel tables and one matrix into linear working-space
 * values. Resizing and the disc mask work on those linear values, and the square root comes last.
 * Any failure on the way ends the preparation with a message.
 */
#include "qorvat/attachments/avatar_pixels.hpp"

#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "base/format.hpp"
#include "farnu/embedded_icc.hpp"
#include "farnu/limits.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/lanczos.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {

namespace {

constexpr std::size_t kIccHeader = 128;
constexpr float kMissingTrcGamma = 2.2f;

// A tag's type signature, when the tag is present and holds one.
std::optional<farnu::IccSignature> tag_type(base::ByteView profile, farnu::IccSignature sig) {
  auto tag = farnu::find_icc_tag(profile, sig);
  if (!tag) return std::nullopt;
  // A tag too short to hold a signature still counts as present, so icc_to_working tries to read
  // it as a curve instead of falling back to the default gamma.
  if (tag->size() < 4) return 0;
  return base::load_u32_be(tag->data());
}

// The samples through the curves into the working space: one table per channel
// over every code (256 for 8-bit samples, x = code / 255; 65,536 for 16-bit ones,
// x = code / 65,536), then one matrix (for a profile, its colorants followed by
// the adaptation and the XYZ step).
struct PixelMap {
  std::array<std::vector<float>, 3> curve;
  std::array<std::array<float, 3>, 3> matrix{};
  // Set for profiles only; with the sRGB map, negative results pass through unchanged.
  bool clamp = false;
};

float code_value(std::size_t code, std::size_t codes) {
  // The top 16-bit code, 65,535, therefore lands just below 1, while the top 8-bit code, 255,
  // gives exactly 1.
  return codes == 256 ? static_cast<float>(code) / 255.0f : static_cast<float>(code) / 65536.0f;
}

PixelMap srgb_map(std::size_t codes) {
  PixelMap m;
  for (auto& table : m.curve) {
    table.resize(codes);
    for (std::size_t i = 0; i < codes; ++i) table[i] = srgb_to_linear(code_value(i, codes));
  }
  m.matrix = kSrgbToWorking;
  return m;
}

PixelMap profile_map(const IccToWorking& icc, std::size_t codes) {
  PixelMap m;
  for (std::size_t c = 0; c < 3; ++c) {
    m.curve[c].resize(codes);
    for (std::size_t i = 0; i < codes; ++i) m.curve[c][i] = tone_curve_value(icc.curves[c], code_value(i, codes));
  }
  // working = XYZ→working · adapt(D50 → white 1, 1, 1) · colorants; the colorants'
  // column c is channel c's XYZ. The profile connection white is D50, the working
  // white equal energy: without the adaptation every profiled photograph would
  // turn yellow against the same picture without its profile.
  const farnu::Mat3 adapt = farnu::bradford_from_d50({1.0f, 1.0f, 1.0f});
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      double v = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        double adapted = 0;
        // The adaptation matrix is flat and row by row, so entry 3 * k + j is row k, column j. The
        // sums run in double and are narrowed once at the end.
        for (std::size_t j = 0; j < 3; ++j) adapted += double{adapt[3 * k + j]} * double{icc.colorants[c][j]};
        v += double{kXyzToWorking[r][k]} * adapted;
      }
      m.matrix[r][c] = static_cast<float>(v);
    }
  }
  // A profile's colours can lie outside the working space and come out negative; cutting them to 0
  // in square_to_linear keeps them out of the resampling.
  m.clamp = true;
  return m;
}

// The square's linear floats count against the sample cap like any decoded picture.
std::expected<void, std::string> square_fits(SquareCut cut) {
  // Called before the tables and the output are allocated, so an oversized square is refused
  // without claiming memory for it.
  auto fits = farnu::check_picture_size(cut.side, cut.side, 3 * sizeof(float));
  if (!fits) return std::unexpected(base::format("Failed to decode image: {}", fits.error()));
  return {};
}

template <class Sample>
std::vector<float> square_to_linear(std::span<const Sample> rgb, std::uint32_t width, SquareCut cut,
                                    const PixelMap& m) {
  std::vector<float> out(std::size_t{cut.side} * cut.side * 3);
  for (std::uint32_t y = 0; y < cut.side; ++y) {
    // Starts at the cut's first pixel in this source row. The offset is computed in std::size_t
    // because width × height × 3 may not fit 32 bits.
    const Sample* in = rgb.data() + (std::size_t{cut.top + y} * width + cut.left) * 3;
    float* o = out.data() + std::size_t{y} * cut.side * 3;
    for (std::uint32_t x = 0; x < cut.side; ++x, in += 3, o += 3) {
      // Samples index the tables directly and without a bounds check, so a map built for 256 codes
      // may be used with 8-bit samples only, and 16-bit samples need all 65,536 entries.
      const float r = m.curve[0][in[0]], g = m.curve[1][in[1]], b = m.curve[2][in[2]];
      for (std::size_t c = 0; c < 3; ++c) {
        const float v = m.matrix[c][0] * r + m.matrix[c][1] * g + m.matrix[c][2] * b;
        o[c] = m.clamp && v < 0.0f ? 0.0f : v;
      }
    }
  }
  return out;
}

// The picture's centred square as linear working-space values: 16-bit RGB PNGs at
// their depth, everything else through the general decoders at 8 bits.
std::expected<std::pair<std::vector<float>, std::uint32_t>, std::string> linear_square(
    base::ByteView file, const std::optional<IccToWorking>& icc) {
  // Failure here is not an error: the file simply goes on to the general decoders. The number of
  // codes given to the map must match the sample type in each branch.
  if (auto deep = decode_png_rgb16(file)) {
    const SquareCut cut = centre_square(deep->width, deep->height);
    if (auto fits = square_fits(cut); !fits) return std::unexpected(std::move(fits.error()));
    const PixelMap m = icc ? profile_map(*icc, 65'536) : srgb_map(65'536);
    return std::pair{square_to_linear<std::uint16_t>(deep->rgb, deep->width, cut, m), cut.side};
  }
  auto picture = decode_general_upright(file);
  if (!picture) return std::unexpected(base::format("Failed to decode image: {}", picture.error()));
  const SquareCut cut = centre_square(picture->width, picture->height);
  if (auto fits = square_fits(cut); !fits) return std::unexpected(std::move(fits.error()));
  const PixelMap m = icc ? profile_map(*icc, 256) : srgb_map(256);
  return std::pair{square_to_linear<std::uint8_t>(picture->rgb, picture->width, cut, m), cut.side};
}

}  // namespace

float tone_curve_value(const ToneCurve& curve, float x) noexcept { return farnu::eval_trc(curve, x); }

std::expected<IccToWorking, std::string> icc_to_working(base::ByteView profile) {
  if (profile.size() < kIccHeader) return std::unexpected(std::string("Failed to parse ICC profile: ICCProfile data shotage"));
  // After the header come a four-byte tag count and 12 bytes per tag, so 9 tags need 128 + 4 + 108
  // = 240 bytes. The first half of the test makes reading the count possible, and the 64-bit
  // product keeps a huge count from wrapping round to a small size.
  if (profile.size() < kIccHeader + 4 ||
      profile.size() < kIccHeader + 4 + 12 * std::uint64_t{base::load_u32_be(profile.data() + kIccHeader)}) {
    return std::unexpected(std::string("Failed to parse ICC profile: tag table runs past the profile"));
  }
  IccToWorking out;
  constexpr std::array<std::pair<farnu::IccSignature, const char*>, 3> kColorants = {{
      {farnu::icc_signature("rXYZ"), "ICC profile missing rXYZ tag"},
      {farnu::icc_signature("gXYZ"), "ICC profile missing gXYZ tag"},
      {farnu::icc_signature("bXYZ"), "ICC profile missing bXYZ tag"},
  }};
  for (std::size_t c = 0; c < 3; ++c) {
    auto xyz = farnu::read_icc_xyz(profile, kColorants[c].first);
    if (!xyz) return std::unexpected(std::string(kColorants[c].second));
    out.colorants[c] = *xyz;
  }
  constexpr std::array<farnu::IccSignature, 3> kCurves = {farnu::icc_signature("rTRC"), farnu::icc_signature("gTRC"),
                                                          farnu::icc_signature("bTRC")};
  for (std::size_t c = 0; c < 3; ++c) {
    // Only an absent curve gets the default gamma; one that is present but unreadable fails the
    // whole profile.
    if (!tag_type(profile, kCurves[c])) {
      out.curves[c] = farnu::IccGamma{kMissingTrcGamma};
      continue;
    }
    // A 'curv' or 'para' that does not hold what it announces counts as unsupported too.
    auto curve = farnu::read_icc_curve(profile, kCurves[c]);
    if (!curve) return std::unexpected(std::string("Unsupported TRC type in ICC profile"));
    out.curves[c] = std::move(*curve);
  }
  return out;
}

SquareCut centre_square(std::uint32_t width, std::uint32_t height) noexcept {
  // A 401 × 300 picture gives a side of 300 and a horizontal offset of 50; the odd spare column
  // stays on the far side. If either side is 0 the cut is empty, which prepare_avatar_pixels
  // refuses before resizing.
  const std::uint32_t s = std::min(width, height);
  return {s, (width - s) / 2, (height - s) / 2};
}

// Weight of a pixel in a disc of radius 128 round (128, 128), compared by squared distance to
// avoid a root. Up to 128² = 16,384 it is 1, beyond 129² = 16,641 it is 0, and between them it
// falls linearly over the 257 steps. At (0, 136) the squared distance is 16,384 + 64, so the
// weight is 1 - 64 / 257, about 0.75.
float avatar_disc_weight(std::uint32_t x, std::uint32_t y) noexcept {
  const std::int64_t dx = std::int64_t{x} - 128, dy = std::int64_t{y} - 128;
  const std::int64_t d2 = dx * dx + dy * dy;
  if (d2 <= 16'384) return 1.0f;
  if (d2 <= 16'641) return 1.0f - static_cast<float>(d2 - 16'384) / 257.0f;
  return 0.0f;
}

std::expected<std::vector<float>, std::string> prepare_avatar_pixels(base::ByteView file) {
  std::optional<IccToWorking> icc;
  if (auto profile = farnu::embedded_icc_profile(file)) {
    auto parsed = icc_to_working(*profile);
    // A broken profile fails the picture; it is not quietly treated as sRGB.
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    icc = std::move(*parsed);
  }
  auto square = linear_square(file, icc);
  if (!square) return std::unexpected(std::move(square.error()));
  const auto& [linear, side] = *square;
  if (side == 0) return std::unexpected(std::string("Failed to create resizer: empty picture"));
  auto resized = resample_lanczos3(linear, side, side, kAvatarSide, kAvatarSide);
  if (!resized) return std::unexpected(base::format("Failed to resize: {}", resized.error()));
  std::vector<float>& out = *resized;
  for (std::uint32_t y = 0; y < kAvatarSide; ++y) {
    for (std::uint32_t x = 0; x < kAvatarSide; ++x) {
      const float w = avatar_disc_weight(x, y);
      float* px = out.data() + (std::size_t{y} * kAvatarSide + x) * 3;
      // The weight is applied in linear light, before the root. Lanczos resampling can undershoot
      // below 0 next to sharp edges, and the floor keeps such values from becoming NaN.
      for (std::size_t c = 0; c < 3; ++c) px[c] = w == 0.0f ? 0.0f : std::sqrt(std::max(px[c] * w, 0.0f));
    }
  }
  // The name is a reference into the resize result, so without the move the whole vector would be
  // copied.
  return std::move(out);
}

}  // namespace qorvat::attachments
