/*
 * Pins the bytes a transfer puts on the wire and the rules for reading them back. Data packets are
 * built and parsed directly, while SPEC, ack and done documents first go through QxdHeader::parse,
 * whose header then feeds read_pt_spec or find_pt_control. Expected packet heads and digests are
 * assembled by hand, so a change made alike in builder and parser still fails. A SPEC reads back
 * when its fields agree with one another, the digest in its header matches them and the signature
 * covers that digest.
 */
#include "qorvat/network/pt/packets.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "pt_fixture.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::pt {
namespace {

using base::testing::filled;
using qxd::Kind;
using qxd::QxdType;
using testing::device_key_pair;
using testing::forged_spec;

// A data packet is one letter byte, the index in LEB128, the token and then the payload. LEB128
// stores seven bits a byte, lowest first, with the high bit set while more follow: the low seven
// bits of 300 are 0x2C, which becomes 0xAC, and the remaining 2 becomes 0x02. The cases sit on
// both sides of the step from one byte to two (127 and 128) and at the top of 32 bits, which takes
// five bytes.
TEST(PtPackets, DataPacketIndexIsLeb128) {
  struct Case {
    std::uint32_t index;
    base::Bytes head;
  };
  const Case cases[] = {
      {0, {0x61, 0x00}},
      {127, {0x61, 0x7F}},
      {128, {0x61, 0x80, 0x01}},
      {300, {0x61, 0xAC, 0x02}},
      {0xFFFFFFFF, {0x61, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  const base::Bytes payload = {1, 2, 3};
  const DataToken token = data_token(filled(0x5A));
  for (const auto& c : cases) {
    const auto p = build_data_packet(payload, c.index, 'a', token);
    // The size is asserted first because the comparisons below walk p for the length of head and
    // token and would run past the end of a shorter packet.
    ASSERT_EQ(p.size(), c.head.size() + token.size() + payload.size()) << c.index;
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), p.begin())) << c.index;
    EXPECT_TRUE(std::equal(token.begin(), token.end(), p.begin() + static_cast<std::ptrdiff_t>(c.head.size())));
    auto back = parse_data_packet(p);
    ASSERT_TRUE(back) << c.index;
    EXPECT_EQ(back->index, c.index);
    EXPECT_EQ(back->letter, 'a');
    EXPECT_EQ(back->token, token);
    EXPECT_TRUE(std::ranges::equal(back->payload, payload));
  }
  // A packet without payload still carries its whole token.
  base::Bytes empty = {0x63, 0xAC, 0x02};
  empty.insert(empty.end(), token.begin(), token.end());
  EXPECT_EQ(build_data_packet({}, 300, 'c', token), empty);
}

// The token is the first kDataTokenSize bytes of BLAKE3 over the prefix text followed by the
// transfer's hash. Whoever knows the hash can derive it, so prefix and order must stay the same on
// both ends.
TEST(PtPackets, TheDataTokenIsTheTransferHashsOwn) {
  base::Bytes in = base::testing::text("PT_DATA_v1");
  const Hash32 hash = filled(0x5A);
  in.insert(in.end(), hash.begin(), hash.end());
  const auto h = primitives::blake3(in);
  EXPECT_TRUE(std::equal(h.begin(), h.begin() + kDataTokenSize, data_token(hash).begin()));
  EXPECT_NE(data_token(hash), data_token(filled(0x5B)));
}

// The 0x7B case has a complete index and eight token bytes, so the letter alone gets it refused.
TEST(PtPackets, MalformedDataPacketsAreNotRead) {
  const base::Bytes cases[] = {
      {0x61},                                // letter alone
      {0x61, 0x80},                          // ends inside the index
      {0x61, 0x80, 0x80, 0x80, 0x80, 0x81},  // a fifth byte with its high bit set
      {0x52, 0x00, 0x01},                    // a document's first byte
      {0x7B, 0x00, 1, 2, 3, 4, 5, 6, 7, 8},  // past 'z'
      {0x61, 0x05, 1, 2, 3, 4, 5, 6, 7},     // one token byte short
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_data_packet(c)) << base::to_hex(c);
  // A fifth byte's bits past 32 fall off.
  auto wide = parse_data_packet(base::Bytes{0x7A, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8});
  // The fifth byte is shifted by 28, so just its low four bits fit: 0x7F counts as 0x0F and the
  // index becomes 0xFFFFFFFF. The eight bytes left are all token, and an empty payload still
  // parses.
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->index, 0xFFFFFFFFu);
  EXPECT_TRUE(wide->payload.empty());
}

TEST(PtPackets, SpecDigestCoversSizesLittleEndianTheHashAndTheCreationTime) {
  const SpecInfo spec{filled(0xAB), 2, 1025, 1024, 'q'};
  base::Bytes expected = base::testing::text("PT_SPEC_v2");
  // The digest takes the sizes in another order than SpecInfo's initializer: count in four bytes,
  // psize in two, total in four. 1024 is 0x0400, written 00 04, and 1025 is 0x0401, written 01 04
  // 00 00. The letter 'q' is left out.
  const base::Bytes sizes = {0x02, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x04, 0x00, 0x00};
  expected.insert(expected.end(), sizes.begin(), sizes.end());
  expected.insert(expected.end(), spec.hash.begin(), spec.hash.end());
  const base::Bytes created = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  expected.insert(expected.end(), created.begin(), created.end());
  EXPECT_EQ(pt_spec_digest(spec, 0x0102030405060708), primitives::blake3(expected));
}

TEST(PtPackets, SignedSpecReadsBackAndVerifies) {
  base::ManualClock clock;
  const auto keys = device_key_pair(3);
  const SpecInfo spec{filled(0x11), 3, 2500, 1024, 'c'};
  const auto doc = pt_sign_spec(keys, spec, clock);
  ASSERT_FALSE(doc.empty());
  auto header = qxd::QxdHeader::parse(doc);
  ASSERT_TRUE(header) << header.error();
  auto read = read_pt_spec(doc, *header);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->spec, spec);
  EXPECT_EQ(read->signer, keys.public_key());
  EXPECT_EQ(read->created, qxd::OrvenTime::now(clock));
  ASSERT_TRUE(header->provenance_hash.bytes_payload());
  EXPECT_TRUE(std::ranges::equal(*header->provenance_hash.bytes_payload(), pt_spec_digest(spec, read->created)));
  // A SPEC has a provenance hash too, yet it must not be taken for a control document.
  EXPECT_FALSE(find_pt_control(*header));

  // The letter is not covered: another letter, the same signature.
  auto other = pt_sign_spec(keys, SpecInfo{spec.hash, 3, 2500, 1024, 'd'}, clock);
  auto other_header = qxd::QxdHeader::parse(other);
  ASSERT_TRUE(other_header);
  // Ed25519 signatures are deterministic and the clock has not moved, so equal digests give equal
  // signatures. Had the letter entered the digest, these two would differ.
  EXPECT_EQ(other_header->signature->to_value(), header->signature->to_value());
}

TEST(PtPackets, VerifyRefusesSpecsTheSignerDidNotSign) {
  const auto keys = device_key_pair(3);
  const auto stranger = device_key_pair(9);
  const SpecInfo signed_spec{filled(0x11), 3, 2500, 1024, 'c'};
  const std::int64_t at = 5'000'000'000;
  const Hash32 digest = pt_spec_digest(signed_spec, at);
  const auto sig = keys.sign(digest);
  // The count has to keep agreeing with the total, or the refusal could come from the field checks
  // and say nothing about the signature.
  SpecInfo bigger = signed_spec;
  bigger.total = 3000;  // still three packets
  struct Case {
    const char* what;
    SpecInfo fields;
    Hash32 hp;
    Key32 key;
    std::int64_t created;
    bool ok;
  };
  // Two separate checks are exercised. With the signed digest kept, the signature still verifies
  // over it, but the digest no longer matches the fields or the time. With the digest recomputed,
  // it matches them, but the signature does not cover it. Either failure is reported as
  // bad_signature.
  const Case cases[] = {
      {"as signed", signed_spec, digest, keys.public_key(), at, true},
      {"fields changed under the signed digest", bigger, digest, keys.public_key(), at, false},
      {"fields changed, digest recomputed", bigger, pt_spec_digest(bigger, at), keys.public_key(), at, false},
      {"another key named", signed_spec, digest, stranger.public_key(), at, false},
      {"a later creation time", signed_spec, digest, keys.public_key(), at + 1, false},
      {"a later creation time, digest recomputed", signed_spec, pt_spec_digest(signed_spec, at + 1), keys.public_key(),
       at + 1, false},
  };
  for (const auto& c : cases) {
    const auto doc = forged_spec(c.fields, c.hp, c.key, sig, c.created);
    auto header = qxd::QxdHeader::parse(doc);
    ASSERT_TRUE(header) << c.what;
    auto read = read_pt_spec(doc, *header);
    EXPECT_EQ(read.has_value(), c.ok) << c.what;
    if (!c.ok) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind, SpecErrorKind::bad_signature) << c.what;
    }
  }
}

TEST(PtPackets, SpecFieldsMustBePresentInRangeAndAgree) {
  auto u = [](std::uint64_t v) { return QxdType::u(v); };
  auto hash = QxdType::bytes(Kind::hb, base::Bytes(32, 7));
  auto fields = [&](QxdType sid, QxdType count, QxdType psize, QxdType total, QxdType h) {
    return std::vector<qxd::QxdField>{{"sid", {sid}}, {"count", {count}}, {"psize", {psize}},
                                      {"total", {total}}, {"hash", {h}}};
  };
  struct Case {
    const char* what;
    std::vector<qxd::QxdField> fields;
    bool ok;
  };
  // The count has to equal total divided by psize, rounded up: 1025 / 1024 gives 2 and 2500 / 500
  // gives 5. Several refused cases keep that sum right so that another bound does the refusing:
  // one packet of 1025 bytes trips the psize limit, and 0xFFFFFFFF / 1024 rounds up to the 4194304
  // given, which leaves the cap on the total.
  const std::vector<Case> cases = {
      {"a two-packet transfer", fields(u(97), u(2), u(1024), u(1025), hash), true},
      {"fixed-width integers", fields(QxdType::u3(97), QxdType::u5(2), QxdType::u4(1024), QxdType::u6(1025), hash),
       true},
      {"smaller packets", fields(u(97), u(5), u(500), u(2500), hash), true},
      {"the largest transfer", fields(u(97), u(65536), u(1024), u(kMaxTransferBytes), hash), true},
      {"sid 256", fields(u(256), u(2), u(1024), u(1025), hash), false},
      {"count past 32 bits", fields(u(97), u(std::uint64_t{1} << 32), u(1024), u(1025), hash), false},
      {"psize 0", fields(u(97), u(2), u(0), u(1025), hash), false},
      {"psize 1025", fields(u(97), u(1), u(1025), u(1025), hash), false},
      {"count too small for total", fields(u(97), u(3), u(1024), u(4 * 1024), hash), false},
      {"count larger than needed", fields(u(97), u(4194304), u(1024), u(1025), hash), false},
      {"total 0", fields(u(97), u(0), u(1024), u(0), hash), false},
      {"4 GiB announced", fields(u(97), u(4194304), u(1024), u(0xFFFFFFFF), hash), false},
      {"just past the cap", fields(u(97), u(65537), u(1024), u(kMaxTransferBytes + 1), hash), false},
      {"hash of 31 bytes", fields(u(97), u(2), u(1024), u(1025), QxdType::bytes(Kind::hb, base::Bytes(31, 7))), false},
      {"hash as hp", fields(u(97), u(2), u(1024), u(1025), QxdType::bytes(Kind::hp, base::Bytes(32, 7))), false},
      {"count as text", fields(u(97), QxdType::x("2"), u(1024), u(1025), hash), false},
      {"sid missing", {{"count", {u(2)}}, {"psize", {u(1024)}}, {"total", {u(1025)}}, {"hash", {hash}}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pt_spec_fields(c.fields).has_value(), c.ok) << c.what;
  auto first_wins = fields(u(97), u(2), u(1024), u(1025), hash);
  // If the later entry won, 9 would disagree with the 2 packets that 1025 bytes need and the parse
  // would fail.
  first_wins.push_back({"count", {u(9)}});
  auto spec = parse_pt_spec_fields(first_wins);
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->count, 2u);
}

TEST(PtPackets, ControlDocumentsCarryTheirValuesAndHash) {
  base::ManualClock clock;
  const auto ack = build_pt_ack(AckInfo{filled(0x21), kSpecIndex, 'e'}, clock);
  auto header = qxd::QxdHeader::parse(ack);
  ASSERT_TRUE(header) << header.error();
  EXPECT_FALSE(header->signer_pubkey);
  EXPECT_FALSE(header->signature);
  EXPECT_FALSE(header->rolling_hash);
  auto m = find_pt_control(*header);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, ControlKind::ack);
  EXPECT_EQ(m->hash, filled(0x21));
  ASSERT_EQ(m->values.size(), 2u);
  // Values are read by position, the sid first and the packet index second.
  EXPECT_EQ(m->values[0].try_u64().value_or(0), std::uint64_t{'e'});
  EXPECT_EQ(m->values[1].try_u64().value_or(0), std::uint64_t{kSpecIndex});

  // An ack for a single datagram names it by BLAKE3 over its bytes, with sid and index both 0. The
  // fallback of 9 keeps a value that is not an integer from passing as that 0.
  const base::Bytes datagram = {0x52, 1, 2, 3};
  const base::Bytes single_doc = build_pt_ack_for_bytes(datagram, clock);
  auto single = qxd::QxdHeader::parse(single_doc);
  ASSERT_TRUE(single);
  auto sm = find_pt_control(*single);
  ASSERT_TRUE(sm);
  EXPECT_EQ(sm->hash, primitives::blake3(datagram));
  EXPECT_EQ(sm->values[0].try_u64().value_or(9), 0u);
  EXPECT_EQ(sm->values[1].try_u64().value_or(9), 0u);

  for (bool ok : {true, false}) {
    const base::Bytes done_doc = build_pt_done(ok, filled(0x33), clock);
    auto done = qxd::QxdHeader::parse(done_doc);
    ASSERT_TRUE(done);
    auto dm = find_pt_control(*done);
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->kind, ControlKind::done);
    EXPECT_EQ(dm->hash, filled(0x33));
    ASSERT_EQ(dm->values.size(), 1u);
    EXPECT_EQ(dm->values[0].try_u64().value_or(9), ok ? 1u : 0u);
  }
}

// Values that are not unsigned integers or do not fit 32 bits are dropped, and the rest keep their
// order. A list with nothing left gives no result rather than an empty vector. The 7 would fit but
// is dropped for its signed kind, and 1 << 32 is one past the largest value kept.
TEST(PtPackets, NakValuesKeepUnsigned32BitIntegers) {
  EXPECT_FALSE(qxd_values_to_u32s(std::vector<QxdType>{QxdType::x("1"), QxdType::x("2")}));
  EXPECT_FALSE(qxd_values_to_u32s(std::vector<QxdType>{}));
  auto got = qxd_values_to_u32s(std::vector<QxdType>{QxdType::u(5), QxdType::x("6"), QxdType::u(std::uint64_t{1} << 32),
                                                     QxdType::i(7), QxdType::u5(0xFFFFFFFF), QxdType::u3(1)});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (std::vector<std::uint32_t>{5, 0xFFFFFFFF, 1}));
}

}  // namespace
}  // namespace qorvat::network::pt
