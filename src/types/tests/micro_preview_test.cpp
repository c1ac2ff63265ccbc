/*
 * Checks the small preview format, in which a width byte and a height byte are followed by three
 * bytes per pixel, and the reading of stored attachment kinds. The validity check and the decoder
 * run over the same inputs, so they have to agree on what is accepted.
 */
#include "qorvat/types/micro_preview.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qorvat/types/attach_kind.hpp"

namespace qorvat::types {
namespace {

// The pixel part is sized apart from w and h, so a case can make the two disagree. Byte values
// wrap at 256.
std::vector<std::uint8_t> micro(std::uint32_t w, std::uint32_t h, std::size_t pixel_bytes) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(h)};
  for (std::size_t i = 0; i < pixel_bytes; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  return bytes;
}

TEST(MicroPreview, OnlyTheExactLengthWithinTheSideLimitIsRead) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool valid;
  };
  // 4 × 3 needs 36 pixel bytes, so 35 and 37 both fail. With a zero side the length does agree (0
  // bytes), so those rows fail by the side rule alone.
  const Case cases[] = {
      {"1 × 1", micro(1, 1, 3), true},
      {"24 × 24", micro(24, 24, 24 * 24 * 3), true},
      {"25 × 1", micro(25, 1, 25 * 3), false},
      {"1 × 25", micro(1, 25, 25 * 3), false},
      {"zero width", micro(0, 4, 0), false},
      {"zero height", micro(4, 0, 0), false},
      {"one byte short", micro(4, 3, 4 * 3 * 3 - 1), false},
      {"one byte over", micro(4, 3, 4 * 3 * 3 + 1), false},
      {"only the sizes", {4, 3}, false},
      {"one byte", {4}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(micro_preview_valid(c.bytes), c.valid) << c.what;
    EXPECT_EQ(decode_micro_preview(c.bytes).has_value(), c.valid) << c.what;
  }
}

TEST(MicroPreview, DecodesRowsOfOpaquePixels) {
  const std::vector<std::uint8_t> bytes = {2, 1, 0x10, 0x20, 0x30, 0xFF, 0x00, 0x7F};
  const auto got = decode_micro_preview(bytes);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, 2u);
  EXPECT_EQ(got->height, 1u);
  // Each pixel is packed as alpha, red, green, blue with alpha 255.
  EXPECT_EQ(got->pixels, (std::vector<std::uint32_t>{0xFF102030u, 0xFFFF007Fu}));
  // Past the two size bytes six remain, while 2 × 2 pixels take twelve.
  EXPECT_FALSE(preview_pixels_from_rgb(std::span(bytes).subspan(2), 2, 2)) << "fewer bytes than the size";
}

TEST(AttachKinds, StoredValuesPastTheLastReadAsFile) {
  EXPECT_EQ(attach_kind_from_byte(9), AttachKind::Document);
  EXPECT_EQ(attach_kind_from_byte(10), AttachKind::File);
  EXPECT_EQ(attach_kind_from_byte(255), AttachKind::File);
  // A name's position here is its stored byte, so reordering the kinds would change what stored
  // values mean.
  const char* names[] = {"File", "Image", "RawImage", "Video", "Audio", "Text", "Code", "Archive", "Program", "Document"};
  for (std::uint8_t v = 0; v < kAttachKindCount; ++v) EXPECT_EQ(attach_kind_name(attach_kind_from_byte(v)), names[v]);
}

}  // namespace
}  // namespace qorvat::types
