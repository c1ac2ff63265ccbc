// The span kernels and rectangle fills against the per-pixel formulas, for every
// pair of canvas and source alpha and every span length up to 17 (vector heads
// and tails).

#include "vimra/paint/span.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "paint/paint_reference.hpp"
#include "vimra/paint/fill.hpp"

namespace vimra::paint {
namespace {

using testing::pixel_of_alpha;
using testing::premul_under_reference;
using testing::TestCanvas;
using testing::under_reference;

constexpr std::size_t kMaxSpan = 17;

// A row of n pixels for the pair: every pixel of alpha da (so whole vector
// groups are transparent or opaque at the ends of the range), or, on odd
// pairs, alphas mixed around da.
using Row = std::array<std::uint32_t, 48>;

Row row_for(std::uint32_t da, std::uint32_t sa, std::size_t n) {
  Row row{};
  const bool mixed = (da + sa) % 2 == 1;
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint32_t a = mixed ? (da + 67 * static_cast<std::uint32_t>(j)) % 256 : da;
    row[j] = pixel_of_alpha(a, da * 977 + sa * 31 + static_cast<std::uint32_t>(j));
  }
  return row;
}

std::uint32_t colour_for(std::uint32_t sa, std::uint32_t seed) {
  return sa << 24 | ((seed * 0x9E3779B1u) >> 8);
}

TEST(Span, FillMatchesTheFormula) {
  for (std::uint32_t da = 0; da < 256; ++da) {
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      const std::uint32_t colour = colour_for(sa, da);
      for (std::size_t n = 1; n <= kMaxSpan; ++n) {
        Row row = row_for(da, sa, n), fast = row, slow = row;
        fill_span_under(std::span(fast).first(n), sa, colour);
        plain::fill_span_under(std::span(slow).first(n), sa, colour);
        for (std::size_t j = 0; j < n; ++j) {
          const std::uint32_t want = under_reference(row[j], sa, colour);
          ASSERT_EQ(fast[j], want) << da << " " << sa << " n=" << n << " j=" << j;
          ASSERT_EQ(slow[j], want) << da << " " << sa << " n=" << n << " j=" << j;
        }
      }
    }
  }
}

TEST(Span, PerPixelAlphaAndMaskMatchTheFormula) {
  for (std::uint32_t da = 0; da < 256; ++da) {
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      const std::uint32_t colour = colour_for(sa, da + 7);
      for (std::size_t n = 1; n <= kMaxSpan; ++n) {
        const Row row = row_for(da, sa, n);
        // Alphas and mask bytes: sa itself, then 0 and 255 and values between.
        std::array<std::uint8_t, kMaxSpan> bytes{};
        for (std::size_t j = 0; j < n; ++j) {
          bytes[j] = static_cast<std::uint8_t>(j == 0 ? sa : (j % 3 == 1 ? 0 : (j % 3 == 2 ? 255 : sa * j)));
        }
        Row a_fast = row, a_slow = row, m_fast = row, m_slow = row;
        alpha_span_under(std::span(a_fast).first(n), bytes.data(), colour);
        plain::alpha_span_under(std::span(a_slow).first(n), bytes.data(), colour);
        mask_span_under(std::span(m_fast).first(n), bytes.data(), sa, colour);
        plain::mask_span_under(std::span(m_slow).first(n), bytes.data(), sa, colour);
        for (std::size_t j = 0; j < n; ++j) {
          const std::uint32_t a_want = under_reference(row[j], bytes[j], colour);
          const std::uint32_t scaled = (sa * (bytes[j] + 1u)) >> 8;
          const std::uint32_t m_want = scaled == 0 ? row[j] : under_reference(row[j], scaled, colour);
          ASSERT_EQ(a_fast[j], a_want) << da << " " << sa << " n=" << n << " j=" << j;
          ASSERT_EQ(a_slow[j], a_want);
          ASSERT_EQ(m_fast[j], m_want) << da << " " << sa << " n=" << n << " j=" << j;
          ASSERT_EQ(m_slow[j], m_want);
        }
      }
    }
  }
}

// A kernel that takes a run of source pixels, with its plain form, against
// `reference` for every pair of canvas and source alpha: sources of alpha sa
// from `source(alpha, seed)`, with a transparent and an opaque one mixed in.
using SourceKernel = void (*)(std::span<std::uint32_t>, std::span<const std::uint32_t>) noexcept;
template <class Source, class Reference>
void check_source_kernel(SourceKernel fast_kernel, SourceKernel plain_kernel, Source source, Reference reference) {
  for (std::uint32_t da = 0; da < 256; ++da) {
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      for (std::size_t n = 1; n <= kMaxSpan; ++n) {
        const Row row = row_for(da, sa, n);
        std::array<std::uint32_t, kMaxSpan> src{};
        for (std::size_t j = 0; j < n; ++j) {
          const std::uint32_t a = j % 5 == 3 ? 0 : (j % 5 == 4 ? 255 : sa);
          src[j] = source(a, da + static_cast<std::uint32_t>(j));
        }
        Row fast = row, slow = row;
        fast_kernel(std::span(fast).first(n), std::span(src).first(n));
        plain_kernel(std::span(slow).first(n), std::span(src).first(n));
        for (std::size_t j = 0; j < n; ++j) {
          const std::uint32_t want = reference(row[j], src[j]);
          ASSERT_EQ(fast[j], want) << da << " " << sa << " n=" << n << " j=" << j;
          ASSERT_EQ(slow[j], want);
        }
      }
    }
  }
}

TEST(Span, BlendMatchesTheFormula) {
  check_source_kernel(blend_span_under, plain::blend_span_under, colour_for,
                      [](std::uint32_t d, std::uint32_t s) { return under_reference(d, s >> 24, s); });
}

TEST(Span, PremultipliedMatchesTheFormula) {
  // Premultiplied sources: every channel at most the alpha.
  check_source_kernel(premul_span_under, plain::premul_span_under, pixel_of_alpha, premul_under_reference);
  for (std::uint32_t d : {0u, 0x80402010u, 0xFF102030u})
    for (std::uint32_t s : {0u, 0x7F7F0000u, 0xFFFFFFFFu}) EXPECT_EQ(premul_under(d, s), premul_under_reference(d, s));
}

TEST(Span, BlendStopsAtTheShorterRun) {
  std::vector<std::uint32_t> dst(9, 0);
  const std::vector<std::uint32_t> src(5, 0xFF000000u);
  blend_span_under(dst, src);
  EXPECT_EQ(dst, (std::vector<std::uint32_t>{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                             0xFF000000u, 0, 0, 0, 0}));
}

// fill_rect_under over whole canvases, with and without a mask, for every
// alpha pair: rows of 1 to 17 pixels inside a wider canvas.
TEST(FillRect, MatchesTheFormulaWithAndWithoutMask) {
  constexpr std::size_t kWidth = 24;
  static_assert(std::tuple_size_v<Row> == kWidth * 2);
  for (std::uint32_t da = 0; da < 256; ++da) {
    for (std::uint32_t sa = 0; sa < 256; sa += 1) {
      const std::uint32_t colour = colour_for(sa, da + 3);
      const std::size_t n = 1 + (da * 256 + sa) % kMaxSpan;
      const std::int64_t x = static_cast<std::int64_t>((da + sa) % (kWidth - n + 1));
      const Row start = row_for(da, sa, kWidth * 2);
      std::vector<std::uint8_t> mask_bytes(kWidth * 2);
      for (std::size_t j = 0; j < mask_bytes.size(); ++j) mask_bytes[j] = static_cast<std::uint8_t>(j * 41 + sa);
      const AlphaMask mask = *AlphaMask::make(mask_bytes, kWidth, 2);

      for (const AlphaMask* m : {static_cast<const AlphaMask*>(nullptr), &mask}) {
        TestCanvas c(kWidth, 2);
        std::copy(start.begin(), start.end(), c.pixels.begin());
        fill_rect_under(c.view, x, 1, n, 1, colour, std::nullopt, m);
        ASSERT_EQ(c.damage, (PixelRect{static_cast<std::size_t>(x), 1, static_cast<std::size_t>(x) + n, 2}));
        for (std::size_t j = 0; j < start.size(); ++j) {
          const std::size_t col = j % kWidth;
          const bool inside = j >= kWidth && col >= static_cast<std::size_t>(x) && col < static_cast<std::size_t>(x) + n;
          std::uint32_t want = start[j];
          if (inside) {
            const std::uint32_t a = m ? (sa * (mask_bytes[j] + 1u)) >> 8 : sa;
            if (a != 0) want = under_reference(start[j], a, colour);
          }
          ASSERT_EQ(c.pixels[j], want) << da << " " << sa << " mask=" << (m != nullptr) << " j=" << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vimra::paint
