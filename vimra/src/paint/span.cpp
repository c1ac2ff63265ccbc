#include "vimra/paint/span.hpp"

#include <algorithm>
#include <cstring>

#include "vimra/paint/colour.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vimra::paint {

namespace plain {

void fill_span_under(std::span<std::uint32_t> dst, std::uint32_t sa, std::uint32_t colour) noexcept {
  for (std::uint32_t& d : dst) d = under(d, sa, colour);
}

void alpha_span_under(std::span<std::uint32_t> dst, const std::uint8_t* alphas,
                      std::uint32_t colour) noexcept {
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = under(dst[i], alphas[i], colour);
}

void mask_span_under(std::span<std::uint32_t> dst, const std::uint8_t* mask, std::uint32_t sa,
                     std::uint32_t colour) noexcept {
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const std::uint32_t a = (sa * (mask[i] + 1u)) >> 8;
    if (a != 0) dst[i] = under(dst[i], a, colour);
  }
}

void blend_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept {
  const std::size_t n = std::min(dst.size(), src.size());
  for (std::size_t i = 0; i < n; ++i) dst[i] = under(dst[i], src[i]);
}

void premul_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept {
  const std::size_t n = std::min(dst.size(), src.size());
  for (std::size_t i = 0; i < n; ++i) dst[i] = premul_under(dst[i], src[i]);
}

}  // namespace plain

#if defined(__SSE2__)
namespace {

// Pixels travel as 16-bit lanes, two pixels per register: b, g, r, a, b, g, r, a.

__m128i load4(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store4(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Each pixel's alpha lane copied over its four lanes.
__m128i spread_alpha(__m128i px) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF); }

// Two pixels d (16-bit lanes) under a source with per-lane alpha `a` and
// channels `s` whose alpha lanes hold 256, so that the alpha lane adds w.
__m128i under2(__m128i d, __m128i a, __m128i s) {
  const __m128i k = _mm_sub_epi16(_mm_set1_epi16(256), spread_alpha(d));
  const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(k, a), 8);
  return _mm_add_epi16(d, _mm_srli_epi16(_mm_mullo_epi16(s, w), 8));
}

// Four pixels; alo/slo serve pixels 0 and 1, ahi/shi pixels 2 and 3. Channels
// above 255 (only from pixels that broke channel <= alpha) saturate, as in under().
__m128i under4(__m128i d, __m128i alo, __m128i ahi, __m128i slo, __m128i shi) {
  const __m128i z = _mm_setzero_si128();
  return _mm_packus_epi16(under2(_mm_unpacklo_epi8(d, z), alo, slo),
                          under2(_mm_unpackhi_epi8(d, z), ahi, shi));
}

// The colour's channels in 16-bit lanes for two pixels, alpha lanes 256.
__m128i colour_lanes(std::uint32_t colour) {
  const short r = static_cast<short>((colour >> 16) & 0xFF), g = static_cast<short>((colour >> 8) & 0xFF),
              b = static_cast<short>(colour & 0xFF);
  return _mm_set_epi16(256, r, g, b, 256, r, g, b);
}

bool all_zero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF; }

// True when every pixel of v has alpha 255.
bool all_opaque(__m128i v) {
  const __m128i ones = _mm_set1_epi32(-1);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(v, _mm_set1_epi32(0x00FFFFFF)), ones)) == 0xFFFF;
}

// Four alpha values (16-bit lanes 0..3) spread to pixels 0, 1 (lo) and 2, 3 (hi).
void spread4(__m128i a4, __m128i& lo, __m128i& hi) {
  const __m128i pairs = _mm_unpacklo_epi16(a4, a4);
  lo = _mm_unpacklo_epi32(pairs, pairs);
  hi = _mm_unpackhi_epi32(pairs, pairs);
}

__m128i load_bytes4(const std::uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

}  // namespace

void fill_span_under(std::span<std::uint32_t> dst, std::uint32_t sa, std::uint32_t colour) noexcept {
  std::uint32_t* p = dst.data();
  const std::size_t n = dst.size();
  const __m128i a = _mm_set1_epi16(static_cast<short>(sa));
  const __m128i s = colour_lanes(colour);
  // Transparent pixels all turn into the same value.
  const __m128i on_clear = _mm_set1_epi32(static_cast<int>(under(0, sa, colour)));
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v0 = load4(p + i), v1 = load4(p + i + 4);
    if (all_opaque(_mm_and_si128(v0, v1))) continue;
    if (all_zero(_mm_or_si128(v0, v1))) {
      store4(p + i, on_clear);
      store4(p + i + 4, on_clear);
      continue;
    }
    store4(p + i, under4(v0, a, a, s, s));
    store4(p + i + 4, under4(v1, a, a, s, s));
  }
  if (i + 4 <= n) {
    store4(p + i, under4(load4(p + i), a, a, s, s));
    i += 4;
  }
  for (; i < n; ++i) p[i] = under(p[i], sa, colour);
}

namespace {

// The per-pixel alpha kernels: `bytes` are the alphas themselves, or with kMask
// mask bytes that scale `sa`.
template <bool kMask>
void per_pixel_alpha(std::span<std::uint32_t> dst, const std::uint8_t* bytes, std::uint32_t sa,
                     std::uint32_t colour) noexcept {
  std::uint32_t* p = dst.data();
  const std::size_t n = dst.size();
  const __m128i s = colour_lanes(colour);
  const __m128i scale = _mm_set1_epi16(static_cast<short>(sa));
  const __m128i one = _mm_set1_epi16(1);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i d = load4(p + i);
    if (all_opaque(d)) continue;
    __m128i a4 = load_bytes4(bytes + i);
    if constexpr (kMask) a4 = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(a4, one), scale), 8);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(a4, _mm_setzero_si128())) == 0xFFFF) continue;
    __m128i lo, hi;
    spread4(a4, lo, hi);
    store4(p + i, under4(d, lo, hi, s, s));
  }
  std::span<std::uint32_t> tail = dst.subspan(i);
  if constexpr (kMask) {
    plain::mask_span_under(tail, bytes + i, sa, colour);
  } else {
    plain::alpha_span_under(tail, bytes + i, colour);
  }
}

}  // namespace

void alpha_span_under(std::span<std::uint32_t> dst, const std::uint8_t* alphas,
                      std::uint32_t colour) noexcept {
  per_pixel_alpha<false>(dst, alphas, 0, colour);
}

void mask_span_under(std::span<std::uint32_t> dst, const std::uint8_t* mask, std::uint32_t sa,
                     std::uint32_t colour) noexcept {
  per_pixel_alpha<true>(dst, mask, sa, colour);
}

void blend_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept {
  const std::size_t n = std::min(dst.size(), src.size());
  std::uint32_t* p = dst.data();
  const std::uint32_t* q = src.data();
  const __m128i z = _mm_setzero_si128();
  const __m128i keep = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i alpha256 = _mm_set_epi16(256, 0, 0, 0, 256, 0, 0, 0);
  auto blend4 = [&](__m128i d, __m128i s) {
    const __m128i slo = _mm_unpacklo_epi8(s, z), shi = _mm_unpackhi_epi8(s, z);
    return under4(d, spread_alpha(slo), spread_alpha(shi), _mm_or_si128(_mm_and_si128(slo, keep), alpha256),
                  _mm_or_si128(_mm_and_si128(shi, keep), alpha256));
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i d0 = load4(p + i), d1 = load4(p + i + 4);
    if (all_opaque(_mm_and_si128(d0, d1))) continue;
    const __m128i s0 = load4(q + i), s1 = load4(q + i + 4);
    store4(p + i, blend4(d0, s0));
    store4(p + i + 4, blend4(d1, s1));
  }
  if (i + 4 <= n) {
    store4(p + i, blend4(load4(p + i), load4(q + i)));
    i += 4;
  }
  for (; i < n; ++i) p[i] = under(p[i], q[i]);
}

namespace {

// Four canvas pixels with four premultiplied pixels under them: every lane
// gains (S × (256 − Da)) >> 8; S × k stays below 2^16, so the 16-bit product
// and its logical shift are exact.
__m128i premul4(__m128i d, __m128i s) {
  const __m128i z = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  auto two = [&](__m128i d2, __m128i s2) {
    const __m128i k = _mm_sub_epi16(full, spread_alpha(d2));
    return _mm_add_epi16(d2, _mm_srli_epi16(_mm_mullo_epi16(s2, k), 8));
  };
  return _mm_packus_epi16(two(_mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(s, z)),
                          two(_mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(s, z)));
}

}  // namespace

void premul_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept {
  const std::size_t n = std::min(dst.size(), src.size());
  std::uint32_t* p = dst.data();
  const std::uint32_t* q = src.data();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i d = load4(p + i);
    if (all_opaque(d)) continue;
    const __m128i s = load4(q + i);
    if (all_zero(s)) continue;
    // Transparent pixels take the source as it is.
    store4(p + i, all_zero(d) ? s : premul4(d, s));
  }
  for (; i < n; ++i) p[i] = premul_under(p[i], q[i]);
}

#else  // no SSE2: the plain forms serve

void fill_span_under(std::span<std::uint32_t> dst, std::uint32_t sa, std::uint32_t colour) noexcept {
  plain::fill_span_under(dst, sa, colour);
}
void alpha_span_under(std::span<std::uint32_t> dst, const std::uint8_t* alphas,
                      std::uint32_t colour) noexcept {
  plain::alpha_span_under(dst, alphas, colour);
}
void mask_span_under(std::span<std::uint32_t> dst, const std::uint8_t* mask, std::uint32_t sa,
                     std::uint32_t colour) noexcept {
  plain::mask_span_under(dst, mask, sa, colour);
}
void blend_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept {
  plain::blend_span_under(dst, src);
}
void premul_span_under(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src) noexcept {
  plain::premul_span_under(dst, src);
}

#endif

}  // namespace vimra::paint
