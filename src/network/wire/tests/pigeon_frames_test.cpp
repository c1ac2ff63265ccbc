// The three pigeon frames as a sibling reads them: each one section with its
// fields of their kinds, signed by the builder's key, read back through its
// own parser; a want carries every slot as a value of its one field.

#include <gtest/gtest.h>

#include <vector>

#include "qorvat/network/wire/frame_catalogue.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

// One key signs all the frames, so a parsed sender can be compared with sender_key().
FrameSigner pigeon_signer() { return frame_signer_of(sender_key()); }
constexpr std::int64_t kPigeonNow = 7'000'000'000'000;

// The sealed name is optional. Without one the "snm" field is left out, not written empty, and the
// parser returns nullopt.
TEST(PigeonFrames, AChunkReadsBackWithItsSlotSizeAndSealedName) {
  struct Case {
    const char* what;
    std::optional<base::Bytes> name;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {"with its sealed name", base::Bytes(40, 3), {"tok", "hash", "data", "idx", "sz", "snm"}},
      {"without an entry: no name", std::nullopt, {"tok", "hash", "data", "idx", "sz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size of 600,000 is deliberately unlike the 75,752 bytes of data: it is a value of its
    // own and must come back as given, not be worked out from the data.
    auto doc = build_pigeon_chunk(filled(0x21), filled(0x22), 2, base::Bytes(75'752, 9), 600'000, c.name, kPigeonNow,
                                  pigeon_signer());
    ASSERT_TRUE(doc) << doc.error();
    const qxd::QxdSection s = first_section(*doc);
    EXPECT_EQ(s.name, "pigeon_chunk");
    EXPECT_EQ(field_names(s), c.fields);
    // The name is the last field written, which is why back() reaches it.
    if (c.name) {
      EXPECT_EQ(s.fields.back().values.at(0).kind(), Kind::hR);
    }
    auto f = parse_pigeon_chunk(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->tok, filled(0x21));
    EXPECT_EQ(f->hash, filled(0x22));
    EXPECT_EQ(f->idx, 2u);
    EXPECT_EQ(f->data, base::Bytes(75'752, 9));
    EXPECT_EQ(f->sz, 600'000u);
    EXPECT_EQ(f->snm, c.name);
    EXPECT_EQ(f->sender, sender_key().public_key());
  }
}

TEST(PigeonFrames, AWantHoldsEverySlotInOneFieldInOrder) {
  struct Case {
    std::vector<std::uint32_t> want;
  };
  // The second list descends, so sorting the slots on either side would show up as a mismatch.
  for (const Case& c : {Case{{3, 7, 8}}, Case{{4'000'000, 0}}, Case{{}}}) {
    auto doc = build_pigeon_want(filled(0x31), filled(0x32), c.want, kPigeonNow, pigeon_signer());
    ASSERT_TRUE(doc) << doc.error();
    const qxd::QxdSection s = first_section(*doc);
    EXPECT_EQ(s.name, "pigeon_want");
    // Counting the fields tells one field with three values apart from three fields with one value
    // each, which the parsed list alone might not reveal.
    std::size_t want_fields = 0;
    for (const auto& field : s.fields) {
      if (field.name != "want") continue;
      ++want_fields;
      EXPECT_EQ(field.values.size(), c.want.size());
    }
    // An empty want writes no "want" field at all, and the parser has to read that absence as an
    // empty list.
    EXPECT_EQ(want_fields, c.want.empty() ? 0u : 1u);
    auto f = parse_pigeon_want(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->want, c.want);
    EXPECT_EQ(f->hash, filled(0x32));
    EXPECT_EQ(f->tok, filled(0x31));
  }
}

TEST(PigeonFrames, AnAckCarriesBothCountsWhole) {
  // The last pair needs all 32 bits of both counts, so a narrower or signed encoding on the way
  // would change it. Zero received is a valid count too.
  for (const auto& [got, of] : {std::pair<std::uint32_t, std::uint32_t>{0, 1}, {3, 3}, {0xFFFF'FFFF, 0xFFFF'FFFF}}) {
    auto doc = build_pigeon_ack_frame(filled(0x41), filled(0x42), got, of, kPigeonNow, pigeon_signer());
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(field_names(first_section(*doc)), (std::vector<std::string>{"tok", "hash", "got", "of"}));
    auto f = parse_pigeon_ack(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->got, got);
    EXPECT_EQ(f->of, of);
    EXPECT_EQ(f->tok, filled(0x41));
    EXPECT_EQ(f->sender, sender_key().public_key());
  }
}

}  // namespace
}  // namespace qorvat::network::wire
