// The avatar's picture pipeline: the profile read from each container, the crop of
// the upright picture, the disc, and lcms2's profiles against the sRGB path.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "farnu/embedded_icc.hpp"
#include "farnu/photo_sources.hpp"
#include "farnu/tests/icc_builder.hpp"
#include "picture_samples.hpp"
#include "qorvat/attachments/avatar_pixels.hpp"
#include "qorvat/attachments/lanczos.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {
namespace {

using testing::png_of;

// The first call, with a null buffer, only reports the size; the second fills the buffer. The
// helper closes the handle, so callers can pass a newly created profile directly and must not use
// it afterwards.
base::Bytes saved_profile(cmsHPROFILE h) {
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(h, nullptr, &n);
  base::Bytes b(n);
  cmsSaveProfileToMem(h, b.data(), &n);
  cmsCloseProfile(h);
  return b;
}

// A chunk is a big-endian length, a four-letter type, the data and a CRC. The length counts the
// data alone.
base::Bytes png_chunk(std::string_view type, base::ByteView data) {
  base::Bytes c;
  for (int i = 3; i >= 0; --i) c.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
  c.insert(c.end(), type.begin(), type.end());
  c.insert(c.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, hence the four bytes skipped at the
  // front.
  const auto crc = crc32(crc32(0, nullptr, 0), c.data() + 4, static_cast<uInt>(c.size() - 4));
  for (int i = 3; i >= 0; --i) c.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return c;
}

// The PNG with an iCCP chunk of the profile right after its IHDR.
base::Bytes png_with_profile(base::Bytes png, base::ByteView profile) {
  // compressBound gives the worst case to allocate. compress then overwrites n with the true size,
  // and the resize trims the unused tail.
  uLongf n = compressBound(static_cast<uLong>(profile.size()));
  base::Bytes z(n);
  compress(z.data(), &n, profile.data(), static_cast<uLong>(profile.size()));
  z.resize(n);
  // The profile name "icc" ends with a zero byte, and the second zero is the compression method,
  // deflate. The zlib stream follows directly.
  base::Bytes data = {'i', 'c', 'c', 0, 0};
  data.insert(data.end(), z.begin(), z.end());
  const base::Bytes chunk = png_chunk("iCCP", data);
  // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), so
  // offset 33 is the first chunk boundary after it. A PNG profile has to come before the image
  // data.
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

// An Exif block holding only the orientation.
base::Bytes exif_orientation_block(std::uint16_t o) {
  // After the Exif mark comes a big-endian TIFF header whose directory starts at offset 8. Its
  // single entry is tag 0x0112 of type 3 (a 16-bit number), count 1. The value sits in the first
  // two bytes of a four-byte field, so two zeros pad it, and the last four zeros say that no
  // directory follows.
  return {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
          static_cast<std::uint8_t>(o >> 8), static_cast<std::uint8_t>(o), 0, 0, 0, 0, 0, 0};
}

// w × h RGB as a JPEG of quality 95 (libjpeg-turbo), with an ICC profile and an
// Exif orientation when given.
base::Bytes jpeg_of(const base::Bytes& rgb, std::uint32_t w, std::uint32_t h, std::optional<base::Bytes> icc = {},
                    std::optional<std::uint16_t> orientation = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The standard error manager ends the process on a libjpeg error, so nothing below checks for
  // failure. err must live as long as c, which keeps a pointer to it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and may replace it as the output grows, so out and size are final
  // only after jpeg_finish_compress.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  // Extra markers are accepted only between jpeg_start_compress and the first scanline. The Exif
  // block goes in APP1 and the profile in APP2.
  if (orientation) {
    const base::Bytes exif = exif_orientation_block(*orientation);
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  if (icc) jpeg_write_icc_profile(&c, icc->data(), static_cast<unsigned>(icc->size()));
  while (c.next_scanline < h) {
    // JSAMPROW is not const although the encoder only reads the row. jpeg_write_scanlines advances
    // next_scanline, which ends the loop.
    JSAMPROW row = const_cast<std::uint8_t*>(rgb.data()) + std::size_t{c.next_scanline} * w * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The bytes are copied out before the free, because the buffer from jpeg_mem_dest belongs to the
  // caller and came from malloc.
  base::Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

// w × h where column x gets colour_of(x, y).
template <class F>
base::Bytes picture(std::uint32_t w, std::uint32_t h, F colour_of) {
  base::Bytes rgb(std::size_t{w} * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 3> c = colour_of(x, y);
      std::copy(c.begin(), c.end(), rgb.begin() + (std::size_t{y} * w + x) * 3);
    }
  }
  return rgb;
}

// Points at the three samples of one pixel in a finished avatar, stored row by row. It checks no
// bounds, so x and y must stay below kAvatarSide.
const float* px(const std::vector<float>& s, std::uint32_t x, std::uint32_t y) {
  return s.data() + (std::size_t{y} * kAvatarSide + x) * 3;
}

constexpr std::array<std::uint8_t, 3> kRed = {255, 0, 0}, kWhite = {255, 255, 255};

// The squared distance is taken from (128, 128), and up to 128² = 16,384 the weight is full. At
// (127, 0) it is 1 + 16,384 = 16,385. The expected 256/257 fits a linear fall that reaches zero at
// 129² = 16,641, which is 257 further out.
TEST(AvatarDisc, WeightsAtTheEdge) {
  EXPECT_EQ(avatar_disc_weight(128, 128), 1.0f);
  EXPECT_EQ(avatar_disc_weight(0, 128), 1.0f);      // d² = 16,384
  EXPECT_EQ(avatar_disc_weight(255, 128), 1.0f);    // 16,129
  EXPECT_EQ(avatar_disc_weight(128, 0), 1.0f);      // 16,384
  EXPECT_FLOAT_EQ(avatar_disc_weight(127, 0), 256.0f / 257.0f);  // 16,385
  EXPECT_EQ(avatar_disc_weight(0, 0), 0.0f);        // 32,768
}

TEST(CentreSquare, TakesTheMiddle) {
  const SquareCut wide = centre_square(300, 200);
  EXPECT_EQ(wide.side, 200u);
  EXPECT_EQ(wide.left, 50u);
  EXPECT_EQ(wide.top, 0u);
  // The spare rows are 400 - 201 = 199, and half of that rounds down to 99, so the odd row is left
  // at the bottom.
  const SquareCut tall = centre_square(201, 400);
  EXPECT_EQ(tall.side, 201u);
  EXPECT_EQ(tall.top, 99u);
}

TEST(PrepareAvatarPixels, WhiteIsOneInsideTheDiscAndZeroOutside) {
  auto s = prepare_avatar_pixels(png_of(picture(300, 200, [](auto, auto) { return kWhite; }), 300, 200));
  ASSERT_TRUE(s) << s.error();
  // 256 × 256 pixels of three samples each.
  ASSERT_EQ(s->size(), 196'608u);
  for (std::uint32_t y = 0; y < kAvatarSide; ++y) {
    for (std::uint32_t x = 0; x < kAvatarSide; ++x) {
      const float w = avatar_disc_weight(x, y);
      // The disc weight multiplies the light, and the sample holds the root of the light, so a
      // white pixel becomes the root of its weight and not the weight itself.
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(px(*s, x, y)[c], std::sqrt(w), 1e-5) << x << "," << y;
    }
  }
  EXPECT_EQ(px(*s, 0, 0)[0], 0.0f);
  EXPECT_NEAR(px(*s, 127, 0)[1], std::sqrt(256.0f / 257.0f), 1e-5);
}

TEST(PrepareAvatarPixels, TheCropKeepsColumnsFiftyToTwoHundredFortyNine) {
  // Red outside the middle 200 columns: none of it may reach the result.
  auto s = prepare_avatar_pixels(
      png_of(picture(300, 200, [](std::uint32_t x, auto) { return x < 50 || x >= 250 ? kRed : kWhite; }), 300, 200));
  ASSERT_TRUE(s) << s.error();
  // Row 128 lies wholly inside the disc, even at columns 0 and 255. Nothing there is darkened to
  // black, where red and white would look the same.
  for (std::uint32_t x = 0; x < kAvatarSide; ++x) {
    const float* p = px(*s, x, 128);
    EXPECT_NEAR(p[1], p[0], 1e-4) << x;  // white, not red
  }
}

TEST(PrepareAvatarPixels, GreyStaysGrey) {
  auto s = prepare_avatar_pixels(png_of(picture(64, 64, [](std::uint32_t x, std::uint32_t y) {
                                          // The columns step by 4 and the rows by 1, so each level
                                          // from 0 to 255 occurs. Larger sums wrap round.
                                          const auto v = static_cast<std::uint8_t>((x * 4 + y) % 256);
                                          return std::array<std::uint8_t, 3>{v, v, v};
                                        }),
                                        64, 64));
  ASSERT_TRUE(s) << s.error();
  for (std::size_t i = 0; i < s->size(); i += 3) {
    ASSERT_NEAR((*s)[i], (*s)[i + 1], 1e-5) << i;
    ASSERT_NEAR((*s)[i + 1], (*s)[i + 2], 1e-5) << i;
  }
}

TEST(PrepareAvatarPixels, TheExifOrientationTurnsThePictureBeforeTheCrop) {
  // Stored 300 × 200 with its left third red; orientation 6 turns it a quarter
  // clockwise, so the red lands on top of the upright 200 × 300 picture.
  const base::Bytes rgb = picture(300, 200, [](std::uint32_t x, auto) { return x < 100 ? kRed : kWhite; });
  // The crop keeps stored columns 50 to 249, so the red before column 100 fills a quarter of it,
  // about the first 64 output columns. Turned, the same red fills the first 64 rows. The probes at
  // 10 therefore fall in the red and those at 128 in the white, with the axes swapped.
  auto plain = prepare_avatar_pixels(jpeg_of(rgb, 300, 200));
  auto turned = prepare_avatar_pixels(jpeg_of(rgb, 300, 200, std::nullopt, 6));
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_TRUE(turned) << turned.error();
  auto reddish = [](const float* p) { return p[0] > 0.5f && p[1] < 0.5f; };
  EXPECT_TRUE(reddish(px(*plain, 10, 128)));
  EXPECT_FALSE(reddish(px(*plain, 128, 10)));
  EXPECT_TRUE(reddish(px(*turned, 128, 10)));
  EXPECT_FALSE(reddish(px(*turned, 10, 128)));
}

TEST(PrepareAvatarPixels, AnEmbeddedSrgbProfileAgreesWithNoProfile) {
  const base::Bytes rgb = picture(64, 64, [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 90};
  });
  const base::Bytes srgb = saved_profile(cmsCreate_sRGBProfile());
  auto bare = prepare_avatar_pixels(png_of(rgb, 64, 64));
  ASSERT_TRUE(bare) << bare.error();
  // The same profile travels once in a PNG iCCP chunk and once in JPEG APP2 markers, so both
  // readers are covered.
  for (const base::Bytes& file : {png_with_profile(png_of(rgb, 64, 64), srgb), jpeg_of(rgb, 64, 64, srgb)}) {
    auto with = prepare_avatar_pixels(file);
    ASSERT_TRUE(with) << with.error();
    double worst = 0;
    // A JPEG starts with 0xFF and a PNG with 0x89, so the first byte tells which tolerance
    // applies.
    const bool jpeg = file[0] == 0xFF;
    // Compared as linear light: the square roots magnify the least difference near black.
    for (std::size_t i = 0; i < with->size(); ++i) {
      worst = std::max(worst, std::fabs(double((*with)[i]) * (*with)[i] - double((*bare)[i]) * (*bare)[i]));
    }
    // The two fixed matrices bring sRGB to the working white by slightly different
    // adaptations; the JPEG adds its own loss.
    EXPECT_LT(worst, jpeg ? 0.04 : 0.025);
  }
}

TEST(PrepareAvatarPixels, WhiteUnderAnEmbeddedProfileStaysWhite) {
  // The profile's D50 white is adapted to the working white, for lcms2's sRGB and
  // for a gamma 2.2 profile of its own primaries alike.
  cmsCIExyY d65{};
  cmsWhitePointFromTemp(&d65, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  const base::Bytes wide = saved_profile(cmsCreateRGBProfile(&d65, &primaries, curves));
  // One curve serves all three channels, so it is freed once, and only after the profile has been
  // written out.
  cmsFreeToneCurve(gamma);
  const base::Bytes png = png_of(picture(32, 32, [](auto, auto) { return kWhite; }), 32, 32);
  for (const base::Bytes& profile : {saved_profile(cmsCreate_sRGBProfile()), wide}) {
    auto s = prepare_avatar_pixels(png_with_profile(png, profile));
    ASSERT_TRUE(s) << s.error();
    // The centre pixel has full disc weight, so anything other than 1 comes from the colour
    // conversion.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px(*s, 128, 128)[c], 1.0f, 0.003f) << c;
  }
}

// A 16-bit RGB PNG of one sample value everywhere.
base::Bytes png16_of(std::uint16_t value, std::uint32_t side) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  // This format takes 16-bit samples; the 8-bit formats would lose the low byte these tests depend
  // on.
  image.format = PNG_FORMAT_LINEAR_RGB;
  const std::vector<std::uint16_t> samples(std::size_t{side} * side * 3, value);
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed. The first 0 asks it not to convert to
  // 8 bits, and the second lets it work out the row stride.
  png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr);
  base::Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(PrepareAvatarPixels, SixteenBitPngsAreReadAtSixteenBits) {
  auto top = prepare_avatar_pixels(png16_of(65'535, 32));
  ASSERT_TRUE(top) << top.error();
  // 65,535 reads as 65,535 / 65,536: just under white.
  const float want = std::sqrt(srgb_to_linear(65'535.0f / 65'536.0f));
  EXPECT_LT(px(*top, 128, 128)[1], 1.0f);
  // The expected sample is about 0.0000174 below 1, well beyond the tolerance of 0.000002, so a
  // reader that scaled by 65,535 and returned exactly 1 would fail.
  EXPECT_NEAR(px(*top, 128, 128)[1], want, 2e-6);
  // Two values one 8-bit step would not tell apart.
  auto low = prepare_avatar_pixels(png16_of(0x8000, 32));
  auto high = prepare_avatar_pixels(png16_of(0x80FF, 32));
  ASSERT_TRUE(low && high);
  EXPECT_GT(px(*high, 128, 128)[0] - px(*low, 128, 128)[0], 1e-3);
}

TEST(PrepareAvatarPixels, ProfileRefusals) {
  const base::Bytes png = png_of(picture(32, 32, [](auto, auto) { return kWhite; }), 32, 32);
  using namespace farnu::testing;
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  // A grey profile has a single curve and no colorants, so the red colorant is the first tag found
  // missing.
  const base::Bytes grey = saved_profile(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
  cmsFreeToneCurve(gamma);
  // The red curve's slot holds a tag of type XYZ, which is no kind of curve. The other two curves
  // are valid, so the error can come only from the red one.
  auto unsupported = matrix_trc_tags(icc_tag("XYZ ", base::Bytes(12, 0)), icc_curv_tag({}), icc_curv_tag({}));
  const struct {
    const char* what;
    base::Bytes profile;
    std::string error;
  } cases[] = {
      {"grey", grey, "ICC profile missing rXYZ tag"},
      {"too short", base::Bytes(100, 1), "Failed to parse ICC profile: ICCProfile data shotage"},
      {"unsupported curve", build_icc(unsupported), "Unsupported TRC type in ICC profile"},
  };
  for (const auto& c : cases) {
    // The picture itself is a valid PNG in each case, so an unusable profile fails the whole
    // preparation instead of being ignored.
    auto s = prepare_avatar_pixels(png_with_profile(png, c.profile));
    ASSERT_FALSE(s) << c.what;
    EXPECT_EQ(s.error(), c.error) << c.what;
  }
  EXPECT_TRUE(prepare_avatar_pixels(base::Bytes{1, 2, 3}).error().starts_with("Failed to decode image: "));
}

TEST(IccToWorking, AMissingCurveIsGammaTwoPointTwo) {
  using namespace farnu::testing;
  // A curve tag with one entry is a gamma in 8.8 fixed point: 0x0180 = 384, and 384 / 256 = 1.5.
  // The parametric type 0 is a plain power, here 1.8.
  auto tags = matrix_trc_tags(icc_curv_tag({}), icc_curv_tag({0x0180}), icc_para_tag(0, {1.8}));
  // The tag is removed by position, so this depends on the order in which matrix_trc_tags lists
  // its tags.
  tags.erase(tags.begin() + 3);  // rTRC
  auto icc = icc_to_working(build_icc(tags));
  ASSERT_TRUE(icc) << icc.error();
  EXPECT_EQ(icc->curves[0], ToneCurve(farnu::IccGamma{2.2f}));
  EXPECT_EQ(icc->curves[1], ToneCurve(farnu::IccGamma{1.5f}));
  EXPECT_NEAR(tone_curve_value(icc->curves[2], 0.5f), std::pow(0.5f, 1.8f), 1e-4);
  EXPECT_NEAR(icc->colorants[1][1], 0.7169f, 1e-4);
}

TEST(EmbeddedIcc, JpegSegmentsJoinInSequenceOrder) {
  auto segment = [](std::uint8_t seq, std::uint8_t count, std::string_view body) {
    // Each segment carries a zero-ended mark, its own number counted from 1, the number of
    // segments and a piece of the profile.
    base::Bytes payload = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, seq, count};
    payload.insert(payload.end(), body.begin(), body.end());
    // The big-endian length includes its own two bytes but not the marker. For "BBB" it is 12 + 2
    // + 3 + 2 = 19.
    base::Bytes s = {0xFF, 0xE2, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                     static_cast<std::uint8_t>(payload.size() + 2)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
  };
  auto jpeg = [](std::vector<base::Bytes> segments) {
    base::Bytes f = {0xFF, 0xD8};
    for (const auto& s : segments) f.insert(f.end(), s.begin(), s.end());
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
  };
  // The second segment comes first in the file, so joining by file order would give BBBAA.
  EXPECT_EQ(farnu::jpeg_icc_profile(jpeg({segment(2, 2, "BBB"), segment(1, 2, "AA")})), base::Bytes({'A', 'A', 'B', 'B', 'B'}));
  EXPECT_FALSE(farnu::jpeg_icc_profile(jpeg({segment(1, 3, "A"), segment(3, 3, "C")})));  // a gap
  EXPECT_FALSE(farnu::jpeg_icc_profile(jpeg({segment(1, 2, "A"), segment(1, 2, "A")})));  // a repeat
  EXPECT_FALSE(farnu::jpeg_icc_profile(jpeg({})));
  // libjpeg-turbo's own writer splits a large profile the same way.
  base::Bytes big(150'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  // A marker has room for 65,519 profile bytes (65,533 less the 14-byte prefix), so this profile
  // needs three. Its bytes are no valid profile, which shows that extraction does not parse them.
  EXPECT_EQ(farnu::embedded_icc_profile(jpeg_of(picture(16, 16, [](auto, auto) { return kWhite; }), 16, 16, big)), big);
}

TEST(EmbeddedIcc, TiffTagInTheFirstDirectory) {
  // Little-endian, one IFD at 8 with two entries: 34675 pointing past the end, then one that fits.
  base::Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
  auto entry = [&](std::uint32_t count, std::uint32_t offset) {
    // The bytes 0x73, 0x87 are tag 34675 in little-endian order, and 7 is the type for raw bytes.
    // Count and offset keep their low 16 bits only, enough for the values used here.
    const std::uint8_t e[12] = {0x73, 0x87, 7, 0,
                                static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), 0, 0,
                                static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8), 0, 0};
    t.insert(t.end(), e, e + 12);
  };
  entry(4, 5000);
  // The profile starts at 38: 8 bytes of header, 2 for the entry count, 24 for two entries and 4
  // for the next directory's offset.
  entry(4, 38);
  t.insert(t.end(), {0, 0, 0, 0, 'P', 'R', 'O', 'F'});
  EXPECT_EQ(farnu::tiff_icc_profile(t), base::Bytes({'P', 'R', 'O', 'F'}));
  // This is the low byte of the entry count. The profile and its good entry are still in the file,
  // but the walk stops before them.
  t[8] = 1;  // only the entry that does not fit is walked
  EXPECT_FALSE(farnu::tiff_icc_profile(t));
  EXPECT_FALSE(farnu::png_icc_profile(png_of(picture(4, 4, [](auto, auto) { return kWhite; }), 4, 4)));
}

TEST(Lanczos3, KernelAndFlatPictures) {
  EXPECT_EQ(lanczos3(0.0f), 1.0f);
  EXPECT_NEAR(lanczos3(1.0f), 0.0f, 1e-6);
  EXPECT_EQ(lanczos3(3.0f), 0.0f);
  // sinc(0.5) × sinc(0.5 / 3) = 0.63662 × 0.95493 = 0.60793.
  EXPECT_NEAR(lanczos3(0.5f), 0.6079271f, 1e-5);
  const std::vector<float> flat(40 * 30 * 3, 0.25f);
  // One size enlarges and the other shrinks. A flat picture stays flat only if the weights of each
  // output sample add up to 1, also at the borders where part of the kernel has no pixels.
  for (auto [dw, dh] : {std::pair{256u, 256u}, std::pair{7u, 5u}}) {
    auto out = resample_lanczos3(flat, 40, 30, dw, dh);
    ASSERT_TRUE(out);
    for (float v : *out) ASSERT_NEAR(v, 0.25f, 1e-5);
  }
  EXPECT_FALSE(resample_lanczos3({}, 0, 0, 256, 256));
}

}  // namespace
}  // namespace qorvat::attachments
