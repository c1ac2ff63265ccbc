#pragma once
// The layout of a bare sample dump, guessed from its bytes alone: the sample
// encoding, the interleaved channels, the width and whether it is a 2×2 colour
// mosaic, then the dump as three 16-bit planes. Every choice is statistical and
// deterministic: probes come from one SplitMix64 generator seeded by the length,
// and the votes are reduced in a fixed order, so the same bytes give the same
// layout on every run and on any number of threads. Runs on the caller's thread
// and uses the data-parallel pool.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// Tried in this order.
enum class SampleEncoding : std::uint8_t {
  u8 = 0,      // "8-bit": byte ÷ 256
  u16_le = 1,  // "16-bit LE": u16 ÷ 65536
  u16_be = 2,  // "16-bit BE"
  f32_le = 3,  // "float LE": IEEE 754 single, as stored
  f32_be = 4,  // "float BE"
};
inline constexpr std::array<SampleEncoding, 5> kSampleEncodings = {
    SampleEncoding::u8, SampleEncoding::u16_le, SampleEncoding::u16_be, SampleEncoding::f32_le,
    SampleEncoding::f32_be};

std::string_view encoding_name(SampleEncoding e);
unsigned encoding_bytes(SampleEncoding e);
std::uint8_t encoding_bit_depth(SampleEncoding e);  // 8, 16 or 32

// The sample that starts at byte `position`; the caller keeps it inside `bytes`.
float read_headerless_sample(SampleEncoding e, base::ByteView bytes, std::uint64_t position);

// SplitMix64: each draw adds the increment to the state, then mixes it.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t state) : state_(state) {}
  std::uint64_t next();

 private:
  std::uint64_t state_;
};

// The guess's generator: the file length XOR "farnu" in the top five bytes.
SplitMix64 headerless_probes(std::uint64_t file_length);

// The interleaved samples of a dump, as the vote reads them: pixel i's channel j
// starts at byte (i c + j) b. `channels` is 1 to 4.
struct DumpSamples {
  base::ByteView bytes;
  SampleEncoding encoding = SampleEncoding::u8;
  unsigned channels = 1;
  std::uint64_t pixels() const;                      // whole pixels in the bytes
  float channel(unsigned j, std::uint64_t i) const;  // plane j, sample i
  float sum(std::uint64_t i) const;                  // the sum plane: pixel i's channels added
};

enum class VoteKind : std::uint8_t {
  plain = 0,   // rows follow each other at lag w
  mosaic = 1,  // rows of one colour follow each other at lag 2w (two channels only)
};

struct WidthVote {
  std::uint64_t width = 0;
  float score = 0.0f;
  VoteKind kind = VoteKind::plain;
  friend bool operator==(const WidthVote&, const WidthVote&) = default;
};

// The vote of width `width` over `pixels` pixels from the sum plane at the probe
// pixels; `mosaic_test` adds the lag-2 test (two channels). No vote when the width
// leaves fewer than two rows or every probed difference is 0 or not finite.
std::optional<WidthVote> score_width(std::uint64_t width, std::uint64_t pixels,
                                     std::span<const std::uint64_t> probes, const DumpSamples& sums,
                                     bool mosaic_test);

// A 2×2 layout: its name and the cells (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right) of red, the two greens and blue.
struct CfaLayout {
  std::string_view name;
  std::uint8_t red, green_a, green_b, blue;
};
// "GGRB", "RGGB", "RBGG", "GRGB", "GRBG", "RGBG", in that order.
std::span<const CfaLayout> cfa_layouts();

// The layout of two-channel dump `dump` read as w pixel pairs a row, judged at the
// blocks `probe_blocks` (each below w × h2): the pair of cells that differ least
// are the greens. RGBG wins only when strictly least; other ties go to the earlier.
const CfaLayout& choose_cfa_layout(const DumpSamples& dump, std::uint64_t width, std::span<const std::uint64_t> probe_blocks);

// Block (o, g) of a two-channel dump read as w pixel pairs a row, binned to one
// pixel: red and blue from their cells, green the mean of its two cells. `block`
// is o × w + g.
struct BinnedPixel {
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  friend bool operator==(const BinnedPixel&, const BinnedPixel&) = default;
};
BinnedPixel bin_cfa_block(const DumpSamples& dump, std::uint64_t width, const CfaLayout& layout, std::uint64_t block);

// The guessed image document: one planar plane of R, G, B scaled to 16 bits, make
// "headerless", model the layout ("16-bit LE, 2 ch, CFA RGGB"), the encoding's
// depth as the source depth. Errors: "{L} bytes: too few to guess a layout",
// "{N} pixels: no width to vote on", and the picture caps' refusal.
std::expected<qxd::VisualDocument, std::string> guess_headerless_layout(base::ByteView bytes);

}  // namespace farnu
