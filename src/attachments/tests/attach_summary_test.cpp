/*
 * Checks the three summaries derived from an attachment: a tiny colour grid, a text prefix and a
 * still preview. Flat pictures from one helper feed the two picture paths, so expected bytes and
 * sizes can be worked out by hand. The preview is encoded here and then read back through the
 * avatar code, so the two must agree on the document format.
 */
#include "qorvat/attachments/attach_summary.hpp"

#include <gtest/gtest.h>

#include "qorvat/avatar/avatar.hpp"
#include "qorvat/avatar/image_preview.hpp"

namespace qorvat::attachments {
namespace {

// Samples are roots of light, three per pixel, so v = 0.5 stands for a light of 0.25.
DisplayImage flat(std::uint64_t w, std::uint64_t h, float v) {
  return DisplayImage{std::vector<float>(w * h * 3, v), w, h, static_cast<std::uint32_t>(w),
                      static_cast<std::uint32_t>(h)};
}

TEST(AttachSummary, MicroGrids) {
  struct Case {
    std::uint64_t w, h;
    MicroGrid want;
  };
  // The longer side becomes 24 and the other follows in proportion: 384 × 24 / 512 = 18. A side
  // that would round to 0 stays at 1, as in 512 × 1, and a 1 × 1 picture is scaled up.
  const Case cases[] = {{512, 384, {24, 18}}, {384, 512, {18, 24}}, {1, 1, {24, 24}},
                        {512, 1, {24, 1}},    {1, 512, {1, 24}},    {300, 200, {24, 16}}};
  for (const Case& c : cases) EXPECT_EQ(micro_grid(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(AttachSummary, TheMicroAveragesLightNotItsRoots) {
  // Two columns: black and white roots. The mean of the light is 0.5, shown as its
  // root 0.707 (180), not the mean of the roots (128).
  DisplayImage img = flat(48, 24, 0.0f);
  // Each grid cell covers 2 × 2 pixels, one white and one black column, so every cell averages to
  // the same light.
  for (std::size_t y = 0; y < 24; ++y) {
    for (std::size_t x = 0; x < 48; x += 2) {
      for (int c = 0; c < 3; ++c) img.rgb[(y * 48 + x) * 3 + std::size_t(c)] = 1.0f;
    }
  }
  const base::Bytes micro = make_micro(img);
  // Two bytes give the grid's width and height, then each cell takes three bytes.
  ASSERT_EQ(micro.size(), 2u + 24 * 12 * 3);
  EXPECT_EQ(micro[0], 24);
  EXPECT_EQ(micro[1], 12);
  EXPECT_EQ(micro[2], 180);
  // One pixel fills the whole 24 × 24 grid.
  const base::Bytes one = make_micro(flat(1, 1, 0.5f));
  ASSERT_EQ(one.size(), 2u + 24 * 24 * 3);
  EXPECT_EQ(one[0], 24);
  EXPECT_EQ(one[1], 24);
  EXPECT_EQ(one[2], 128);
}

TEST(AttachSummary, Snippets) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // The character fills bytes 239 to 241, so a cut at 240 would split it. It is dropped whole,
  // leaving 239 bytes.
  std::string long_text(239, 'a');
  long_text += "\xE2\x82\xAC";  // a three-byte character at byte 239
  long_text += std::string(58, 'b');
  const Case cases[] = {
      {"line ends", "a\r\nb", "a\nb"},
      {"character across the cut", long_text, std::string(239, 'a')},
      {"invalid byte ends the prefix", "ok\xFFnot", "ok"},
      {"overlong form", "x\xC0\xAFy", "x"},
      {"surrogate", "x\xED\xA0\x80y", "x"},
      {"nul dropped", std::string("a\0b", 3), "ab"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    const base::Bytes got = text_snippet(base::as_bytes(c.text));
    EXPECT_EQ(std::string(got.begin(), got.end()), c.want) << c.name;
  }
  EXPECT_EQ(text_snippet(base::as_bytes(std::string(500, 'z'))).size(), 240u);
}

TEST(AttachSummary, PreviewsAreEvenSizedAv1Stills) {
  struct Case {
    std::uint64_t w, h;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> want;  // none: no preview
    bool refused = false;                                         // the encoder says no
  };
  // Odd sides lose one pixel, so 511 becomes 510 and a side of 1 becomes 0, which leaves no
  // preview.
  const Case cases[] = {{511, 300, std::pair{510u, 300u}}, {512, 384, std::pair{512u, 384u}},
                        {1, 1, std::nullopt},              {40, 1, std::nullopt},
                        {14, 14, std::nullopt, true}};
  for (const Case& c : cases) {
    const auto doc = encode_preview_document(flat(c.w, c.h, 0.5f));
    // A refusal is an error, while a picture too small is a success holding no document.
    if (c.refused) {
      EXPECT_FALSE(doc) << c.w << "x" << c.h;
      continue;
    }
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->has_value(), c.want.has_value()) << c.w << "x" << c.h;
    if (!c.want) continue;
    const auto preview = avatar::read_image_preview(**doc);
    ASSERT_TRUE(preview && *preview) << c.w << "x" << c.h;
    EXPECT_EQ((*preview)->width, c.want->first);
    EXPECT_EQ((*preview)->height, c.want->second);
  }
}

}  // namespace
}  // namespace qorvat::attachments
