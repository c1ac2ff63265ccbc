/*
 * Signs blind frames with the fixture's sender key, parses them and compares the fields of the
 * record, then goes the other way and builds frames that must parse back. An absent or mistyped
 * found or blob falls back to a default, while a wrong section, a broken tok or rid, or a bad
 * signature gives no record at all. The tests of readable frames share blind_fields, so a case
 * states only the optional values it is about. The round trip at the end ties the builder's
 * defaults to the parser's.
 */
#include "qorvat/network/wire/blind_frame.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

// The seed has to belong to sender_key(): the frames built with it must parse back, and a frame
// signed by a key other than the one it names gives no record.
FrameSigner blind_signer() {
  FrameSigner s;
  s.public_key = sender_key().public_key();
  s.seed = base::Secret<32>(filled(0x51));
  return s;
}

// An optional that is not set leaves its field out of the section altogether, so the parser meets
// a missing field and not an empty one.
Fields blind_fields(std::optional<QxdType> found, std::optional<QxdType> blob) {
  Fields f = {{"tok", {tok(0x70)}}, {"rid", {hb(0x71)}}};
  if (found) f.push_back({"found", {*found}});
  if (blob) f.push_back({"blob", {*blob}});
  return f;
}

// found turns false on the number 0 alone: a missing field, u(5) and the text "0" all read as
// true. A blob of another kind is dropped without refusing the frame, so 64 bytes sent as hb give
// an empty blob, while the same length from bytes_value comes through whole.
TEST(BlindFrame, FoundAndBlobReadAsTheyMay) {
  struct Case {
    const char* name;
    const char* section;
    std::optional<QxdType> found, blob;
    bool want_found;
    base::Bytes want_blob;
  } cases[] = {
      {"srv without found", "blind_srv", std::nullopt, bytes_value({1, 2}), true, {1, 2}},
      {"srv found 0", "blind_srv", QxdType::u(0), std::nullopt, false, {}},
      {"srv found 5", "blind_srv", QxdType::u(5), std::nullopt, true, {}},
      {"srv found as text", "blind_srv", QxdType::x("0"), std::nullopt, true, {}},
      {"get without blob", "blind_get", std::nullopt, std::nullopt, true, {}},
      {"put with an hb blob", "blind_put", std::nullopt, hb(9, 64), true, {}},
      {"put with its blob", "blind_put", std::nullopt, bytes_value(base::Bytes(64, 7)), true, base::Bytes(64, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = parse_blind_frame(signed_frame(c.section, blind_fields(c.found, c.blob), e6(123)));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(blind_section_name(f->kind), c.section);
    EXPECT_EQ(f->tok, Key32(filled(0x70)));
    EXPECT_EQ(f->rid, Key32(filled(0x71)));
    EXPECT_EQ(f->found, c.want_found);
    EXPECT_EQ(f->blob, c.want_blob);
    EXPECT_EQ(f->time, 123);
    EXPECT_EQ(f->sender, sender_key().public_key());
  }
}

// tok and rid are held to both their kind and their length. Swapping in the other field's kind
// fails, and so does an hg tok of 31 bytes, since nothing is padded to 32.
TEST(BlindFrame, EveryFailureGivesNoRecord) {
  struct Case {
    const char* name;
    base::Bytes doc;
  } cases[] = {
      {"another section", signed_frame("blind_nak", blind_fields(std::nullopt, std::nullopt))},
      {"rid as hg", signed_frame("blind_put", {{"tok", {tok()}}, {"rid", {tok(0x71)}}})},
      {"tok as hb", signed_frame("blind_ack", {{"tok", {hb(0x70)}}, {"rid", {hb(0x71)}}})},
      {"no rid", signed_frame("blind_ack", {{"tok", {tok()}}})},
      {"short tok", signed_frame("blind_ack", {{"tok", {hash(Kind::hg, 1, 31)}}, {"rid", {hb(0x71)}}})},
      {"not a document", base::Bytes{1, 2, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_blind_frame(c.doc).has_value()) << c.name;
  }
  // A frame that names a device and is not signed by it would file a deposit
  // under that device's name.
  for (Forgery how : {Forgery::ke_without_signature, Forgery::zero_signature, Forgery::other_signer, Forgery::no_key}) {
    EXPECT_FALSE(parse_blind_frame(forged_frame("blind_put", blind_fields(std::nullopt, bytes_value({1})), how)))
        << static_cast<int>(how);
  }
}

// An e5 time of -3 keeps its sign, an e7 time is cut to its low 64 bits, so 2^64 + 9 reads as 9,
// and the float 2.5 reads as 0 instead of being rounded.
TEST(BlindFrame, HeaderTimeOfEveryBacking) {
  const std::pair<QxdType, std::int64_t> cases[] = {
      {QxdType::e(qxd::OrvenTime::e5(-3)), -3},
      {QxdType::e(qxd::OrvenTime::e7((qxd::i128{1} << 64) + 9)), 9},
      {QxdType::e(qxd::OrvenTime::f6(2.5)), 0},
  };
  for (const auto& [time, want] : cases) {
    auto f = parse_blind_frame(signed_frame("blind_get", blind_fields(std::nullopt, std::nullopt), time));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->time, want);
  }
  // A frame with no header time is still accepted and reads as 0, the same value a float time
  // gives, so a time of 0 does not prove that the sender wrote one.
  auto untimed = parse_blind_frame(signed_frame("blind_get", blind_fields(std::nullopt, std::nullopt), std::nullopt));
  ASSERT_TRUE(untimed.has_value());
  EXPECT_EQ(untimed->time, 0);
}

TEST(BlindFrame, BuiltFramesParseBack) {
  base::ManualClock clock;
  const Key32 t = filled(0x11), r = filled(0x12);
  const base::Bytes blob(64, 0x33);
  struct Case {
    BlindKind kind;
    std::optional<base::ByteView> blob;
    std::optional<bool> found;
  } cases[] = {
      {BlindKind::BlindPut, base::ByteView(blob), std::nullopt},
      {BlindKind::BlindAck, std::nullopt, std::nullopt},
      {BlindKind::BlindGet, std::nullopt, std::nullopt},
      {BlindKind::BlindSrv, base::ByteView(blob), true},
      {BlindKind::BlindSrv, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(blind_section_name(c.kind));
    auto doc = build_blind_frame(c.kind, t, r, c.blob, c.found, blind_signer(), clock);
    ASSERT_TRUE(doc.has_value()) << doc.error();
    auto f = parse_blind_frame(*doc);
    ASSERT_TRUE(f.has_value());
    // An absent found is expected back as true and an absent blob as empty bytes. The time
    // compares equal because the test holds the clock, which must read the same here as it did
    // during the build.
    EXPECT_EQ(*f, (BlindFrame{c.kind, t, r, c.found.value_or(true), c.blob ? blob : base::Bytes{},
                              qxd::OrvenTime::now(clock), sender_key().public_key()}));
  }
}

}  // namespace
}  // namespace qorvat::network::wire
