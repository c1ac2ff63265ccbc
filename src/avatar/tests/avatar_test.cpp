#include <gtest/gtest.h>

#include "avatar_testing.hpp"
#include "qorvat/avatar/av1_encode.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"

namespace qorvat::avatar {
namespace {

using testing::FakeDecoder;
using testing::flat_picture;

using base::testing::filled;

TEST(AvatarKey, IsThePlainHashOfSeedAndSuffix) {
  base::Bytes input(32, 7);
  for (char ch : std::string_view("avatar-encryption")) input.push_back(static_cast<std::uint8_t>(ch));
  EXPECT_EQ(avatar_key(filled(7)), primitives::blake3(input));
}

TEST(DecodeAvatar, ColourRule) {
  const struct {
    std::uint8_t y, u, v;
    std::array<std::uint8_t, 3> rgb;
  } cases[] = {
      {0, 127, 127, {0, 0, 0}},        // black
      {0, 0, 255, {255, 0, 0}},        // red: G = -1/2 is clamped
      {0, 255, 0, {0, 0, 255}},        // blue
      {255, 255, 0, {0, 255, 255}},    // G = 3/2 is clamped
      {102, 0, 0, {0, 204, 0}},        // green alone: G = 4Y / 2
  };
  for (const auto& c : cases) {
    FakeDecoder decoder([&](base::ByteView) { return flat_picture(2, 2, c.y, c.u, c.v); });
    auto img = decode_avatar(base::Bytes{1}, decoder);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->rgb.size(), 12u);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(img->rgb[p * 3 + 0], c.rgb[0]) << int(c.y) << "," << int(c.u) << "," << int(c.v);
      EXPECT_EQ(img->rgb[p * 3 + 1], c.rgb[1]) << int(c.y) << "," << int(c.u) << "," << int(c.v);
      EXPECT_EQ(img->rgb[p * 3 + 2], c.rgb[2]) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    }
  }
  // White: the computed green of 256 is clamped.
  FakeDecoder white([](base::ByteView) { return flat_picture(2, 2, 255, 127, 127); });
  EXPECT_EQ(decode_avatar(base::Bytes{1}, white)->rgb[1], 255);
}

TEST(DecodeAvatar, EachChromaSampleCoversItsTwoByTwoBlock) {
  // 4 x 2: the left block is red, the right block blue.
  FakeDecoder decoder([](base::ByteView) {
    return YuvPicture{4, 2, base::Bytes(8, 0), base::Bytes{0, 255}, base::Bytes{255, 0}};
  });
  auto img = decode_avatar(base::Bytes{1}, decoder).value();
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 4; ++col) {
      const std::uint8_t* px = img.rgb.data() + (row * 4 + col) * 3;
      EXPECT_EQ(px[0], col < 2 ? 255 : 0) << row << "," << col;
      EXPECT_EQ(px[2], col < 2 ? 0 : 255) << row << "," << col;
    }
  }
}

TEST(DecodeAvatar, FailuresKeepTheirKind) {
  for (auto kind : {DecodeFailure::Kind::bad_data, DecodeFailure::Kind::unavailable}) {
    FakeDecoder decoder([&](base::ByteView) { return std::unexpected(DecodeFailure{kind, "nope"}); });
    auto r = decode_avatar(base::Bytes{1}, decoder);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, kind);
    EXPECT_EQ(r.error().text, "nope");
  }
  // Planes smaller than the picture are the decoder's fault, not the data's.
  FakeDecoder liar([](base::ByteView) { return YuvPicture{4, 4, base::Bytes(4), base::Bytes(4), base::Bytes(4)}; });
  EXPECT_EQ(decode_avatar(base::Bytes{1}, liar).error().kind, DecodeFailure::Kind::unavailable);
}

TEST(SystemDecoder, DecodesAStillFrameExactly) {
  auto pic = system_av1_decoder().decode(testing::kSquareAv1);
  ASSERT_TRUE(pic) << pic.error().text;
  ASSERT_EQ(pic->width, 16u);
  ASSERT_EQ(pic->height, 16u);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) EXPECT_EQ(pic->y[y * 16 + x], (16 * x + y) % 256) << x << "," << y;
  }
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(pic->u[y * 8 + x], 64 + 8 * x);
      EXPECT_EQ(pic->v[y * 8 + x], 200 - 8 * y);
    }
  }
  auto wide = system_av1_decoder().decode(testing::kWideAv1);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 32u);
  EXPECT_EQ(wide->height, 16u);
}

TEST(SystemDecoder, BytesThatAreNoPictureAreBadData) {
  base::Bytes cut(testing::kSquareAv1.begin(), testing::kSquareAv1.begin() + 12);
  const base::Bytes cases[] = {
      {},
      {0xFF, 0x13, 0x99, 0x01, 0x02, 0x03, 0x04, 0x05},
      base::Bytes(std::string_view("hello world, not av1 at all").begin(),
                  std::string_view("hello world, not av1 at all").end()),
      cut,
  };
  for (const auto& bytes : cases) {
    auto r = system_av1_decoder().decode(bytes);
    ASSERT_FALSE(r) << bytes.size();
    EXPECT_EQ(r.error().kind, DecodeFailure::Kind::bad_data) << r.error().text;
  }
}

TEST(AvatarDecoder, RefusesAFrameOverTheAvatarLimitAsBadData) {
  const std::uint32_t side = kAvatarMaxSide + 8;
  auto square = encode_av1_wh(std::vector<float>(std::size_t{side} * side * 3, 0.5f), side, side, 255);
  ASSERT_TRUE(square) << square.error();
  EXPECT_TRUE(system_av1_decoder().decode(*square));
  auto refused = avatar_av1_decoder().decode(*square);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, DecodeFailure::Kind::bad_data);
  EXPECT_TRUE(avatar_av1_decoder().decode(testing::kSquareAv1));
}

struct OpenAvatarTest : base::testing::SandboxTest {
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  const std::array<std::uint8_t, 32> seed = filled(0x44);
  const std::array<std::uint8_t, 32> key = avatar_key(seed);
};

TEST_F(OpenAvatarTest, OpensTheSquarePictureOfTheSeed) {
  auto avatar = open_and_decode_avatar(testing::avatar_document(testing::kSquareAv1, key), seed, system_av1_decoder());
  ASSERT_TRUE(avatar) << avatar.error().text;
  EXPECT_EQ(avatar->side, 16u);
  EXPECT_EQ(avatar->rgb.size(), 16u * 16u * 3u);
}

TEST_F(OpenAvatarTest, FailureVerdicts) {
  using Kind = DecodeFailure::Kind;
  FakeDecoder missing([](base::ByteView) { return std::unexpected(DecodeFailure::unavailable("no decoder")); });
  const base::Bytes no_pixels = [] {
    qxd::QxdBuilder b;
    b.add_section_fields("image", {{"name", qxd::QxdType::v('e', {1, 2})}});
    return b.build().value();
  }();
  const struct {
    const char* what;
    base::Bytes doc;
    Av1Decoder* decoder;
    Kind kind;
  } cases[] = {
      {"not a document", {1, 2, 3}, &system_av1_decoder(), Kind::bad_data},
      {"no pixels field", no_pixels, &system_av1_decoder(), Kind::bad_data},
      {"sealed under another key", testing::avatar_document(testing::kSquareAv1, filled(1)), &system_av1_decoder(),
       Kind::bad_data},
      {"not a picture", testing::avatar_document(base::Bytes{9, 9, 9, 9}, key), &system_av1_decoder(), Kind::bad_data},
      {"not square", testing::avatar_document(testing::kWideAv1, key), &system_av1_decoder(), Kind::bad_data},
      {"decoder unavailable", testing::avatar_document(testing::kSquareAv1, key), &missing, Kind::unavailable},
  };
  for (const auto& c : cases) {
    auto r = open_and_decode_avatar(c.doc, seed, *c.decoder);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.kind) << c.what << ": " << r.error().text;
  }
}

}  // namespace
}  // namespace qorvat::avatar
