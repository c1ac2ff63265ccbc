// The feedback body codec: what it writes reads back, and every malformed
// body from a peer is refused before anything past its end is read.

#include <gtest/gtest.h>

#include "qorvat/wave/feedback.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/wave_datagram.hpp"

namespace qorvat::wave {
namespace {

// The fill byte differs per window in the callers, so windows swapped between entries would show
// up in the comparison.
base::Bytes feedback_window_of(std::uint8_t tier, std::uint8_t fill) { return base::Bytes(window_bytes(tier), fill); }

TEST(FeedbackBodyCodec, BodiesReadBackAsWritten) {
  const base::Bytes w0 = feedback_window_of(0, 0x11), w4 = feedback_window_of(4, 0x44), w2 = feedback_window_of(2, 0x22);
  // An empty body takes 7 bytes: flags, a four-byte number and two one-byte counts. Each ask adds
  // 4 bytes and a refusal adds 5 (number and tier). A served entry adds 9 plus its window, because
  // the window id follows the tier.
  struct Case {
    const char* name;
    FeedbackBody body;
    std::size_t size;
  };
  const Case cases[] = {
      {"a keepalive", {0, 77, {}, {}}, 7},
      {"asks only", {kFeedbackDraining, 1u << 31, {1, 2, 0xFFFFFFFF}, {}}, 19},
      {"a refusal", {kFeedbackDraining | kFeedbackSatisfied, 5, {}, {{9, kFillRefused, 0, {}}}}, 12},
      {"fills of three tiers",
       {0, 1000, {4}, {{10, 0, 800, w0}, {11, 4, 808, w4}, {12, kFillRefused, 0, {}}, {13, 2, 816, w2}}},
       7 + 4 + (9 + 112) + (9 + 488) + 5 + (9 + 88)},
  };
  for (const Case& c : cases) {
    const std::optional<base::Bytes> bytes = encode_feedback_body(c.body);
    ASSERT_TRUE(bytes) << c.name;
    EXPECT_EQ(bytes->size(), c.size) << c.name;
    EXPECT_EQ(feedback_body_bytes(c.body), c.size) << c.name;
    EXPECT_EQ(parse_feedback_body(*bytes), c.body) << c.name;
  }
  // The wire form, byte for byte.
  const FeedbackBody small{kFeedbackDraining, 0x01020304, {0x0A0B0C0D}, {{0x11223344, kFillRefused, 0, {}}}};
  // Numbers are little-endian: 0x01020304 becomes 04 03 02 01. Each list is preceded by its count,
  // here 01 both times, and the closing 0xFF is the refused tier, with neither window id nor
  // window after it.
  EXPECT_EQ(*encode_feedback_body(small),
            (base::Bytes{0x01, 0x04, 0x03, 0x02, 0x01, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x01, 0x44, 0x33, 0x22, 0x11,
                         0xFF}));
}

TEST(FeedbackBodyCodec, MalformedBodiesAreShapeDrops) {
  const base::Bytes keep = *encode_feedback_body({0, 3, {}, {}});
  // This body has 7 + 9 + 112 = 128 bytes. Its entry starts at offset 7, so the tier sits at
  // offset 11, where the cases below overwrite it.
  const base::Bytes fill = *encode_feedback_body({0, 3, {}, {{1, 0, 2, feedback_window_of(0, 1)}}});
  auto with = [](base::Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  // Cutting 112 + 4 bytes from `fill` leaves 12, which end right after the tier; one byte more
  // leaves the entry's number alone.
  auto cut = [](base::Bytes b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  auto plus = [](base::Bytes b) {
    b.push_back(0);
    return b;
  };
  struct Case {
    const char* name;
    base::Bytes body;
  };
  const Case cases[] = {
      {"empty", {}},
      {"5 bytes", base::Bytes{0, 1, 2, 3, 4}},
      {"6 bytes: no entry count", base::Bytes{0, 1, 2, 3, 4, 0}},
      {"an asked list past the end", with(keep, 5, 1)},
      {"255 asked in 7 bytes", with(keep, 5, 255)},
      {"an entry count past the end", with(keep, 6, 1)},
      {"a trailing byte", plus(keep)},
      {"a trailing byte after the entries", plus(fill)},
      {"a window cut short", cut(fill, 1)},
      {"an entry without its window id", cut(fill, 112 + 4)},
      {"an entry without its tier", cut(fill, 112 + 4 + 1)},
      {"a tier of 5", with(fill, 11, 5)},
      {"a tier of 254", with(fill, 11, 254)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_feedback_body(c.body), std::nullopt) << c.name;
  // The two bodies that the cases are derived from must parse, or the refusals above would prove
  // nothing.
  EXPECT_TRUE(parse_feedback_body(keep));
  EXPECT_TRUE(parse_feedback_body(fill));
}

TEST(FeedbackBodyCodec, TheWriterKeepsEveryBound) {
  FeedbackBody body;
  // The count has one byte on the wire, so 256 asks would wrap to 0; the writer refuses instead of
  // truncating.
  body.asked.assign(256, 1);
  EXPECT_EQ(encode_feedback_body(body), std::nullopt) << "256 asks";
  body.asked.resize(255);
  EXPECT_TRUE(encode_feedback_body(body));

  const base::Bytes w3 = feedback_window_of(3, 3), wrong(window_bytes(3) - 1, 3);
  FeedbackBody fills;
  EXPECT_FALSE(add_fill_entry(fills, {1, 3, 9, wrong})) << "a window not its tier's size";
  EXPECT_FALSE(add_fill_entry(fills, {1, 7, 9, w3})) << "no such tier";
  EXPECT_FALSE(add_fill_entry(fills, {1, kFillRefused, 0, w3})) << "a refusal carries nothing";
  // The three rejected entries must not have stayed in `fills`, or this loop would reach the cap
  // early and fail.
  for (std::uint32_t i = 0; i < kFeedbackListCap; ++i) ASSERT_TRUE(add_fill_entry(fills, {i, kFillRefused, 0, {}}));
  EXPECT_FALSE(add_fill_entry(fills, {255, kFillRefused, 0, {}})) << "255 entries at most";

  // Raw windows fill a datagram before 255 of them do.
  const base::Bytes w4 = feedback_window_of(4, 4);
  FeedbackBody raw;
  std::size_t n = 0;
  while (add_fill_entry(raw, {static_cast<std::uint32_t>(n), 4, 0, w4})) ++n;
  // An empty body's 7 bytes come off the limit first, then each tier 4 entry takes 497. The
  // division rounds down, since an entry is never split.
  EXPECT_EQ(n, (kMaxWavePayload - 7) / (9 + 488));
  const std::optional<base::Bytes> bytes = encode_feedback_body(raw);
  ASSERT_TRUE(bytes);
  EXPECT_LE(bytes->size(), kMaxWavePayload);
  EXPECT_TRUE(seal_wave_datagram(std::array<std::uint8_t, 32>{}, 0, *bytes, kFeedbackKind));
  // Pushing directly goes around the check in add_fill_entry, so encode_feedback_body has to
  // enforce the size limit by itself.
  raw.fills.push_back({999, 4, 0, w4});
  EXPECT_EQ(encode_feedback_body(raw), std::nullopt) << "one entry more would not fit";
}

}  // namespace
}  // namespace qorvat::wave
