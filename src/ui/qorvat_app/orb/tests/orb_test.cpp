/*
 * Checks the orb decoder from the pixel conversion up to whole documents, including the one built
 * into the program. Small documents are put together with the helpers from orb_testing.hpp, and
 * fake AV1 decoders stand in for the system's, so the results do not depend on the codecs
 * installed. Most document cases are compared as short texts made by outcome: the size, or the
 * error's debug text.
 */
#include "qorvat/ui/qorvat_app/orb/orb.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../../../avatar/tests/avatar_testing.hpp"
#include "base/format.hpp"
#include "base/testing/bytes.hpp"
#include "orb_testing.hpp"
#include "qorvat/avatar/avatar.hpp"

namespace qorvat::ui {
namespace {

using testing::byte_tensor;
using testing::orb_document;
using testing::orb_document_of;
using testing::section_body;
using avatar::testing::FakeDecoder;

// What a decode gave, as one comparable text: "256x256" or the error's debug text.
std::string outcome(const std::expected<OrbImage, VisualDecodeError>& r) {
  if (!r) return r.error().debug();
  return base::format("{}x{}", r->width, r->height);
}

// Ignores its input and fails with a fixed text, which must reappear inside Av1Decode("...").
FakeDecoder failing_decoder() {
  return FakeDecoder([](base::ByteView) -> std::expected<avatar::YuvPicture, avatar::DecodeFailure> {
    return std::unexpected(avatar::DecodeFailure::bad_data("no sequence header"));
  });
}

// 4 x 2, flat grey.
FakeDecoder flat_decoder() {
  return FakeDecoder([](base::ByteView) -> std::expected<avatar::YuvPicture, avatar::DecodeFailure> {
    return avatar::testing::flat_picture(4, 2, 90, 128, 128);
  });
}

// The flat decoder gives 4 x 2 for any AV1 data, so the 256 x 256 size also shows that the
// embedded document holds a raw tensor. The colours are checked as loose bounds at a few points,
// which leaves room for small changes to the picture.
TEST(OrbAsset, TheEmbeddedOrbIsAnOpaque256SquareOfLightOnBlack) {
  FakeDecoder decoder = flat_decoder();
  auto orb = decode_orb_asset(orb_asset(), decoder);
  ASSERT_TRUE(orb) << orb.error().debug();
  ASSERT_EQ(orb->width, 256u);
  ASSERT_EQ(orb->height, 256u);
  ASSERT_EQ(orb->pixels.size(), 65536u);
  EXPECT_TRUE(std::all_of(orb->pixels.begin(), orb->pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; }));
  // Canvas form holds complements: a displayed channel is 255 minus the stored one.
  auto shown = [&](int x, int y, int shift) { return 255 - ((orb->pixels[y * 256 + x] >> shift) & 0xFF); };
  auto red = [&](int x, int y) { return shown(x, y, 16); };
  auto blue = [&](int x, int y) { return shown(x, y, 0); };
  for (int shift : {16, 8, 0}) {
    EXPECT_GE(shown(128, 128, shift), 240) << "the core is white";
    // The first pair fixes the element type of the list; the plain braces after it rely on that.
    for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}}) {
      EXPECT_LE(shown(x, y, shift), 32) << "the field is near black at " << x << ", " << y;
    }
  }
  // Positions are offsets from the centre (128, 128): this one is 40 to the right, and the streak
  // is sampled 70 above the centre and 8 to the left.
  EXPECT_GT(blue(128 + 40, 128), red(128 + 40, 128)) << "the glow beside the core is bluish";
  EXPECT_GT(red(128 - 8, 128 - 70), blue(128 - 8, 128 - 70)) << "the streak above the core is warm";
  // Both points lie in the same row, 48 pixels apart.
  EXPECT_GT(red(128 - 8, 128 - 70), red(128 + 40, 128 - 70)) << "the streak is narrow across";
}

TEST(OrbPixels, BlackIsAllOnesAndWhiteIsOpaqueZero) {
  // Height 1, width 3. The third pixel uses three different channel values, so swapped channels
  // would show: 0x12, 0x34, 0x56 have the complements 0xED, 0xCB, 0xA9.
  const std::uint64_t shape[] = {1, 3, 3};
  const base::Bytes data = {0, 0, 0, 255, 255, 255, 0x12, 0x34, 0x56};
  auto image = orb_pixels_from_tensor(shape, data);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFF000000u, 0xFFEDCBA9u}));
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 1u);
}

TEST(OrbPixels, AnIncompleteLastGroupIsIgnored) {
  const std::uint64_t shape[] = {2, 1, 3};
  // 7 and 8 bytes both hold two complete groups, which is what a 2 x 1 picture needs.
  for (std::size_t extra : {1u, 2u}) {
    base::Bytes data(6 + extra, 0);
    auto image = orb_pixels_from_tensor(shape, data);
    ASSERT_TRUE(image) << extra;
    EXPECT_EQ(image->pixels.size(), 2u);
  }
}

// The shape must describe the pixels the data holds: a product that wraps in 32
// bits, a dimension past 32 bits or a short tensor would leave the picture's
// users reading past the pixels.
TEST(OrbPixels, ShapesThatDoNotMatchTheDataAreRefused) {
  // bytes is the length of the data offered with the shape. In the {256, 256, 4} and {256, 256}
  // rows the length suits the picture, so what gets them refused is the channel count and the
  // missing third dimension.
  struct Case {
    std::vector<std::uint64_t> shape;
    std::size_t bytes;
  } cases[] = {
      {{65536, 65536, 3}, 3},           // 2^32 pixels wrap to 0 in 32 bits
      {{65537, 65537, 3}, 3 * 131073},  // wraps to 131 073, the groups given
      {{(1ull << 32) + 2, 1, 3}, 6},    // the low 32 bits alone would say 2 rows
      {{2, 2, 3}, 9},                   // short: 3 of 4 pixels
      {{2, 2, 3}, 15},                  // long: 5 of 4 pixels
      {{256, 256, 4}, 256 * 256 * 4},
      {{256, 256}, 256 * 256 * 3},
      {{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qxd::shape_text(c.shape));
    // The fill value does not matter, since the shape is refused before a pixel is read.
    auto image = orb_pixels_from_tensor(c.shape, base::Bytes(c.bytes, 7));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), VisualDecodeError::bad_tensor_shape(c.shape));
  }
}

TEST(DecodeOrbAsset, DocumentsAndWhatTheyDecodeTo) {
  const base::Bytes two_by_two = section_body({qxd::QxdField{"data", {byte_tensor({2, 2, 3})}}});
  // "data" is the second field here. An entry count of 2 reaches it, while a count of 1 stops
  // after "meta" and gives MissingDataField.
  const base::Bytes meta_then_data = section_body({qxd::QxdField{"meta", {qxd::QxdType::text(qxd::Kind::d, "orb")}},
                                                   qxd::QxdField{"data", {byte_tensor({2, 2, 3})}}});
  // Height 1 and width 2, so outcome prints "2x1", width first. The different size keeps this row
  // distinct from the 2 x 2 ones.
  qxd::QxdSection self_describing("image");
  self_describing.add_value("data", byte_tensor({1, 2, 3}));
  // With an empty body the section's offset equals the document's length, so the expected message
  // names the same number twice.
  const base::Bytes empty_at_end = orb_document("image", 1, {});
  // The decoder skips one '>' before the '['.
  base::Bytes after_gt = {'>'};
  after_gt.insert(after_gt.end(), two_by_two.begin(), two_by_two.end());

  // want is the text outcome must return. An empty want stands for a Parse error whose wording
  // comes from the reader and is checked for presence only. av1_fails selects the failing decoder,
  // so the same AV1 bytes can be tested both ways.
  struct Case {
    const char* name;
    base::Bytes document;
    std::string want;
    bool av1_fails = false;
  } cases[] = {
      {"a tensor", orb_document("image", 1, two_by_two), "2x2"},
      {"an entry named img", orb_document("img", 1, two_by_two), "MissingImageSection"},
      {"offset equal to the length", empty_at_end,
       base::format("Parse(\"image section offset {} beyond file length {}\")", empty_at_end.size(),
                    empty_at_end.size())},
      {"a section starting with (", orb_document("image", 1, base::testing::text("(data)")),
       "Parse(\"expected '[' at section start, got byte 0x28\")"},
      {"a section starting with ] ", orb_document("image", 1, base::Bytes{']', 0x05}),
       "Parse(\"expected '[' at section start, got byte 0x5d\")"},
      {"a > before the body", orb_document("image", 1, after_gt), "2x2"},
      {"a > at the end", orb_document("image", 1, base::Bytes{'>'}),
       "Parse(\"expected '[' at section start, got byte 0x0\")"},
      {"shape [256, 256, 4]", orb_document_of(byte_tensor({256, 256, 4})), "BadTensorShape([256, 256, 4])"},
      {"shape [256, 256]", orb_document_of(byte_tensor({256, 256})), "BadTensorShape([256, 256])"},
      {"a text payload", orb_document_of(qxd::QxdType::text(qxd::Kind::d, "orb")), "UnsupportedDataType"},
      {"a tensor of u16", orb_document_of(qxd::QxdType::tensor(qxd::Tensor({1, 1, 3}, qxd::ElementList(std::vector<std::uint16_t>(3))))),
       "UnsupportedDataType"},
      {"wrapped data of another encoding", orb_document_of(qxd::QxdType::v('e', base::Bytes{1, 2})), "UnsupportedDataType"},
      {"meta then data", orb_document("image", 2, meta_then_data), "2x2"},
      {"meta then data, count 1", orb_document("image", 1, meta_then_data), "MissingDataField"},
      {"count 0", orb_document("image", 0, two_by_two), "MissingDataField"},
      {"data without a value", orb_document("image", 1, section_body({qxd::QxdField{"data", {}}})), "MissingDataField"},
      {"a self-describing body", orb_document("image", 1, qxd::encode_section_bytes(self_describing)), "2x1"},
      {"a broken self-describing body", orb_document("image", 1, base::Bytes{'[', 0xFF}), ""},
      {"a broken field", orb_document("image", 1, base::Bytes{'[', '(', 'd', 0x00}), ""},
      {"not a document", base::Bytes{'n', 'o'}, ""},
      {"AV1 data", orb_document_of(qxd::QxdType::v('a', base::Bytes{1, 2, 3})), "4x2"},
      {"AV1 data the decoder refuses", orb_document_of(qxd::QxdType::v('a', base::Bytes{1, 2, 3})),
       "Av1Decode(\"no sequence header\")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new decoder for each case, so nothing carries over from the one before.
    FakeDecoder decoder = c.av1_fails ? failing_decoder() : flat_decoder();
    auto got = decode_orb_asset(c.document, decoder);
    if (c.want.empty()) {
      // Unreadable input: a Parse error carrying the reader's text.
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().variant(), VisualDecodeError::Variant::Parse);
      EXPECT_FALSE(got.error().text().empty());
      continue;
    }
    EXPECT_EQ(outcome(got), c.want);
    if (got) {
      // Widening the width to size_t first makes the multiplication run in that type rather than
      // in 32 bits.
      EXPECT_EQ(got->pixels.size(), std::size_t{got->width} * got->height);
    }
  }
}

// The prefix tells which read failed. A byte other than '(' after '[' starts the self-describing
// values, so 0xFF and 'd' fail at "section name", while '(' leads straight to "field parse".
TEST(DecodeOrbAsset, ReadersFailuresCarryTheirPrefix) {
  struct Case {
    base::Bytes body;
    const char* prefix;
  } cases[] = {
      {{'[', 0xFF}, "section name: "},
      {{'[', 'd', 0x00}, "section name: "},
      {{'[', '(', 'd', 0x00}, "field parse: "},
  };
  for (const Case& c : cases) {
    // The overload with the system's decoder is enough here, because these documents fail before
    // any decoder is needed.
    auto got = decode_orb_asset(orb_document("image", 1, c.body));
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().text().starts_with(c.prefix)) << got.error().debug();
  }
  const base::Bytes no{'n', 'o'};
  auto header = decode_orb_asset(no);
  ASSERT_FALSE(header);
  // A header failure is passed on word for word, without a prefix.
  EXPECT_EQ(header.error().text(), qxd::QxdHeader::parse(no).error());
}

// Decodes the same bytes once through the document and once by hand through decode_avatar and
// orb_pixels_from_tensor, and expects equal pictures.
TEST(DecodeOrbAsset, AV1DataGoesThroughTheAvatarColourRule) {
  FakeDecoder decoder = flat_decoder();
  auto got = decode_orb_asset(orb_document_of(qxd::QxdType::v('a', base::Bytes{1, 2, 3})), decoder);
  ASSERT_TRUE(got);
  auto rgb = avatar::decode_avatar(base::Bytes{1, 2, 3}, decoder);
  ASSERT_TRUE(rgb);
  // Height first: the fake picture is 4 wide and 2 high.
  const std::uint64_t shape[] = {2, 4, 3};
  EXPECT_EQ(*got, *orb_pixels_from_tensor(shape, rgb->rgb));
  EXPECT_TRUE(std::all_of(got->pixels.begin(), got->pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; }));
}

// Tries each prefix of the asset, from the empty one to the whole, so the data ends once at every
// possible byte. The failing decoder ensures that a success can come only from the tensor route.
TEST(DecodeOrbAsset, EveryCutOfTheAssetDecodesOrErrs) {
  const base::ByteView asset = orb_asset();
  FakeDecoder decoder = failing_decoder();
  std::vector<std::size_t> decoded;
  for (std::size_t n = 0; n <= asset.size(); ++n) {
    auto got = decode_orb_asset(asset.first(n), decoder);
    if (got) {
      decoded.push_back(n);
      EXPECT_EQ(got->pixels.size(), std::size_t{got->width} * got->height);
    }
  }
  // Only the whole tensor decodes; the section's closing "]" is not read.
  EXPECT_EQ(decoded, (std::vector<std::size_t>{asset.size() - 1, asset.size()}));
}

TEST(VisualDecodeError, DebugTexts) {
  // In plain characters the result is Parse("a \"quoted\" text"): quotes inside the text are
  // escaped, so its end stays recognisable.
  EXPECT_EQ(VisualDecodeError::parse("a \"quoted\" text").debug(), "Parse(\"a \\\"quoted\\\" text\")");
  EXPECT_EQ(VisualDecodeError::missing_image_section().debug(), "MissingImageSection");
  EXPECT_EQ(VisualDecodeError::missing_data_field().debug(), "MissingDataField");
  EXPECT_EQ(VisualDecodeError::unsupported_data_type().debug(), "UnsupportedDataType");
  EXPECT_EQ(VisualDecodeError::bad_tensor_shape({256, 256}).debug(), "BadTensorShape([256, 256])");
  EXPECT_EQ(VisualDecodeError::av1_decode("bad").debug(), "Av1Decode(\"bad\")");
}

}  // namespace
}  // namespace qorvat::ui
