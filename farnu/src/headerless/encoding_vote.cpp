// The sample encodings, the probe generator and the vote on encoding and channels.

#include <algorithm>
#include <cmath>
#include <limits>

#include "dump_reads.hpp"

namespace farnu {

using namespace headerless_detail;

// The big-endian float case leaves the switch and shares the last return with values outside the
// enum; with_encoding falls through the same way, so name and sample size agree.
std::string_view encoding_name(SampleEncoding e) {
  switch (e) {
    case SampleEncoding::u8: return "8-bit";
    case SampleEncoding::u16_le: return "16-bit LE";
    case SampleEncoding::u16_be: return "16-bit BE";
    case SampleEncoding::f32_le: return "float LE";
    case SampleEncoding::f32_be: break;
  }
  return "float BE";
}

unsigned encoding_bytes(SampleEncoding e) {
  return with_encoding(e, [](auto tag) { return kBytesOf<decltype(tag)::value>; });
}

std::uint8_t encoding_bit_depth(SampleEncoding e) { return static_cast<std::uint8_t>(8 * encoding_bytes(e)); }

// `position` is a byte offset, not a sample index, and is not checked here: the caller must leave
// a whole sample's bytes after it.
float read_headerless_sample(SampleEncoding e, base::ByteView bytes, std::uint64_t position) {
  return with_encoding(e, [&](auto tag) { return sample_as<decltype(tag)::value>(bytes.data() + position); });
}

// The state steps by an odd constant and wraps modulo 2^64, so it visits every value before
// repeating; the shifts and multiplications only mix the output. The sequence depends on the seed
// alone.
std::uint64_t SplitMix64::next() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Seeding from the length alone makes a guess repeatable, and files of equal length are probed
// from the same sequence.
SplitMix64 headerless_probes(std::uint64_t file_length) {
  constexpr std::uint64_t kFarnu = 0x6661726E75000000ull;  // "farnu" from the top byte down
  return SplitMix64(file_length ^ kFarnu);
}

// The division drops a partial pixel at the end: 100 bytes of three 16-bit channels make 16
// pixels, with 4 bytes unused.
std::uint64_t DumpSamples::pixels() const { return bytes.size() / (std::uint64_t{channels} * encoding_bytes(encoding)); }

float DumpSamples::channel(unsigned j, std::uint64_t i) const {
  return read_headerless_sample(encoding, bytes, (i * channels + j) * encoding_bytes(encoding));
}

float DumpSamples::sum(std::uint64_t i) const {
  return with_encoding(encoding, [&](auto tag) { return sum_as<decltype(tag)::value>(bytes.data(), channels, i); });
}

namespace headerless_detail {

// Takes exactly `count` values from the shared generator, so each call shifts what later calls
// draw. Positions may repeat.
std::vector<std::uint64_t> draw_probes(SplitMix64& draws, std::uint64_t count, std::uint64_t range) {
  std::vector<std::uint64_t> out(count);
  for (auto& p : out) p = draws.next() % range;
  return out;
}

std::optional<EncodingChoice> vote_encoding(base::ByteView bytes, SplitMix64& draws) {
  // The last probe is at size − 21 and the furthest read, four floats on, ends 20 bytes after it.
  // The size must exceed 20, or the subtraction wraps.
  const std::uint64_t range = bytes.size() - 20;
  const std::vector<std::uint64_t> probes = draw_probes(draws, std::min<std::uint64_t>(range, 4096), range);
  const double count = static_cast<double>(probes.size());
  std::optional<EncodingChoice> best;
  double best_score = std::numeric_limits<double>::infinity();
  std::vector<float> values(probes.size());
  std::vector<float> sorted;
  for (SampleEncoding e : kSampleEncodings) {
    const unsigned b = encoding_bytes(e);
    bool finite = true;
    for (std::size_t k = 0; k < probes.size(); ++k) {
      // Rounded down to a whole sample: probe 1003 reads a 4-byte sample at 1000.
      values[k] = read_headerless_sample(e, bytes, probes[k] - probes[k] % b);
      finite = finite && std::isfinite(values[k]);
    }
    if (!finite) continue;  // not float data
    sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // Quartiles keep outliers out of the spread: with 4096 probes it is sorted[3072] −
    // sorted[1024].
    const std::size_t quarter = sorted.size() / 4;
    const double middle = static_cast<double>(sorted[3 * quarter]) - static_cast<double>(sorted[quarter]);
    // Integers read as floats are mostly tiny numbers: beside the spread's floor of
    // one 16-bit step their differences would look like a perfect prediction. Float
    // samples of a picture spread wider than that step.
    if (b == 4 && middle < 1.0 / 65536.0) continue;
    const double spread = middle + 1.0 / 65536.0;
    for (unsigned c = 1; c <= 4; ++c) {
      double total = 0.0;
      for (std::size_t k = 0; k < probes.size(); ++k) {
        const float next = read_headerless_sample(e, bytes, probes[k] - probes[k] % b + std::uint64_t{c} * b);
        if (std::isfinite(next)) total += std::fabs(static_cast<double>(values[k]) - static_cast<double>(next));
      }
      // Dividing by the spread makes encodings of different magnitude comparable.
      const double score = total / count / spread;
      // Flat data predicts itself perfectly at every lag and says nothing.
      if (score > 1e-7 && score < best_score) {
        // On equal scores the earlier encoding, then the smaller channel count, stays.
        best_score = score;
        best = EncodingChoice{e, c};
      }
    }
  }
  return best;
}

}  // namespace headerless_detail

}  // namespace farnu
