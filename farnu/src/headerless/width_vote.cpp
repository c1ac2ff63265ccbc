// The width vote: at each candidate width, how much the sum plane changes from a
// probe pixel to the one a row (or, for a mosaic, two rows) above it. Widths are
// scored in blocks on the data-parallel pool; within a block every probe streams
// through the pixels of consecutive widths, which lie next to each other in memory.
// Integer samples are added as their codes, exactly; floats in double, each width
// in probe order. The votes are reduced in width order, so the result is the same
// on any number of threads.

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "dump_reads.hpp"

namespace farnu {

using namespace headerless_detail;

namespace {

// Each probe streams through some tens of kilobytes of the dump per block.
constexpr std::uint64_t kWidthBlock = 4096;

struct LagTotals {
  std::vector<double> total = std::vector<double>(kWidthBlock);
  std::vector<std::uint32_t> finite = std::vector<std::uint32_t>(kWidthBlock);
  std::vector<std::uint32_t> codes = std::vector<std::uint32_t>(kWidthBlock);
};

// codes[m] += |here − the code sum of the pixel m × times after `at`|, for m below n,
// with the channel count and the lag's multiple fixed: a forward loop the compiler
// turns into vector code.
template <SampleEncoding E, unsigned C, unsigned T>
void add_code_differences(const std::uint8_t* __restrict at, std::int32_t here, std::uint64_t n,
                          std::uint32_t* __restrict codes) {
  constexpr std::uint64_t kStep = std::uint64_t{T} * C * kBytesOf<E>;
  for (std::uint64_t m = 0; m < n; ++m) {
    std::int32_t there = 0;
    for (unsigned c = 0; c < C; ++c) there += static_cast<std::int32_t>(code_at<E>(at + m * kStep + c * kBytesOf<E>));
    const std::int32_t d = here - there;
    codes[m] += static_cast<std::uint32_t>(d < 0 ? -d : d);
  }
}

template <SampleEncoding E>
void add_code_differences(const std::uint8_t* at, unsigned channels, std::uint64_t times, std::int32_t here,
                          std::uint64_t n, std::uint32_t* __restrict codes) {
  const auto run = [&]<unsigned C>() {
    if (times == 1) {
      add_code_differences<E, C, 1>(at, here, n, codes);
    } else {
      add_code_differences<E, C, 2>(at, here, n, codes);
    }
  };
  switch (channels) {
    case 1: run.template operator()<1>(); break;
    case 2: run.template operator()<2>(); break;
    case 3: run.template operator()<3>(); break;
    default: run.template operator()<4>(); break;
  }
}

// The differences at lag (first + j) × times for the widths of one block.
template <SampleEncoding E>
void add_lag_differences(const DumpSamples& dump, std::uint64_t first, std::uint64_t count, std::uint64_t times,
                         std::span<const std::uint64_t> probes, std::span<const float> probe_sums, LagTotals& out) {
  std::fill_n(out.total.begin(), count, 0.0);
  std::fill_n(out.finite.begin(), count, 0u);
  // The dump's bytes could alias anything: the totals are said not to be them.
  double* __restrict total = out.total.data();
  std::uint32_t* __restrict finite_count = out.finite.data();
  // At most 4096 probes × 4 channels × 65535: a code sum fits 32 bits.
  std::uint32_t* __restrict codes = out.codes.data();
  if constexpr (kIntegerCodes<E>) std::fill_n(codes, count, 0u);
  const std::uint8_t* data = dump.bytes.data();
  const unsigned channels = dump.channels;
  for (std::size_t k = 0; k < probes.size(); ++k) {
    const std::uint64_t p = probes[k];
    const double here = probe_sums[k];
    // Widths whose lag reaches above the first row take no difference from this probe.
    const std::uint64_t reach = p / times;
    if (reach < first) continue;
    const std::uint64_t n = std::min(count, reach - first + 1);
    const std::uint64_t top = p - first * times;  // the pixel at lag `first`
    if constexpr (kIntegerCodes<E>) {
      // Integer samples are codes ÷ 2^bits: their differences add up exactly as codes.
      const auto here_code = static_cast<std::int32_t>(std::lround(here * (E == SampleEncoding::u8 ? 256.0 : 65536.0)));
      // The codes are kept from the last width of the block down, so the pixels of a
      // probe are read in memory order: width first + j sits at count − 1 − j.
      const std::uint64_t nearest = top - (n - 1) * times;  // the pixel of the last width it reaches
      add_code_differences<E>(data + nearest * channels * kBytesOf<E>, channels, times, here_code, n,
                              codes + (count - n));
      for (std::uint64_t j = 0; j < n; ++j) ++finite_count[j];
    } else {
      for (std::uint64_t j = 0; j < n; ++j) {
        const double d = std::fabs(here - static_cast<double>(sum_as<E>(data, channels, top - j * times)));
        const bool finite = d - d == 0.0;
        total[j] += finite ? d : 0.0;
        finite_count[j] += finite ? 1u : 0u;
      }
    }
  }
  if constexpr (kIntegerCodes<E>) {
    for (std::uint64_t j = 0; j < count; ++j) total[j] = codes[count - 1 - j] / (E == SampleEncoding::u8 ? 256.0 : 65536.0);
  }
}

std::optional<float> lag_score(double total, std::uint32_t finite, double aspect) {
  if (finite == 0 || !(total > 0.0)) return std::nullopt;
  return static_cast<float>(total / finite * aspect);
}

// Votes of widths first .. first + count - 1 (count at most one block) into `votes`.
void score_block(const DumpSamples& dump, std::uint64_t pixels, std::uint64_t first, std::uint64_t count,
                 std::span<const std::uint64_t> probes, std::span<const float> probe_sums, bool mosaic_test,
                 std::span<std::optional<WidthVote>> votes) {
  LagTotals plain, mosaic;
  with_encoding(dump.encoding, [&](auto tag) {
    constexpr SampleEncoding E = decltype(tag)::value;
    add_lag_differences<E>(dump, first, count, 1, probes, probe_sums, plain);
    if (mosaic_test) add_lag_differences<E>(dump, first, count, 2, probes, probe_sums, mosaic);
  });
  for (std::uint64_t j = 0; j < count; ++j) {
    const std::uint64_t w = first + j;
    const std::uint64_t rows = pixels / w;
    votes[j] = std::nullopt;
    if (rows <= 1) continue;
    const double aspect = static_cast<double>(std::max(w, rows)) / static_cast<double>(std::min(w, rows));
    std::optional<WidthVote> vote;
    if (auto s = lag_score(plain.total[j], plain.finite[j], aspect)) vote = WidthVote{w, *s, VoteKind::plain};
    if (mosaic_test) {
      if (auto s = lag_score(mosaic.total[j], mosaic.finite[j], aspect); s && (!vote || vote->score > *s)) {
        vote = WidthVote{w, *s, VoteKind::mosaic};
      }
    }
    votes[j] = vote;
  }
}

std::vector<float> sums_at(const DumpSamples& dump, std::span<const std::uint64_t> probes) {
  std::vector<float> out(probes.size());
  for (std::size_t k = 0; k < probes.size(); ++k) out[k] = dump.sum(probes[k]);
  return out;
}

}  // namespace

std::optional<WidthVote> score_width(std::uint64_t width, std::uint64_t pixels,
                                     std::span<const std::uint64_t> probes, const DumpSamples& sums,
                                     bool mosaic_test) {
  if (width == 0) return std::nullopt;
  const std::vector<float> here = sums_at(sums, probes);
  std::optional<WidthVote> vote;
  score_block(sums, pixels, width, 1, probes, here, mosaic_test, std::span(&vote, 1));
  return vote;
}

namespace headerless_detail {

std::optional<WidthVote> vote_width(const DumpSamples& dump, SplitMix64& draws) {
  const std::uint64_t pixels = dump.pixels();
  if (pixels < 4) return std::nullopt;
  const double s = std::sqrt(static_cast<double>(pixels));
  const std::uint64_t start = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::floor(s / 8.0)), 1);
  const std::uint64_t end =
      std::max(std::min(pixels / 2, static_cast<std::uint64_t>(std::ceil(8.0 * s))), start + 1);
  const std::vector<std::uint64_t> probes = draw_probes(draws, std::min<std::uint64_t>(pixels, 4096), pixels);
  const std::vector<float> here = sums_at(dump, probes);
  const bool mosaic_test = dump.channels == 2;

  const std::uint64_t widths = end - start + 1;
  std::vector<std::optional<WidthVote>> votes(widths);
  const std::uint64_t blocks = (widths + kWidthBlock - 1) / kWidthBlock;
  tbb::parallel_for(std::uint64_t{0}, blocks, [&](std::uint64_t b) {
    const std::uint64_t first = b * kWidthBlock;
    const std::uint64_t count = std::min(kWidthBlock, widths - first);
    score_block(dump, pixels, start + first, count, probes, here, mosaic_test,
                std::span(votes).subspan(first, count));
  });

  std::optional<WidthVote> best;
  for (const auto& v : votes) {
    if (v && (!best || v->score < best->score)) best = v;  // equal scores keep the smaller width
  }
  return best;
}

}  // namespace headerless_detail

}  // namespace farnu
