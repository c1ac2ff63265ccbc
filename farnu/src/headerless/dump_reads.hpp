#pragma once
// Sample reads of a dump with the encoding fixed at compile time, for the loops
// that read millions of samples, and the guess's steps shared between its files.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "farnu/headerless.hpp"

namespace farnu::headerless_detail {

template <SampleEncoding E>
inline float sample_as(const std::uint8_t* p) {
  if constexpr (E == SampleEncoding::u8) {
    return static_cast<float>(p[0]) / 256.0f;
  } else if constexpr (E == SampleEncoding::u16_le) {
    return static_cast<float>(static_cast<std::uint16_t>(p[0] | p[1] << 8)) / 65536.0f;
  } else if constexpr (E == SampleEncoding::u16_be) {
    return static_cast<float>(static_cast<std::uint16_t>(p[0] << 8 | p[1])) / 65536.0f;
  } else {
    std::uint32_t bits = 0;
    if constexpr (E == SampleEncoding::f32_le) {
      bits = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    } else {
      bits = std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24;
    }
    return std::bit_cast<float>(bits);
  }
}

// Whether the encoding holds integers: its samples are code ÷ 2^bits, exactly.
template <SampleEncoding E>
inline constexpr bool kIntegerCodes = E == SampleEncoding::u8 || E == SampleEncoding::u16_le || E == SampleEncoding::u16_be;

// The integer code of a sample of an integer encoding.
template <SampleEncoding E>
inline std::uint32_t code_at(const std::uint8_t* p) {
  if constexpr (E == SampleEncoding::u8) return p[0];
  if constexpr (E == SampleEncoding::u16_le) return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
  return std::uint32_t{p[0]} << 8 | p[1];
}

template <SampleEncoding E>
inline constexpr unsigned kBytesOf = E == SampleEncoding::u8 ? 1 : (E == SampleEncoding::u16_le || E == SampleEncoding::u16_be) ? 2 : 4;

// Calls `f` with std::integral_constant<SampleEncoding, e>.
template <class F>
decltype(auto) with_encoding(SampleEncoding e, F&& f) {
  switch (e) {
    case SampleEncoding::u8: return f(std::integral_constant<SampleEncoding, SampleEncoding::u8>{});
    case SampleEncoding::u16_le: return f(std::integral_constant<SampleEncoding, SampleEncoding::u16_le>{});
    case SampleEncoding::u16_be: return f(std::integral_constant<SampleEncoding, SampleEncoding::u16_be>{});
    case SampleEncoding::f32_le: return f(std::integral_constant<SampleEncoding, SampleEncoding::f32_le>{});
    case SampleEncoding::f32_be: break;
  }
  return f(std::integral_constant<SampleEncoding, SampleEncoding::f32_be>{});
}

// The sum plane at pixel i, channels added in order as floats.
template <SampleEncoding E>
inline float sum_as(const std::uint8_t* data, unsigned channels, std::uint64_t i) {
  const std::uint8_t* p = data + i * channels * kBytesOf<E>;
  float s = 0.0f;
  for (unsigned j = 0; j < channels; ++j) s += sample_as<E>(p + j * kBytesOf<E>);
  return s;
}

// Block `block` (o × w + g) of a two-channel dump binned as `layout` says: the cells
// are channel 0 and 1 of rows 2o and 2o + 1 at column g.
template <SampleEncoding E>
inline BinnedPixel bin_block_as(const std::uint8_t* data, std::uint64_t width, const CfaLayout& layout,
                                std::uint64_t block) {
  constexpr unsigned b = kBytesOf<E>;
  const std::uint64_t o = block / width, g = block % width;
  const std::uint8_t* top = data + (2 * o * width + g) * 2 * b;
  const std::uint8_t* bottom = top + width * 2 * b;
  const float cell[4] = {sample_as<E>(top), sample_as<E>(top + b), sample_as<E>(bottom), sample_as<E>(bottom + b)};
  return {cell[layout.red], (cell[layout.green_a] + cell[layout.green_b]) / 2.0f, cell[layout.blue]};
}

struct EncodingChoice {
  SampleEncoding encoding;
  unsigned channels;
};
// The encoding and channel count that best predict a sample from the one c samples
// further on, at P probes drawn from `draws`; nothing when no pair scored.
std::optional<EncodingChoice> vote_encoding(base::ByteView bytes, SplitMix64& draws);

// The width with the smallest score over the candidate band; nothing without a vote.
std::optional<WidthVote> vote_width(const DumpSamples& dump, SplitMix64& draws);

// `count` draws, each reduced modulo `range` (at least 1).
std::vector<std::uint64_t> draw_probes(SplitMix64& draws, std::uint64_t count, std::uint64_t range);

}  // namespace farnu::headerless_detail
