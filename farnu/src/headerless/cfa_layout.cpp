// A two-channel dump read as a 2×2 colour mosaic: which cells are green, and the
// blocks binned to one RGB pixel each.

#include <cmath>

#include "dump_reads.hpp"

namespace farnu {

namespace {

// The greens are the two cells that differ least; red takes the first other cell.
constexpr CfaLayout kLayouts[] = {
    {"GGRB", 2, 0, 1, 3}, {"RGGB", 0, 1, 2, 3}, {"RBGG", 0, 2, 3, 1},
    {"GRGB", 1, 0, 2, 3}, {"GRBG", 1, 0, 3, 2}, {"RGBG", 0, 1, 3, 2},
};
constexpr std::size_t kRgbg = 5;

// The four cells of block (o, g): channel 0 and 1 of rows 2o and 2o + 1.
struct BlockCells {
  float cell[4];
};
BlockCells cells_of(const DumpSamples& dump, std::uint64_t width, std::uint64_t o, std::uint64_t g) {
  const std::uint64_t top = 2 * o * width + g, bottom = (2 * o + 1) * width + g;
  return {{dump.channel(0, top), dump.channel(1, top), dump.channel(0, bottom), dump.channel(1, bottom)}};
}

}  // namespace

std::span<const CfaLayout> cfa_layouts() { return kLayouts; }

const CfaLayout& choose_cfa_layout(const DumpSamples& dump, std::uint64_t width,
                                   std::span<const std::uint64_t> probe_blocks) {
  double totals[6] = {};
  for (std::uint64_t k : probe_blocks) {
    const BlockCells b = cells_of(dump, width, k / width, k % width);
    for (std::size_t i = 0; i < 6; ++i) {
      const double x = b.cell[kLayouts[i].green_a], y = b.cell[kLayouts[i].green_b];
      const double term = std::fabs(x - y) / (x + y);
      // A zero sum says nothing; a non-finite term would decide every comparison alone.
      if (x + y != 0.0 && std::isfinite(term)) totals[i] += term;
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < kRgbg; ++i) {
    if (totals[i] < totals[best]) best = i;
  }
  if (totals[kRgbg] < totals[best]) best = kRgbg;  // strictly below all five others
  return kLayouts[best];
}

BinnedPixel bin_cfa_block(const DumpSamples& dump, std::uint64_t width, const CfaLayout& layout, std::uint64_t block) {
  return headerless_detail::with_encoding(dump.encoding, [&](auto tag) {
    return headerless_detail::bin_block_as<decltype(tag)::value>(dump.bytes.data(), width, layout, block);
  });
}

}  // namespace farnu
