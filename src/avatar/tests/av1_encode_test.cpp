/*
 * Exercises the AV1 encoder for previews and avatars from RGB floats to stream and back through
 * the system decoder. It moves from refusals (bad geometry, sides the encoder will not take) to
 * the RGB to YUV 4:2:0 arithmetic, then to round trips whose planes and colours are compared with
 * that arithmetic. The expected chroma of 127 found in the plane test returns in the round trip,
 * so a change to the rounding shows up in both.
 */
#include "qorvat/avatar/av1_encode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "qorvat/avatar/avatar.hpp"

namespace qorvat::avatar {
namespace {

// Interleaved r, g, b samples, w * h * 3 floats. The product starts from a size_t, so it is not
// computed in 32 bits.
std::vector<float> flat_rgb(std::uint32_t w, std::uint32_t h, float r, float g, float b) {
  std::vector<float> out;
  out.reserve(std::size_t{w} * h * 3);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) out.insert(out.end(), {r, g, b});
  return out;
}

// Smooth colour ramps, so a lossy encode stays close to them.
std::vector<float> ramp_rgb(std::uint32_t w, std::uint32_t h) {
  std::vector<float> out;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      out.insert(out.end(), {float(x) / float(w), float(y) / float(h), 0.5f + 0.4f * std::sin(float(x + y) / 9.0f)});
    }
  }
  return out;
}

// The cases are an odd width, an odd height, a buffer one sample short (256 * 256 * 3 is 196608)
// and sides whose w * h * 3 is 4.8e19, more than 64 bits hold, so a wrapped product must not be
// taken for a match. The error text repeats the sides and the sample count as given.
TEST(Av1Encode, RefusesBadGeometryBeforeAnyEncoder) {
  struct Case {
    std::uint32_t w, h;
    std::size_t samples;
    const char* text;
  };
  const Case cases[] = {
      {255, 256, 255 * 256 * 3, "encode_av1_wh: bad geometry 255×256 for 195840 samples"},
      {256, 255, 256 * 255 * 3, "encode_av1_wh: bad geometry 256×255 for 195840 samples"},
      {256, 256, 196'607, "encode_av1_wh: bad geometry 256×256 for 196607 samples"},
      {4'000'000'000u, 4'000'000'000u, 30, "encode_av1_wh: bad geometry 4000000000×4000000000 for 30 samples"},
  };
  for (const Case& c : cases) {
    const std::vector<float> rgb(c.samples, 0.5f);
    const auto got = encode_av1_wh(rgb, c.w, c.h, kPreviewQuantizer);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), c.text);
  }
}

// These sides are even and the sample counts match, even for 0x0 with its empty buffer, so the
// geometry check lets them through and the refusal comes from creating the encoder context.
TEST(Av1Encode, TheEncoderRefusesSidesBelowSixteen) {
  for (const auto [w, h] : {std::pair{14u, 14u}, std::pair{14u, 64u}, std::pair{64u, 2u}, std::pair{0u, 0u}}) {
    const auto got = encode_av1_wh(flat_rgb(w, h, 0.5f, 0.5f, 0.5f), w, h, kPreviewQuantizer);
    ASSERT_FALSE(got) << w << "x" << h;
    EXPECT_TRUE(got.error().starts_with("encoder context creation failed: ")) << got.error();
  }
}

// Plane values are the rule's result times 255, clamped and then truncated: red gives Y = 0.25 *
// 255 = 63.75, stored as 63, and V = 0.875 * 255 = 223.1, stored as 223. A 4x2 picture has 8 luma
// samples but just 2 chroma samples, one for each 2x2 block.
TEST(Av1Encode, PlanesFollowTheProgramsRule) {
  struct Case {
    const char* name;
    float r, g, b;
    std::uint8_t y, u, v;
  };
  const Case cases[] = {
      {"black", 0, 0, 0, 0, 127, 127},       // 127.5 truncated
      {"white", 1, 1, 1, 255, 127, 127},
      {"red", 1, 0, 0, 63, 95, 223},         // Y = 1/4; U = (0 - 1/4)/2 + 1/2; V = (1 - 1/4)/2 + 1/2
      {"over range", 2, 2, 2, 255, 127, 127},  // clamped
  };
  for (const Case& c : cases) {
    const Yuv420 p = rgb_to_yuv420(flat_rgb(4, 2, c.r, c.g, c.b), 4, 2);
    ASSERT_EQ(p.y.size(), 8u);
    ASSERT_EQ(p.u.size(), 2u);
    EXPECT_EQ(p.y[5], c.y) << c.name;
    EXPECT_EQ(p.u[1], c.u) << c.name;
    EXPECT_EQ(p.v[1], c.v) << c.name;
  }
  // A block's chroma comes from the mean of its four pixels.
  std::vector<float> mixed = flat_rgb(2, 2, 0, 0, 0);
  // Indexes 0 and 3 are the red samples of pixels 0 and 1, the top row. Luma stays per pixel, 63
  // above and 0 below, while the one V sample averages the block: 0.6875 * 255 = 175.3, stored as
  // 175.
  mixed[0] = mixed[3] = 1.0f;  // two red pixels
  const Yuv420 p = rgb_to_yuv420(mixed, 2, 2);
  EXPECT_EQ(p.v[0], 175);  // R̄ = 1/2, Ȳ = 1/8: (3/8)/2 + 1/2 = 0.6875
  EXPECT_EQ(p.y[0], 63);
  EXPECT_EQ(p.y[3], 0);
}

// Flat pictures come through the lossy encode exactly, so whole planes are compared for equality.
// Chroma 127 lies half a step under the neutral 127.5, and inverting the rule doubles that: white
// returns red and blue as 255 - 2 * 0.5 = 254.
TEST(Av1Encode, BlackAndWhiteComeBackThroughTheDecoder) {
  struct Case {
    const char* name;
    float level;
    std::uint8_t y, r, g, b;
  };
  const Case cases[] = {{"black", 0.0f, 0, 0, 0, 0}, {"white", 1.0f, 255, 254, 255, 254}};
  for (const Case& c : cases) {
    const auto av1 = encode_av1_wh(flat_rgb(256, 256, c.level, c.level, c.level), 256, 256, kAvatarQuantizer);
    ASSERT_TRUE(av1) << av1.error();
    const auto planes = system_av1_decoder().decode(*av1);
    ASSERT_TRUE(planes) << planes.error().text;
    EXPECT_EQ(planes->y, base::Bytes(256 * 256, c.y)) << c.name;
    EXPECT_EQ(planes->u, base::Bytes(128 * 128, 127)) << c.name;
    EXPECT_EQ(planes->v, base::Bytes(128 * 128, 127)) << c.name;
    const auto avatar = decode_avatar_bytes(*av1, system_av1_decoder());
    ASSERT_TRUE(avatar) << c.name;
    EXPECT_EQ(avatar->side, 256u);
    EXPECT_EQ(avatar->rgb[0], c.r) << c.name;
    EXPECT_EQ(avatar->rgb[1], c.g) << c.name;  // white: the computed 256 is clamped
    EXPECT_EQ(avatar->rgb[2], c.b) << c.name;
  }
}

TEST(Av1Encode, APreviewKeepsItsSizeAndItsPicture) {
  const std::uint32_t w = 96, h = 64;
  const std::vector<float> rgb = ramp_rgb(w, h);
  const auto av1 = encode_av1_wh(rgb, w, h, kPreviewQuantizer);
  ASSERT_TRUE(av1) << av1.error();
  const auto picture = decode_avatar(*av1, system_av1_decoder());
  ASSERT_TRUE(picture) << picture.error().text;
  EXPECT_EQ(picture->width, w);
  EXPECT_EQ(picture->height, h);
  // Not square: the avatar entry refuses it.
  EXPECT_FALSE(decode_avatar_bytes(*av1, system_av1_decoder()));
  const auto planes = system_av1_decoder().decode(*av1);
  ASSERT_TRUE(planes);
  // The decoded luma is held against the planes computed from the input, so the bound of 3 steps
  // on the mean error measures the codec's loss and not the colour conversion.
  const Yuv420 given = rgb_to_yuv420(rgb, w, h);
  double error = 0;
  for (std::size_t i = 0; i < given.y.size(); ++i) error += std::abs(int(given.y[i]) - int(planes->y[i]));
  EXPECT_LT(error / double(given.y.size()), 3.0);
  // A finer quantizer writes more.
  const auto fine = encode_av1_wh(rgb, w, h, 0);
  ASSERT_TRUE(fine);
  EXPECT_GT(fine->size(), av1->size());
}

TEST(Av1Decode, BytesThatAreNoAv1StreamEndInAText) {
  const base::Bytes cases[] = {{}, {0x12, 0x00}, base::Bytes(64, 0xFF), {0x0A, 0x0B, 0x00, 0x00, 0x00, 0x24}};
  for (const base::Bytes& bytes : cases) {
    const auto got = decode_avatar(bytes, system_av1_decoder());
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().text.empty());
    EXPECT_FALSE(decode_avatar_bytes(bytes, system_av1_decoder()));
  }
}

}  // namespace
}  // namespace qorvat::avatar
