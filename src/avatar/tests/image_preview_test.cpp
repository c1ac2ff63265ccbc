#include "qorvat/avatar/image_preview.hpp"

#include <gtest/gtest.h>

#include "av1_stills.hpp"
#include "base/format.hpp"
#include "avatar_testing.hpp"
#include "qxd/builder.hpp"
#include "qxd/visual/image_document.hpp"

namespace qorvat::avatar {
namespace {

using testing::FakeDecoder;

base::Bytes image_document(std::vector<std::pair<std::string_view, qxd::QxdType>> fields,
                           std::string_view section = qxd::kImageSection) {
  qxd::QxdBuilder b;
  b.add_section_fields(section, std::move(fields));
  return b.build().value();
}

std::expected<YuvPicture, DecodeFailure> never_called(base::ByteView) {
  return std::unexpected(DecodeFailure::unavailable("not asked"));
}

TEST(ImagePreview, RefusalsAndDocumentsWithoutAPreview) {
  struct Case {
    const char* name;
    base::Bytes doc;
    std::optional<std::string> error;  // nothing: no preview and no error
  };
  const Case cases[] = {
      {"visual document", image_document({{"tracks", qxd::QxdType::a("b0")}}, "visual"),
       "Required 'image' section not found"},
      {"no pixels", image_document({{"name", qxd::QxdType::v('e', {1})}}), "Missing 'pixels' field in image section"},
      {"pixels as text", image_document({{"pixels", qxd::QxdType::a("av1")}}), "Expected v type for pixels field"},
      {"sealed avatar pixels", image_document({{"pixels", qxd::QxdType::v(qxd::kImageSealed, {1, 2, 3})}}), std::nullopt},
      {"another encoding", image_document({{"pixels", qxd::QxdType::v('z', {})}}), std::nullopt},
      {"not a document", base::Bytes{'n', 'o', 't'}, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeDecoder decoder(never_called);
    const auto got = read_image_preview(c.doc, decoder);
    EXPECT_EQ(decoder.calls, 0) << c.name;
    if (c.error) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(got) << c.name << ": " << got.error();
      EXPECT_FALSE(*got) << c.name;
    }
  }
}

TEST(ImagePreview, AnEmptyPixelsField) {
  qxd::QxdSection section("image");
  section.add_field("pixels", {});
  section.add_value("name", qxd::QxdType::u(1));
  qxd::QxdBuilder b;
  b.add_section(section);
  FakeDecoder decoder(never_called);
  const auto got = read_image_preview(b.build().value(), decoder);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Empty 'pixels' field");
}

TEST(ImagePreview, TheDecodersTextIsTheError) {
  FakeDecoder decoder([](base::ByteView) -> std::expected<YuvPicture, DecodeFailure> {
    return std::unexpected(DecodeFailure::bad_data("dav1d send_data failed: -22"));
  });
  const auto got = read_image_preview(image_document({{"pixels", qxd::QxdType::v(qxd::kImageAv1, {9, 9})}}), decoder);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "dav1d send_data failed: -22");
  EXPECT_EQ(decoder.calls, 1);
}

TEST(ImagePreview, AnAv1PreviewDecodesToItsSize) {
  // Odd sides: the chroma planes round up.
  const base::Bytes av1 = testing::encode_av1_still(testing::gradient_picture(45, 31), true);
  const auto got = read_image_preview(image_document({{"pixels", qxd::QxdType::v(qxd::kImageAv1, av1)}}));
  ASSERT_TRUE(got) << got.error();
  ASSERT_TRUE(*got);
  EXPECT_EQ((*got)->width, 45u);
  EXPECT_EQ((*got)->height, 31u);
  // The pixels are the avatar colour rule's, opaque.
  const auto rgb = decode_avatar(av1, system_av1_decoder()).value();
  ASSERT_EQ((*got)->pixels.size(), 45u * 31u);
  for (std::size_t i = 0; i < (*got)->pixels.size(); ++i) {
    const std::uint32_t want = 0xFF000000u | std::uint32_t{rgb.rgb[3 * i]} << 16 |
                               std::uint32_t{rgb.rgb[3 * i + 1]} << 8 | rgb.rgb[3 * i + 2];
    ASSERT_EQ((*got)->pixels[i], want) << i;
  }
}

TEST(ImagePreview, AFrameDeclaredLargerThanPreviewsIsRefused) {
  const base::Bytes small = testing::encode_av1_still(testing::gradient_picture(64, 64));
  // The same stream declaring its own size still decodes: only the size is changed.
  const base::Bytes same = testing::declare_frame_size(small, 64, 64);
  ASSERT_TRUE(read_image_preview(image_document({{"pixels", qxd::QxdType::v('a', same)}})).has_value());
  for (std::uint32_t side : {kPreviewMaxSide + 1, 8192u}) {
    const base::Bytes huge = testing::declare_frame_size(small, side, side);
    const auto got = read_image_preview(image_document({{"pixels", qxd::QxdType::v('a', huge)}}));
    ASSERT_FALSE(got) << side;
    EXPECT_EQ(got.error(), base::format("dav1d send_data failed: -34 (Frame size {}x{} exceeds limit 16777216)", side, side));
  }
}

}  // namespace
}  // namespace qorvat::avatar
