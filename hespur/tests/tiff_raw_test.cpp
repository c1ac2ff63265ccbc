// The TIFF path of the raw reader over files the fixture writer lays out.

#include <gtest/gtest.h>

#include "allocation_watch.hpp"
#include "hespur/camera_raw.hpp"
#include "tiff_writer.hpp"

namespace hespur {
namespace {

using testing::TiffEntry;
using testing::TiffIfd;
using testing::TiffWriter;

// A decoder that has no pixels to give: direct reads must not need it.
class RefusingDecoder final : public RawDecoder {
 public:
  std::string_view name() const override { return "nodec"; }
  std::expected<DecodedRaw, std::string> decode(base::ByteView) const override {
    // The count goes up before the refusal, so a test can tell a file the reader turned away by
    // itself (0) from one it handed over (1). It is mutable because decode() is const.
    ++decodes;
    return std::unexpected(std::string("not asked"));
  }
  std::optional<DecodedRaw> describe(base::ByteView) const override { return std::nullopt; }
  mutable int decodes = 0;
};

struct Read {
  std::optional<RawImage> raw;
  std::string err;
};

// Runs one read with stderr captured and returns the image together with the printed text, so a
// test can check both. The capture is closed before the return, which lets one test call this
// several times.
Read read_file_bytes(const base::Bytes& file, const RawDecoder& decoder) {
  ::testing::internal::CaptureStderr();
  MemorySource source(file);
  Read r{read_tiff_raw(source, "fixture.tif", decoder), {}};
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

// One directory holding one strip of samples, with `extra` entries beside the usual ones.
base::Bytes one_strip_file(bool be, std::uint32_t width, std::uint32_t height, std::uint16_t bits, base::Bytes strip,
                           std::vector<TiffEntry> extra = {}, std::uint16_t photometric = 32803,
                           std::uint16_t samples_per_pixel = 1) {
  const TiffWriter w(be);
  TiffIfd ifd;
  // Compression (259) is fixed at 1, so a test that needs another value builds its own directory.
  // `extra` is appended with no check for tags already in the list. The strip's offset and byte
  // count are left out here because the writer adds them.
  ifd.entries = {w.longs(256, {width}), w.longs(257, {height}), w.shorts(258, {bits}), w.shorts(259, {1}),
                 w.shorts(262, {photometric}), w.shorts(277, {samples_per_pixel})};
  ifd.entries.insert(ifd.entries.end(), extra.begin(), extra.end());
  ifd.strips.push_back(std::move(strip));
  return w.write(ifd);
}

TEST(TiffRaw, PackedAndSixteenBitStripsReadInTheFilesOrder) {
  struct Case {
    const char* what;
    bool be;
    std::uint16_t bits;
    base::Bytes strip;
    std::vector<std::uint16_t> want;
  };
  // Packed samples are taken from the high bit down whatever the file's byte order: AB CD EF gives
  // 0xABC and 0xDEF in both 12-bit cases. Only 16-bit samples follow the byte order, so 12 34 is
  // 0x1234 in one file and 0x3412 in the other. In the 10-bit case the first ten bits are ones and
  // the next ten zeros; the twelve bits left over must not reach a sample.
  const Case cases[] = {
      {"12-bit, little-endian file", false, 12, {0xAB, 0xCD, 0xEF}, {0xABC, 0xDEF}},
      {"12-bit, big-endian file", true, 12, {0xAB, 0xCD, 0xEF}, {0xABC, 0xDEF}},
      {"16-bit, big-endian file", true, 16, {0x12, 0x34, 0x56, 0x78}, {0x1234, 0x5678}},
      {"16-bit, little-endian file", false, 16, {0x12, 0x34, 0x56, 0x78}, {0x3412, 0x7856}},
      {"10-bit across byte edges", false, 10, {0xFF, 0xC0, 0x0F, 0xFC}, {0x3FF, 0x000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefusingDecoder decoder;
    auto r = read_file_bytes(one_strip_file(c.be, 2, 1, c.bits, c.strip), decoder);
    ASSERT_TRUE(r.raw) << r.err;
    EXPECT_EQ(r.raw->samples, c.want);
    EXPECT_EQ(r.raw->big_endian, c.be);
    EXPECT_EQ(decoder.decodes, 0);
  }
}

TEST(TiffRaw, FourRationalBlacksThatDifferAreAveragedWithOneWarning) {
  const TiffWriter w(false);
  auto r = read_file_bytes(
      one_strip_file(false, 2, 1, 16, base::Bytes(4, 0), {w.rationals(50714, {{256, 1}, {256, 1}, {258, 1}, {256, 1}}, 5)}),
      RefusingDecoder{});
  ASSERT_TRUE(r.raw) << r.err;
  // The mean of the four quotients: (256 + 256 + 258 + 256) / 4 = 256.5.
  EXPECT_FLOAT_EQ(r.raw->black_level, 256.5f);
  EXPECT_EQ(r.err, "Non-uniform black levels. This colour profile may not map properly.\n");

  // 512/2 and 256/1 are different pairs with the same quotient. Levels must be compared after the
  // division, or this file would print the warning too.
  auto same = read_file_bytes(
      one_strip_file(false, 2, 1, 16, base::Bytes(4, 0), {w.rationals(50714, {{512, 2}, {256, 1}, {256, 1}, {256, 1}}, 5)}),
      RefusingDecoder{});
  ASSERT_TRUE(same.raw);
  EXPECT_FLOAT_EQ(same.raw->black_level, 256.0f);
  EXPECT_EQ(same.err, "");
}

TEST(TiffRaw, TheWhiteLevelGivesTheSignificantBits) {
  const TiffWriter w(true);
  struct Case {
    std::uint16_t bits;
    std::vector<TiffEntry> extra;
    float white;
    unsigned effective;
  };
  // The significant bits are those needed to hold the white level, not the width of the stored
  // sample: 16383 is 2^14 - 1, so 16-bit samples count as 14. With no 50717 entry the white level
  // is the largest value of the sample width, 4095 for 12 bits.
  const Case cases[] = {
      {16, {w.shorts(50717, {16383})}, 16383.0f, 14},
      {12, {}, 4095.0f, 12},
      {12, {w.longs(50717, {65535})}, 4095.0f, 12},  // cut to what 12 bits can hold
      {8, {w.shorts(50717, {200})}, 200.0f, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    // Eight bytes are exactly 2×2 samples of 16 bits. The 12-bit and 8-bit cases need only 6 and 4
    // of them, so a strip longer than its picture must still be read.
    auto r = read_file_bytes(one_strip_file(true, 2, 2, c.bits, base::Bytes(8, 0), c.extra), RefusingDecoder{});
    ASSERT_TRUE(r.raw) << r.err;
    EXPECT_FLOAT_EQ(r.raw->white_level, c.white);
    EXPECT_EQ(r.raw->effective_bits, c.effective);
  }
}

TEST(TiffRaw, AnEightBitRgbStripIsReadDirectly) {
  base::Bytes strip;
  // Twelve samples in steps of 20 end at 11 * 20 = 220, which still fits a byte, so each sample
  // has its own value and the last one shows that the whole strip was read.
  for (int i = 0; i < 2 * 2 * 3; ++i) strip.push_back(static_cast<std::uint8_t>(i * 20));
  const TiffWriter w(false);
  // A SampleFormat list of unsigned integers, one per sample, lies at an offset.
  auto r = read_file_bytes(one_strip_file(false, 2, 2, 8, strip, {w.shorts(339, {1, 1, 1})}, 2, 3), RefusingDecoder{});
  ASSERT_TRUE(r.raw) << r.err;
  EXPECT_TRUE(r.raw->rgb);
  EXPECT_EQ(r.raw->samples.size(), 12u);
  EXPECT_EQ(r.raw->samples[11], 220);
  EXPECT_FLOAT_EQ(r.raw->white_level, 255.0f);
  EXPECT_EQ(r.raw->effective_bits, 8);
}

// What must not be read straight from the strip goes to the decoder (which refuses here).
TEST(TiffRaw, StripsThatAreNotPlainIntegersOfAtMostSixteenBitsGoToTheDecoder) {
  const TiffWriter w(false);
  struct Case {
    const char* what;
    base::Bytes file;
  };
  // Each file differs from a directly readable one in the property its label names. One call to
  // the decoder and its refusal in the message prove the handover; a direct read would leave the
  // count at 0 and return an image.
  const Case cases[] = {
      {"RGBA: four samples per pixel", one_strip_file(false, 2, 1, 8, base::Bytes(8, 0x11), {}, 2, 4)},
      {"32-bit samples", one_strip_file(false, 2, 1, 32, base::Bytes(8, 0x11))},
      {"float samples", one_strip_file(false, 2, 1, 16, base::Bytes(4, 0x11), {w.shorts(339, {3})})},
      {"float RGB samples", one_strip_file(false, 2, 1, 16, base::Bytes(12, 0x11), {w.shorts(339, {3, 3, 3})}, 2, 3)},
      {"compressed", [&] {
         // Built by hand because one_strip_file() always writes compression 1.
         TiffIfd ifd;
         ifd.entries = {w.longs(256, {2}), w.longs(257, {1}), w.shorts(258, {16}), w.shorts(259, {7})};
         ifd.strips.push_back(base::Bytes(4, 0));
         return w.write(ifd);
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefusingDecoder decoder;
    auto r = read_file_bytes(c.file, decoder);
    EXPECT_FALSE(r.raw);
    EXPECT_EQ(decoder.decodes, 1);
    EXPECT_EQ(r.err, "nodec failed to decode fixture.tif: not asked\n");
  }
}

// The claimed picture needs 16000 * 16000 * 2 = 512,000,000 bytes, while the strip has 16. The
// reader has to compare the claim with the file's size before it reserves memory for the samples.
TEST(TiffRaw, AStripPastTheFileIsRefusedWithoutAllocatingItsClaim) {
  // 16000 × 16000 16-bit samples: within the size caps, far past the file.
  const auto file = one_strip_file(false, 16000, 16000, 16, base::Bytes(16, 0));
  RefusingDecoder decoder;
  std::optional<RawImage> raw;
  std::size_t largest = 0;
  {
    // The file is built before the watch starts, so the writer's own buffers are not measured. The
    // largest figure is copied out while the watch still exists.
    qxd::testing::AllocationWatch watch;
    MemorySource source(file);
    raw = read_tiff_raw(source, "fixture.tif", decoder);
    largest = watch.largest();
  }
  EXPECT_FALSE(raw);
  // The limit of 1 MiB leaves room for small working buffers but is far below the claimed size.
  // The decoder must stay unasked as well: a strip that runs past the file is refused, not handed
  // over.
  EXPECT_LT(largest, std::size_t{1} << 20);
  EXPECT_EQ(decoder.decodes, 0);
}

// With three samples per pixel the product is past 2^64, so a wrapped result could look like a
// small picture. The message has to show the dimensions as the file claims them.
TEST(TiffRaw, HeadersThatClaimTooMuchAreRefusedWithALine) {
  const TiffWriter w(false);
  // 2^32 − 1 squared overflows any unchecked product.
  auto r = read_file_bytes(one_strip_file(false, 0xFFFFFFFF, 0xFFFFFFFF, 8, base::Bytes(16, 0), {}, 2, 3),
                           RefusingDecoder{});
  EXPECT_FALSE(r.raw);
  EXPECT_EQ(r.err, "hespur: fixture.tif: 4294967295×4294967295 with 3 samples per pixel is over the picture size cap\n");
}

// These inputs give neither an image nor a message, and the decoder is not asked. A caller can
// therefore tell "not a file for this reader" from a refusal, which prints a line.
TEST(TiffRaw, WhatIsNotAPlainTiffYieldsNothingSilently) {
  const auto good = one_strip_file(false, 2, 1, 16, base::Bytes(4, 0));
  auto variant = good;
  variant[2] = 0x52;
  variant[3] = 0x4F;  // II RO
  auto panasonic = good;
  panasonic[2] = 0x55;  // II U
  auto truncated = good;
  // The writer puts the directory last, so the six bytes cut are the four of the closing link and
  // half of the last entry's value field.
  truncated.resize(truncated.size() - 6);  // the directory's end is gone
  auto no_width = one_strip_file(false, 0, 1, 16, base::Bytes(4, 0));
  // The last input is a byte order mark alone, too short to hold the rest of a TIFF header.
  for (const auto& file : {variant, panasonic, truncated, no_width, base::Bytes{0x49, 0x49}}) {
    RefusingDecoder decoder;
    auto r = read_file_bytes(file, decoder);
    EXPECT_FALSE(r.raw);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(decoder.decodes, 0);
  }
}

// A decoder that gives what it was built with.
class ScriptedDecoder final : public RawDecoder {
 public:
  // The result does not depend on the bytes passed in, so a test can set the decoder's answer
  // against what the file says.
  explicit ScriptedDecoder(DecodedRaw result) : result_(std::move(result)) {}
  std::string_view name() const override { return "scripted"; }
  std::expected<DecodedRaw, std::string> decode(base::ByteView) const override { return result_; }
  std::optional<DecodedRaw> describe(base::ByteView) const override { return result_; }

 private:
  DecodedRaw result_;
};

TEST(TiffRaw, TheDecodersResultIsCheckedAgainstTheFile) {
  const TiffWriter w(false);
  // Two strips: the decoder's to read.
  TiffIfd ifd;
  // The strips hold uncompressed 16-bit samples, one row of 4 * 2 = 8 bytes each, so it is their
  // number that sends the file to the decoder. Entry 50706 marks the file as a DNG, whose own
  // dimensions the result must match.
  ifd.entries = {w.longs(256, {4}), w.longs(257, {2}), w.shorts(258, {16}), w.shorts(259, {1}),
                 w.shorts(262, {32803}), w.bytes(50706, {1, 4, 0, 0})};
  ifd.strips = {base::Bytes(8, 0), base::Bytes(8, 0)};
  const auto dng = w.write(ifd);

  DecodedRaw right;
  right.width = 4;
  right.height = 2;
  right.samples.assign(8, 7);
  right.crop = CropRect{1, 0, 2, 2};
  // Each bad result is a copy of the good one with a single change, so the message can only come
  // from that field.
  DecodedRaw wrong = right;
  wrong.width = 6;
  DecodedRaw floating = right;
  floating.floating = true;
  DecodedRaw short_data = right;
  short_data.samples.pop_back();

  auto r = read_file_bytes(dng, ScriptedDecoder(right));
  ASSERT_TRUE(r.raw) << r.err;
  EXPECT_EQ(r.raw->samples, right.samples);
  EXPECT_EQ(r.raw->maker_crop, (CropRect{1, 0, 2, 2}));

  EXPECT_EQ(read_file_bytes(dng, ScriptedDecoder(wrong)).err,
            "scripted dimensions 6×2 disagree with parsed metadata 4×2\n");
  EXPECT_EQ(read_file_bytes(dng, ScriptedDecoder(floating)).err, "scripted returned float data; expected integer u16\n");
  EXPECT_EQ(read_file_bytes(dng, ScriptedDecoder(short_data)).err, "hespur: pixel count 7 != width*height*samples 4*2*1\n");
}

TEST(TiffRaw, ADecodedRawThatIsNotADngTakesTheDecodersDescription) {
  const TiffWriter w(true);
  TiffIfd ifd;
  // There is no 50706 entry here, and the directory claims 100×100 while the decoder reports 4×2.
  // The expected width of 4 shows that the decoder's description wins for such files, where a DNG
  // would be refused for the mismatch.
  ifd.entries = {w.longs(256, {100}), w.longs(257, {100}), w.shorts(258, {12}), w.shorts(259, {6})};
  ifd.strips = {base::Bytes(8, 0)};
  DecodedRaw decoded;
  decoded.width = 4;
  decoded.height = 2;
  decoded.cfa_cols = decoded.cfa_rows = 2;
  decoded.cfa_pattern = {1, 0, 2, 1};
  // The pair {5, 0} has no value and is left out of the mean: (128 + 130) / 2 = 129. Of the two
  // white levels 15000 is expected, and it needs 14 bits because it lies between 8192 and 16383.
  decoded.blacks = {{128, 1}, {130, 1}, {5, 0}};
  decoded.whites = {4000, 15000};
  decoded.samples.assign(8, 1);
  auto r = read_file_bytes(w.write(ifd), ScriptedDecoder(decoded));
  ASSERT_TRUE(r.raw) << r.err;
  EXPECT_EQ(r.raw->width, 4u);
  EXPECT_EQ(r.raw->cfa_pattern, (std::vector<std::uint8_t>{1, 0, 2, 1}));
  EXPECT_FLOAT_EQ(r.raw->black_level, 129.0f);
  EXPECT_FLOAT_EQ(r.raw->white_level, 15000.0f);
  EXPECT_EQ(r.raw->effective_bits, 14);
}

}  // namespace
}  // namespace hespur
