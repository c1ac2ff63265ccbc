// The headerless guess on dumps made here: sensor mosaics and grey frames of known
// width, float frames with and without NaNs, and the small and flat inputs it
// refuses.

#include "farnu/headerless.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <bit>
#include <cmath>
#include <random>

#include "qxd/tensor_unpack.hpp"

namespace farnu {
namespace {

// A sensor read-out of `cols` × `rows` 16-bit little-endian samples: a 2×2 pattern
// (colour per cell, 0 red, 1 green, 2 blue) over a scene that changes along a row
// and slowly down the columns.
base::Bytes bayer_dump(unsigned cols, unsigned rows, std::array<int, 4> pattern,
                       std::array<int, 3> offsets = {8000, 20000, 4000}) {
  std::mt19937 rng(11);
  std::vector<int> column(cols);
  for (unsigned x = 0; x < cols; ++x) column[x] = static_cast<int>(1000 * std::sin(0.35 * x) + rng() % 200);
  base::Bytes out;
  for (unsigned y = 0; y < rows; ++y) {
    for (unsigned x = 0; x < cols; ++x) {
      const int colour = pattern[(y % 2) * 2 + x % 2];
      const auto v = static_cast<std::uint16_t>(offsets[colour] + 1000 + column[x] + 3 * static_cast<int>(y));
      out.push_back(static_cast<std::uint8_t>(v & 0xFF));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return out;
}

// One 8-bit channel, `width` × `height`: a scene that changes along a row, with
// grain, and slowly down the columns.
base::Bytes grey_dump(unsigned width, unsigned height) {
  std::mt19937 rng(5);
  std::vector<int> column(width);
  for (unsigned x = 0; x < width; ++x) column[x] = static_cast<int>(60 + 50 * std::sin(0.2 * x) + rng() % 8);
  base::Bytes out;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) out.push_back(static_cast<std::uint8_t>(column[x] + y / 4));
  }
  return out;
}

std::vector<std::uint16_t> samples_of(const qxd::VisualDocument& doc) {
  auto unpacked = qxd::unpack_u16(std::get<qxd::BitPackedTensor>(doc.planes.at(0).samples));
  return unpacked ? *unpacked : std::vector<std::uint16_t>{};
}

double plane_mean(const std::vector<std::uint16_t>& s, std::size_t plane, std::size_t pixels) {
  double sum = 0;
  for (std::size_t i = 0; i < pixels; ++i) sum += s[plane * pixels + i];
  return sum / static_cast<double>(pixels);
}

TEST(Headerless, SamplesReadByTheEncodingTable) {
  const float one_and_a_half = 1.5f;
  const auto bits = std::bit_cast<std::uint32_t>(one_and_a_half);
  const base::Bytes le{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                       static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  const base::Bytes be(le.rbegin(), le.rend());
  const base::Bytes pair{0x00, 0x34, 0x12, 0xFF};
  struct Case {
    SampleEncoding e;
    const base::Bytes* bytes;
    std::uint64_t at;
    float want;
  } cases[] = {
      {SampleEncoding::u8, &pair, 3, 255.0f / 256.0f},
      {SampleEncoding::u16_le, &pair, 1, 0x1234 / 65536.0f},
      {SampleEncoding::u16_be, &pair, 1, 0x3412 / 65536.0f},
      {SampleEncoding::f32_le, &le, 0, 1.5f},
      {SampleEncoding::f32_be, &be, 0, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(encoding_name(c.e));
    EXPECT_EQ(read_headerless_sample(c.e, *c.bytes, c.at), c.want);
  }
}

TEST(Headerless, ProbesAreTheStandardSplitMix64) {
  SplitMix64 zero(0);
  EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ull);
  SplitMix64 seeded(100 ^ 0x6661726E75000000ull);
  SplitMix64 probes = headerless_probes(100);
  EXPECT_EQ(probes.next(), seeded.next());
}

TEST(Headerless, InputsWithoutALayoutAreRefused) {
  struct Case {
    base::Bytes bytes;
    std::string want;
  } cases[] = {
      {base::Bytes(10, 0x41), "10 bytes: too few to guess a layout"},
      {base::Bytes(20, 0x41), "20 bytes: too few to guess a layout"},
      {base::Bytes(100000, 0x55), "100000 bytes: too few to guess a layout"},  // flat: every score is 0
  };
  for (const Case& c : cases) {
    auto doc = guess_headerless_layout(c.bytes);
    ASSERT_FALSE(doc) << c.want;
    EXPECT_EQ(doc.error(), c.want);
  }
  // 21 bytes take part in the vote, with a single probe.
  const base::Bytes smallest{1, 9, 2, 8, 3, 7, 4, 6, 5, 5, 6, 4, 7, 3, 8, 2, 9, 1, 0, 0, 1};
  auto doc = guess_headerless_layout(smallest);
  EXPECT_TRUE(doc || !doc.error().ends_with("too few to guess a layout")) << doc.error();
}

// Interleaved channels of 8 bits (red lowest, green highest), `width` × `height`.
base::Bytes interleaved_dump(unsigned channels, unsigned width, unsigned height) {
  constexpr int kLevel[4] = {40, 150, 90, 200};
  std::mt19937 rng(9);
  std::vector<int> column(width);
  for (unsigned x = 0; x < width; ++x) column[x] = static_cast<int>(30 * std::sin(0.2 * x) + rng() % 5);
  base::Bytes out;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      for (unsigned c = 0; c < channels; ++c) out.push_back(static_cast<std::uint8_t>(kLevel[c] + column[x] + y / 8));
    }
  }
  return out;
}

TEST(Headerless, InterleavedChannelsBecomeThePlanesAndAFourthIsDropped) {
  for (unsigned channels : {3u, 4u}) {
    SCOPED_TRACE(channels);
    auto doc = guess_headerless_layout(interleaved_dump(channels, 240, 160));
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->capture->model, "8-bit, " + std::to_string(channels) + " ch");  // no mosaic test but for two
    ASSERT_EQ(doc->planes.at(0).width, 240u);
    ASSERT_EQ(doc->planes.at(0).height, 160u);
    const auto s = samples_of(*doc);
    const std::size_t n = 240 * 160;
    ASSERT_EQ(s.size(), 3 * n);
    EXPECT_LT(plane_mean(s, 0, n), plane_mean(s, 2, n));  // red, then blue, then green, as stored
    EXPECT_LT(plane_mean(s, 2, n), plane_mean(s, 1, n));
  }
}

TEST(Headerless, ASensorMosaicIsFoundWithItsWidthAndLayout) {
  struct Case {
    std::array<int, 4> pattern;
    std::string layout;
  } cases[] = {
      {{0, 1, 1, 2}, "RGGB"},
      {{1, 0, 2, 1}, "GRBG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const base::Bytes dump = bayer_dump(512, 256, c.pattern);
    auto doc = guess_headerless_layout(dump);
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_TRUE(doc->capture);
    EXPECT_EQ(doc->capture->make, "headerless");
    EXPECT_EQ(doc->capture->model, "16-bit LE, 2 ch, CFA " + c.layout);
    const auto& plane = doc->planes.at(0);
    EXPECT_EQ(plane.width, 256u);  // pixel pairs: half the sensor's columns
    EXPECT_EQ(plane.height, 128u);  // and half its rows
    EXPECT_EQ(plane.depth, 16);
    const auto s = samples_of(*doc);
    ASSERT_EQ(s.size(), 3u * 256 * 128);
    // Green lies highest, then red, then blue, as the fixture's colours do.
    const double r = plane_mean(s, 0, 256 * 128), g = plane_mean(s, 1, 256 * 128), b = plane_mean(s, 2, 256 * 128);
    EXPECT_GT(g, r);
    EXPECT_GT(r, b);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 65535);
  }
}

// A 14-bit sensor in 16-bit words: read as floats its samples are tiny numbers
// whose differences look small only beside the spread's 1/65536 floor.
TEST(Headerless, FourteenBitSamplesAreNotTakenForTinyFloats) {
  const base::Bytes dump = bayer_dump(600, 400, {0, 1, 1, 2}, {3000, 9000, 1500});  // below 2^14
  auto doc = guess_headerless_layout(dump);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(doc->capture->model, "16-bit LE, 2 ch, CFA RGGB");
  EXPECT_EQ(doc->planes.at(0).width, 300u);
  EXPECT_EQ(doc->planes.at(0).height, 200u);
}

// A float frame of `width` × `height` little-endian singles.
base::Bytes float_frame(unsigned width, unsigned height) {
  base::Bytes out;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(0.5 + 0.4 * std::sin(0.3 * x) + 0.001 * y));
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    }
  }
  return out;
}

TEST(Headerless, TheGuessIsTheSameOnOneThreadAndOnEight) {
  struct Case {
    const char* what;
    base::Bytes dump;
    std::uint64_t width;
  } cases[] = {
      {"16-bit mosaic", bayer_dump(640, 320, {0, 1, 1, 2}), 320},
      {"8-bit grey", grey_dump(700, 300), 700},
      {"floats", float_frame(400, 300), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::expected<qxd::VisualDocument, std::string> one, eight;
    tbb::task_arena(1).execute([&] { one = guess_headerless_layout(c.dump); });
    tbb::task_arena(8).execute([&] { eight = guess_headerless_layout(c.dump); });
    ASSERT_TRUE(one) << one.error();
    ASSERT_TRUE(eight) << eight.error();
    EXPECT_EQ(one->planes.at(0).width, c.width);
    EXPECT_TRUE(*one == *eight);
  }
}

TEST(Headerless, AGreyFrameIsFoundAtItsWidthAndScaled) {
  const base::Bytes dump = grey_dump(300, 200);
  auto doc = guess_headerless_layout(dump);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(doc->capture->model, "8-bit, 1 ch");
  const auto& plane = doc->planes.at(0);
  EXPECT_EQ(plane.width, 300u);
  EXPECT_EQ(plane.height, 200u);
  EXPECT_EQ(plane.depth, 8);
  EXPECT_EQ(plane.white, (std::vector<float>{65535.0f, 65535.0f, 65535.0f}));
  const auto s = samples_of(*doc);
  const std::size_t n = 300 * 200;
  ASSERT_EQ(s.size(), 3 * n);
  EXPECT_TRUE(std::equal(s.begin(), s.begin() + n, s.begin() + n));  // grey: R, G and B alike
  EXPECT_TRUE(std::equal(s.begin(), s.begin() + n, s.begin() + 2 * n));
  // The brightest byte is white; the 256th smallest value is black, so the few below it clamp to 0.
  std::vector<std::uint8_t> sorted(dump.begin(), dump.end());
  std::sort(sorted.begin(), sorted.end());
  const std::uint8_t black = sorted[255 / 3];  // each value is counted once in every plane
  for (std::size_t i = 0; i < n; i += 997) {
    const double want = std::round((dump[i] - black) * 65535.0 / (sorted.back() - black));
    EXPECT_EQ(s[i], static_cast<std::uint16_t>(std::clamp(want, 0.0, 65535.0))) << i;
  }
}

TEST(Headerless, FloatDataWithANanAmongTheProbesIsNotReadAsFloat) {
  auto frame = [](bool with_nans) {
    base::Bytes out = float_frame(200, 160);
    if (!with_nans) return out;
    const auto nan = std::bit_cast<std::uint32_t>(std::nanf(""));
    for (std::size_t i = 0; i < out.size() / 4; i += 16) {
      for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(nan >> (8 * k));
    }
    return out;
  };
  const base::Bytes clean_bytes = frame(false);
  auto clean = guess_headerless_layout(clean_bytes);
  ASSERT_TRUE(clean) << clean.error();
  EXPECT_EQ(clean->capture->model, "float LE, 1 ch");
  EXPECT_EQ(clean->planes.at(0).width, 200u);
  EXPECT_EQ(clean->planes.at(0).depth, 32);
  // Scaled between the 256th smallest value (each counted in three planes) and the largest.
  std::vector<float> values(clean_bytes.size() / 4);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = read_headerless_sample(SampleEncoding::f32_le, clean_bytes, 4 * i);
  std::vector<float> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const double black = sorted[255 / 3], white = sorted.back();
  const auto s = samples_of(*clean);
  ASSERT_EQ(s.size(), 3 * values.size());
  for (std::size_t i = 0; i < values.size(); i += 641) {
    const double want = std::round((values[i] - black) * (65535.0 / (white - black)));
    EXPECT_EQ(s[i], static_cast<std::uint16_t>(std::clamp(want, 0.0, 65535.0))) << i;
  }
  auto nans = guess_headerless_layout(frame(true));
  ASSERT_TRUE(nans) << nans.error();
  EXPECT_FALSE(nans->capture->model.starts_with("float")) << nans->capture->model;
}

TEST(Headerless, AWidthWhoseRowsAreAllAlikeGetsNoVote) {
  base::Bytes dump;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) dump.push_back(static_cast<std::uint8_t>(x * 13));
  }
  const DumpSamples samples{dump, SampleEncoding::u8, 1};
  std::vector<std::uint64_t> probes;
  for (std::uint64_t p = 0; p < 256; p += 3) probes.push_back(p);
  EXPECT_EQ(score_width(16, 256, probes, samples, false), std::nullopt);
  const auto off_by_one = score_width(15, 256, probes, samples, false);
  ASSERT_TRUE(off_by_one);
  EXPECT_EQ(off_by_one->kind, VoteKind::plain);
  double total = 0;
  int counted = 0;
  for (std::uint64_t p : probes) {
    if (p < 15) continue;
    total += std::fabs(dump[p] / 256.0 - dump[p - 15] / 256.0);
    ++counted;
  }
  EXPECT_EQ(off_by_one->score, static_cast<float>(total / counted * (17.0 / 15.0)));  // 17 rows of 15
  const DumpSamples pairs{dump, SampleEncoding::u16_be, 1};  // 128 pixels of 16 bits
  std::vector<std::uint64_t> few = {3, 40, 77, 127};
  const auto wide = score_width(9, 128, few, pairs, true);
  ASSERT_TRUE(wide);
  double plain = 0, mosaic = 0;
  for (std::uint64_t p : few) {
    const auto at = [&](std::uint64_t i) { return read_headerless_sample(SampleEncoding::u16_be, dump, 2 * i); };
    if (p >= 9) plain += std::fabs(double{at(p)} - at(p - 9));
    if (p >= 18) mosaic += std::fabs(double{at(p)} - at(p - 18));
  }
  const float plain_score = static_cast<float>(plain / 3 * (14.0 / 9.0)), mosaic_score = static_cast<float>(mosaic / 3 * (14.0 / 9.0));
  EXPECT_EQ(wide->score, std::min(plain_score, mosaic_score));
  EXPECT_EQ(wide->kind, mosaic_score < plain_score ? VoteKind::mosaic : VoteKind::plain);
  // Two channels of 16-bit LE words: the sum plane adds each pixel's pair.
  const DumpSamples twos{dump, SampleEncoding::u16_le, 2};  // 64 pixels
  const std::vector<std::uint64_t> some = {10, 33, 63, 20};
  const auto paired = score_width(5, 64, some, twos, true);
  ASSERT_TRUE(paired);
  const auto sum_at = [&](std::uint64_t i) {
    return double{read_headerless_sample(SampleEncoding::u16_le, dump, 4 * i)} +
           read_headerless_sample(SampleEncoding::u16_le, dump, 4 * i + 2);
  };
  double lag1 = 0, lag2 = 0;
  for (std::uint64_t p : some) {
    lag1 += std::fabs(sum_at(p) - sum_at(p - 5));
    lag2 += std::fabs(sum_at(p) - sum_at(p - 10));
  }
  const float s1 = static_cast<float>(lag1 / 4 * (12.0 / 5.0)), s2 = static_cast<float>(lag2 / 4 * (12.0 / 5.0));
  EXPECT_EQ(paired->score, std::min(s1, s2));
  EXPECT_EQ(score_width(200, 256, probes, samples, false), std::nullopt);  // one row only
}

// Two channels whose cells (top-left, top-right, bottom-left, bottom-right) are
// those given, in every block of a 4 × 4 block picture.
base::Bytes cells_dump(std::array<std::uint8_t, 4> cells) {
  base::Bytes out;
  for (int row = 0; row < 8; ++row) {
    for (int g = 0; g < 4; ++g) {
      out.push_back(cells[(row % 2) * 2]);
      out.push_back(cells[(row % 2) * 2 + 1]);
    }
  }
  return out;
}

TEST(Headerless, TheGreensAreTheCellsThatDifferLeast) {
  struct Case {
    std::array<std::uint8_t, 4> cells;
    std::string_view want;
  } cases[] = {
      {{0, 0, 0, 0}, "GGRB"},        // all six dissimilarities equal (every sum is 0)
      {{90, 90, 90, 90}, "GGRB"},    // all equal and not zero
      {{100, 101, 30, 200}, "GGRB"}, {{30, 100, 101, 200}, "RGGB"}, {{30, 200, 100, 101}, "RBGG"},
      {{100, 30, 101, 200}, "GRGB"}, {{100, 30, 200, 101}, "GRBG"}, {{30, 100, 200, 101}, "RGBG"},
      {{100, 100, 30, 100}, "GGRB"},  // RGBG ties with GGRB and GRBG: it wins only when strictly least
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    const base::Bytes dump = cells_dump(c.cells);
    const DumpSamples samples{dump, SampleEncoding::u8, 2};
    std::vector<std::uint64_t> blocks(16);
    for (std::uint64_t i = 0; i < 16; ++i) blocks[i] = i;
    const CfaLayout& layout = choose_cfa_layout(samples, 4, blocks);
    EXPECT_EQ(layout.name, c.want);
    const BinnedPixel p = bin_cfa_block(samples, 4, layout, 5);
    EXPECT_EQ(p.red, c.cells[layout.red] / 256.0f);
    EXPECT_EQ(p.green, (c.cells[layout.green_a] / 256.0f + c.cells[layout.green_b] / 256.0f) / 2.0f);
    EXPECT_EQ(p.blue, c.cells[layout.blue] / 256.0f);
  }
}

}  // namespace
}  // namespace farnu
