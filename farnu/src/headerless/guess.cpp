// The whole guess: encoding and channels, width, mosaic or not, then the picture
// scaled to 16 bits between a robust black (the 256th smallest value) and the
// largest value, as an image document.

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/format.hpp"
#include "dump_reads.hpp"
#include "farnu/limits.hpp"
#include "farnu/plane_set.hpp"

namespace farnu {

using namespace headerless_detail;

namespace {

// Also fixes the chunk bounds in find_levels, which depend on the pixel count and not on the
// threads.
constexpr std::uint64_t kScaleChunk = std::uint64_t{1} << 15;  // pixels per task
constexpr std::size_t kBlackRank = 256;

// A sample v becomes (v − black) × scale, clamped to 16 bits by to_16.
struct Levels {
  float black = 0.0f;
  double scale = 1.0;
};

// When white equals black the scale stays 1, which avoids a division by zero; a value equal to
// black then maps to 0.
Levels levels_between(float black, float white) {
  Levels out;
  out.black = black;
  if (white > black) out.scale = 65535.0 / (static_cast<double>(white) - static_cast<double>(black));
  return out;
}

// The 256 smallest finite values of each chunk and its largest; merged in chunk
// order, the 256th smallest of all is the same whichever thread saw which chunk.
template <class Pixel>
Levels find_levels(std::uint64_t pixels, const Pixel& pixel) {
  // Rounded up so the tail gets its own chunk: 70000 pixels make 3 chunks, the last covering 65536
  // to 69999.
  const std::uint64_t chunks = (pixels + kScaleChunk - 1) / kScaleChunk;
  std::vector<std::vector<float>> smallest(chunks);
  std::vector<float> largest(chunks, -std::numeric_limits<float>::infinity());
  std::vector<std::uint64_t> finite(chunks, 0);
  // Each task writes only the slots of its own chunk, so no locking is needed.
  tbb::parallel_for(std::uint64_t{0}, chunks, [&](std::uint64_t c) {
    std::vector<float>& heap = smallest[c];  // a max-heap of the smallest seen
    heap.reserve(kBlackRank);
    float top = largest[c];
    std::uint64_t n = 0;
    const std::uint64_t end = std::min(pixels, (c + 1) * kScaleChunk);
    for (std::uint64_t i = c * kScaleChunk; i < end; ++i) {
      // The rank counts values, not pixels. A grey pixel yields its sample three times, so the
      // 256th smallest value is the 86th smallest sample.
      for (float v : pixel(i)) {
        if (!std::isfinite(v)) continue;
        ++n;
        top = std::max(top, v);
        if (heap.size() < kBlackRank) {
          heap.push_back(v);
          std::push_heap(heap.begin(), heap.end());
        } else if (v < heap.front()) {
          // The front is the largest of the 256 kept. pop_heap moves it to the back, where the
          // smaller value replaces it before the heap is restored.
          std::pop_heap(heap.begin(), heap.end());
          heap.back() = v;
          std::push_heap(heap.begin(), heap.end());
        }
      }
    }
    largest[c] = top;
    finite[c] = n;
  });
  std::vector<float> all;
  float white = -std::numeric_limits<float>::infinity();
  std::uint64_t count = 0;
  for (std::uint64_t c = 0; c < chunks; ++c) {
    // A value among the 256 smallest of all is also among the 256 smallest of its chunk, so the
    // merged lists cannot miss it.
    all.insert(all.end(), smallest[c].begin(), smallest[c].end());
    white = std::max(white, largest[c]);
    count += finite[c];
  }
  if (count == 0) return Levels{};
  // With fewer than 256 values the rank does not exist and nth_element would be given a position
  // past the end. Black and white both become the largest value, so every sample maps to 0.
  if (count < kBlackRank) return levels_between(white, white);
  // Ranks count from one and positions from zero, so the 256th smallest is at 255. A full sort is
  // not needed.
  std::nth_element(all.begin(), all.begin() + (kBlackRank - 1), all.end());
  return levels_between(all[kBlackRank - 1], white);
}

// With black 0.25 and white 0.75 the scale is 131070, so 0.5 gives 32767.5 and rounds to 32768.
// Values below black give 0.
std::uint16_t to_16(float v, const Levels& levels) {
  if (!std::isfinite(v)) return 0;
  const double x = (static_cast<double>(v) - levels.black) * levels.scale;
  if (!(x > 0.0)) return 0;
  // Clamping before the cast keeps it in range: anything left is below 65535 and rounds to 65535
  // at most.
  if (x >= 65535.0) return 65535;
  // Half away from zero for a positive value; x - whole is exact.
  const double whole = std::trunc(x);
  return static_cast<std::uint16_t>(whole + (x - whole >= 0.5 ? 1.0 : 0.0));
}

// R, then G, then B, each `pixels` long.
template <class Pixel>
std::vector<std::uint16_t> scaled_planes(std::uint64_t pixels, const Pixel& pixel) {
  // One pair of levels serves all three planes, so the balance between channels is kept. `pixel`
  // runs twice per index, from several threads at once, and must return the same values both
  // times.
  const Levels levels = find_levels(pixels, pixel);
  std::vector<std::uint16_t> out(3 * pixels);
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, pixels, kScaleChunk),
                    [&](const tbb::blocked_range<std::uint64_t>& part) {
                      for (std::uint64_t i = part.begin(); i != part.end(); ++i) {
                        const std::array<float, 3> v = pixel(i);
                        // Every pixel index has its own three elements of `out`, so the tasks
                        // never write the same one.
                        for (std::size_t s = 0; s < 3; ++s) out[s * pixels + i] = to_16(v[s], levels);
                      }
                    });
  return out;
}

// Grey from one channel, (0, 1, 1) from two, the first three of three or four.
std::array<unsigned, 3> plain_channels(unsigned channels) {
  switch (channels) {
    case 1: return {0, 0, 0};
    case 2: return {0, 1, 1};
    // A fourth channel is never read into the picture and does not affect the levels.
    default: return {0, 1, 2};
  }
}

// Integer samples take at most 2^16 values: the levels come from a histogram of the
// codes in the three planes and every code is converted once, into a table. The
// result is what the float path gives for the same values.
template <SampleEncoding E>
std::vector<std::uint16_t> plain_planes_by_code(const DumpSamples& dump, std::uint64_t pixels,
                                                const std::array<unsigned, 3>& from) {
  constexpr std::size_t kCodes = E == SampleEncoding::u8 ? 256 : 65536;
  const std::uint8_t* data = dump.bytes.data();
  const std::uint64_t stride = std::uint64_t{dump.channels} * kBytesOf<E>;
  // Each plane counts the codes of the channel it reads. Counts add up to the same
  // totals however the pixels were split among threads.
  std::array<unsigned, 4> weight{};
  // One channel gets weight 3 and two channels get 1 and 2, matching how often each is copied into
  // the planes. Without the weights the black rank would differ from the float path.
  for (unsigned j : from) ++weight[j];
  tbb::enumerable_thread_specific<std::vector<std::uint64_t>> counts([] { return std::vector<std::uint64_t>(kCodes, 0); });
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, pixels, kScaleChunk),
                    [&](const tbb::blocked_range<std::uint64_t>& part) {
                      std::vector<std::uint64_t>& h = counts.local();
                      for (unsigned j = 0; j < dump.channels; ++j) {
                        if (weight[j] == 0) continue;
                        const std::uint8_t* first = data + j * kBytesOf<E>;
                        for (std::uint64_t i = part.begin(); i != part.end(); ++i) h[code_at<E>(first + i * stride)] += weight[j];
                      }
                    });
  std::vector<std::uint64_t> total(kCodes, 0);
  for (const auto& h : counts) {
    for (std::size_t k = 0; k < kCodes; ++k) total[k] += h[k];
  }
  // The same division as sample_as, so a code and its float sample give the same level.
  const auto value = [](std::size_t code) { return static_cast<float>(code) / static_cast<float>(kCodes); };
  // kCodes is one past the last code, so it can mark black as not found yet.
  std::size_t white = 0, black = kCodes;
  std::uint64_t seen = 0;
  // Walking up the codes leaves white at the highest one present and black at the first where the
  // running count reaches 256: 200 values of code 10 and 100 of code 11 put black at 11.
  for (std::size_t k = 0; k < kCodes; ++k) {
    if (total[k] == 0) continue;
    white = k;
    seen += total[k];
    if (black == kCodes && seen >= kBlackRank) black = k;
  }
  // Fewer than 256 values fall back to white for both levels, as in find_levels.
  const Levels levels = seen == 0 ? Levels{} : levels_between(value(black == kCodes ? white : black), value(white));
  std::vector<std::uint16_t> table(kCodes);
  for (std::size_t k = 0; k < kCodes; ++k) table[k] = to_16(value(k), levels);

  std::vector<std::uint16_t> out(3 * pixels);
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, pixels, kScaleChunk),
                    [&](const tbb::blocked_range<std::uint64_t>& part) {
                      for (std::size_t s = 0; s < 3; ++s) {
                        std::uint16_t* plane = out.data() + s * pixels;
                        const std::uint8_t* first = data + from[s] * kBytesOf<E>;
                        for (std::uint64_t i = part.begin(); i != part.end(); ++i) {
                          plane[i] = table[code_at<E>(first + i * stride)];
                        }
                      }
                    });
  return out;
}

std::vector<std::uint16_t> plain_planes(const DumpSamples& dump, std::uint64_t pixels) {
  const std::array<unsigned, 3> from = plain_channels(dump.channels);
  return with_encoding(dump.encoding, [&](auto tag) {
    constexpr SampleEncoding E = decltype(tag)::value;
    // code_at is meant for integer encodings only, so the choice is made at compile time; float
    // samples go through find_levels and to_16 one by one.
    if constexpr (kIntegerCodes<E>) {
      return plain_planes_by_code<E>(dump, pixels, from);
    } else {
      const std::uint8_t* data = dump.bytes.data();
      const std::uint64_t stride = std::uint64_t{dump.channels} * kBytesOf<E>;
      return scaled_planes(pixels, [&](std::uint64_t i) {
        const std::uint8_t* p = data + i * stride;
        return std::array<float, 3>{sample_as<E>(p + from[0] * kBytesOf<E>), sample_as<E>(p + from[1] * kBytesOf<E>),
                                    sample_as<E>(p + from[2] * kBytesOf<E>)};
      });
    }
  });
}

std::string too_few(std::uint64_t length) { return base::format("{} bytes: too few to guess a layout", length); }

}  // namespace

// One generator feeds the encoding vote, the width vote and the mosaic probes in that order.
// Adding, removing or reordering draws changes the later probes and can change the guess.
std::expected<qxd::VisualDocument, std::string> guess_headerless_layout(base::ByteView bytes) {
  // vote_encoding subtracts 20 from the size and needs at least one probe position left.
  if (bytes.size() < 21) return std::unexpected(too_few(bytes.size()));
  SplitMix64 draws = headerless_probes(bytes.size());
  const auto choice = vote_encoding(bytes, draws);
  // Enough bytes can still end here: a file of one repeated byte predicts itself perfectly, so no
  // pair scores.
  if (!choice) return std::unexpected(too_few(bytes.size()));
  const DumpSamples dump{bytes, choice->encoding, choice->channels};
  const std::uint64_t pixels = dump.pixels();
  const auto vote = vote_width(dump, draws);
  if (!vote) return std::unexpected(base::format("{} pixels: no width to vote on", pixels));

  const std::uint64_t width = vote->width;
  std::string description = base::format("{}, {} ch", encoding_name(dump.encoding), dump.channels);
  std::uint64_t height = pixels / width;
  std::vector<std::uint16_t> planes;
  if (vote->kind == VoteKind::mosaic) {
    // A block takes two rows, so 1001 rows give 500 and the odd one is dropped. A width gets a
    // vote only with at least two rows, so the height stays at least 1 and `blocks` is never zero
    // as a modulus.
    height /= 2;
    if (auto fits = check_picture_size(width, height, 6); !fits) return std::unexpected(fits.error());
    const std::uint64_t blocks = width * height;
    const std::vector<std::uint64_t> probes = draw_probes(draws, std::min<std::uint64_t>(blocks, 4096), blocks);
    const CfaLayout& layout = choose_cfa_layout(dump, width, probes);
    description += base::format(", CFA {}", layout.name);
    planes = with_encoding(dump.encoding, [&](auto tag) {
      return scaled_planes(blocks, [&](std::uint64_t i) {
        const BinnedPixel p = bin_block_as<decltype(tag)::value>(dump.bytes.data(), width, layout, i);
        return std::array<float, 3>{p.red, p.green, p.blue};
      });
    });
  } else {
    if (auto fits = check_picture_size(width, height, 6); !fits) return std::unexpected(fits.error());
    // Uses width × height rather than `pixels`: what is left after the last full row enters
    // neither the levels nor the picture.
    planes = plain_planes(dump, width * height);
  }

  // The depth handed over is that of the dump's samples, such as 8, although the planes are
  // 16-bit.
  qxd::VisualDocument doc =
      build_rgb_plane_set(width, height, std::move(planes), std::nullopt, encoding_bit_depth(dump.encoding));
  qxd::VisualCapture capture;
  capture.make = "headerless";
  // Reads like "8-bit, 2 ch, CFA RGGB"; the CFA part appears only for a mosaic.
  capture.model = std::move(description);
  doc.capture = std::move(capture);
  return doc;
}

}  // namespace farnu
