#pragma once
// Runs of canvas pixels composited under a source: the inner loops of every
// primitive. Each works several pixels per step; the forms in `plain` do the
// same one pixel at a time and are kept as the reference the tests hold the
// fast forms to.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vimra::paint {

// Every pixel of `dst` gets the under operator with alpha `sa` (0..255) and the
// channels of `colour`.
void fill_span_under(std::span<std::uint32_t> dst, std::uint32_t sa, std::uint32_t colour) noexcept;

// Pixel i gets the under operator with alpha alphas[i] and the channels of
// `colour`; `alphas` holds at least dst.size() bytes.
void alpha_span_under(std::span<std::uint32_t> dst, const std::uint8_t* alphas,
                      std::uint32_t colour) noexcept;

// Pixel i gets alpha (sa × (mask[i] + 1)) >> 8 with the channels of `colour`:
// mask byte 255 gives sa, 0 gives nothing.
void mask_span_under(std::span<std::uint32_t> dst, const std::uint8_t* mask, std::uint32_t sa,
                     std::uint32_t colour) noexcept;

// dst[i] gets the under operator with src[i] as the source (its own alpha and
// channels). Only the first min(dst.size(), src.size()) pixels are touched.
void blend_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept;

// dst[i] gets src[i] composited under it as a premultiplied pixel (a sprite's
// pixels): with k = 256 − Da, every channel and the alpha become
// D + ((S × k) >> 8). Opaque pixels stay; only the first
// min(dst.size(), src.size()) pixels are touched.
void premul_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept;

// One pixel of premul_span_under.
constexpr std::uint32_t premul_under(std::uint32_t d, std::uint32_t s) noexcept {
  if (d > 0xFEFFFFFFu) return d;
  const std::uint32_t k = 256 - (d >> 24);
  std::uint32_t out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const std::uint32_t c = ((d >> shift) & 0xFF) + ((((s >> shift) & 0xFF) * k) >> 8);
    out |= (c > 255 ? 255u : c) << shift;
  }
  return out;
}

namespace plain {
void fill_span_under(std::span<std::uint32_t> dst, std::uint32_t sa, std::uint32_t colour) noexcept;
void alpha_span_under(std::span<std::uint32_t> dst, const std::uint8_t* alphas,
                      std::uint32_t colour) noexcept;
void mask_span_under(std::span<std::uint32_t> dst, const std::uint8_t* mask, std::uint32_t sa,
                     std::uint32_t colour) noexcept;
void blend_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept;
void premul_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept;
}  // namespace plain

}  // namespace vimra::paint
