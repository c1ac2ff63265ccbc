/*
 * Checks the background jobs that load previews and heads from an in-memory blob store. A test
 * puts bytes in under their own hash, runs the job directly on its thread and reads the answer
 * from a channel. A lookup that fails still sends an answer carrying the requested hash, so
 * whoever asked can match it to the request. The cases cover the sources a preview can come from,
 * the screen's colour conversion, head parsing and a receiver that has gone away.
 */
#include "qorvat/attachments/preview_jobs.hpp"

#include <gtest/gtest.h>

#include "blob_fakes.hpp"
#include "picture_samples.hpp"
#include "qorvat/avatar/av1_encode.hpp"
#include "qxd/builder.hpp"

namespace qorvat::attachments {
namespace {

struct Jobs : ::testing::Test {
  // The hash is taken before the bytes are moved into the store, so the key is that of the full
  // content.
  types::Hash32 put(base::Bytes bytes) {
    const types::Hash32 h = primitives::blake3(bytes);
    store.blobs[h] = std::move(bytes);
    return h;
  }
  // With decode false the hash names an image document or a head; with decode true it names an
  // attachment whose own bytes are decoded.
  PreviewResult preview(const types::Hash32& h, bool decode, DisplayColour colour = {}) {
    auto [tx, rx] = base::channel<PreviewResult>();
    preview_decode_job(PreviewRequest{std::move(tx), store.access(), h, decode, std::move(colour)});
    auto got = rx.try_recv();
    EXPECT_TRUE(got);  // exactly one result, whatever happened
    EXPECT_FALSE(rx.try_recv());
    // If nothing came, a default result is returned, so the caller's checks run on a valid object
    // instead of an empty optional.
    return got ? std::move(*got) : PreviewResult{};
  }
  testing::MemoryBlobs store;
};

// Encodes a flat mid-grey picture from three floats a pixel, so 32 by 16 takes 1536 values. A
// failed encode throws at value() and ends the test.
base::Bytes av1_grey(std::uint32_t w, std::uint32_t h) {
  return avatar::encode_av1_wh(std::vector<float>(std::size_t{w} * h * 3, 0.5f), w, h, 40).value();
}

// Wraps a payload as the "pixels" field of an "image" section. The encoding letter tells the
// reader how to take it: the cases use 'a' for AV1 data and 'e' for sealed pixels, which yield no
// picture.
base::Bytes image_doc(std::uint8_t encoding, base::Bytes payload) {
  qxd::QxdBuilder b;
  b.add_section_fields("image", {{"pixels", qxd::QxdType::v(encoding, std::move(payload))}});
  return b.build().value();
}

TEST_F(Jobs, PreviewsFromDocumentsHeadsAndAttachments) {
  const base::Bytes doc = image_doc('a', av1_grey(32, 16));
  // This head carries the whole image document inside it, so its preview has the same 32 by 16
  // size as the document alone.
  const base::Bytes head_with = build_attachment_head({"p.png", types::AttachKind::Image, std::pair{32u, 16u}, {}, doc}).value();
  const base::Bytes head_without = build_attachment_head({"p.png", types::AttachKind::Image, {}, {}, {}}).value();
  struct Case {
    const char* name;
    types::Hash32 hash;
    bool decode;
    // Empty where the answer must come without pixels.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  };
  const Case cases[] = {
      {"not stored", types::Hash32{9}, false, std::nullopt},
      {"not stored, decoded", types::Hash32{9}, true, std::nullopt},
      {"image document", put(doc), false, std::pair{32u, 16u}},
      {"head carrying a preview", put(head_with), false, std::pair{32u, 16u}},
      {"head without one", put(head_without), false, std::nullopt},
      {"sealed avatar pixels", put(image_doc('e', {1, 2, 3})), false, std::nullopt},
      {"attachment decoded", put(testing::png_of(base::Bytes(40 * 30 * 3, 77), 40, 30)), true, std::pair{40u, 30u}},
      {"attachment of a kind without pictures", put(base::Bytes{'h', 'e', 'y'}), true, std::nullopt},
  };
  for (const Case& c : cases) {
    const PreviewResult got = preview(c.hash, c.decode);
    // The hash is checked before the pixels because it must be right in the failing cases too.
    EXPECT_EQ(got.hash, c.hash) << c.name;
    ASSERT_EQ(got.pixels.has_value(), c.size.has_value()) << c.name;
    // Past this point the pixels are dereferenced, which is valid only where a size was expected.
    if (!c.size) continue;
    EXPECT_EQ(got.pixels->width, c.size->first) << c.name;
    EXPECT_EQ(got.pixels->height, c.size->second) << c.name;
    // One element is one pixel, not one channel: 32 * 16 = 512.
    EXPECT_EQ(got.pixels->pixels.size(), std::size_t{c.size->first} * c.size->second) << c.name;
  }
}

TEST_F(Jobs, TheScreensColourConversionIsApplied) {
  // An all-white picture makes the effect of the conversion easy to read in any pixel.
  const types::Hash32 h = put(testing::png_of(base::Bytes(4 * 4 * 3, 255), 4, 4));
  const auto plain = preview(h, true);
  ASSERT_TRUE(plain.pixels);
  EXPECT_EQ(plain.pixels->pixels.front(), 0xFFFFFFFFu);
  // The conversion works on the colour bytes in place. 255 / 2 gives 127, or 0x7F, in each
  // channel, while the top byte, the opacity, stays at 0xFF.
  const auto dimmed = preview(h, true, [](std::span<std::uint8_t> rgb) {
    for (auto& b : rgb) b = static_cast<std::uint8_t>(b / 2);
  });
  ASSERT_TRUE(dimmed.pixels);
  EXPECT_EQ(dimmed.pixels->pixels.front(), 0xFF7F7F7Fu);
}

TEST_F(Jobs, Heads) {
  const base::Bytes head = build_attachment_head({"a.txt", types::AttachKind::Text, {}, base::Bytes{'h', 'i'}, {}}).value();
  // The junk is present in the store, so its case fails at parsing and not at the lookup.
  const types::Hash32 stored = put(head), junk = put(base::Bytes{1, 2, 3});
  struct Case {
    const char* name;
    types::Hash32 hash;
    bool parsed;
  };
  const Case cases[] = {{"stored", stored, true}, {"missing", types::Hash32{4}, false}, {"not a head", junk, false}};
  for (const Case& c : cases) {
    auto [tx, rx] = base::channel<HeadResult>();
    head_load_job(HeadRequest{std::move(tx), store.access(), c.hash});
    const auto got = rx.try_recv();
    // A missing or unreadable head still produces a result; only its head field is empty.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->hash, c.hash) << c.name;
    ASSERT_EQ(got->head.has_value(), c.parsed) << c.name;
    if (c.parsed) EXPECT_EQ(got->head->name, "a.txt");
  }
}

TEST_F(Jobs, AClosedChannelDropsTheResult) {
  // The receiver is destroyed before the job runs. The send then has nowhere to go, and the test
  // passes if the job simply returns.
  auto [tx, rx] = base::channel<HeadResult>();
  { auto gone = std::move(rx); }
  head_load_job(HeadRequest{std::move(tx), store.access(), types::Hash32{}});
}

}  // namespace
}  // namespace qorvat::attachments
