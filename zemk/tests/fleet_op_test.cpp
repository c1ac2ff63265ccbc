/*
 * Checks how a fleet op is read from values, written into a section, turned into signing bytes,
 * hashed and signed. The decoder tests build value lists by hand from small helpers and pin the
 * exact error text or the op that results; the chain tests send a whole chain through a document
 * and back, once by the parsed section and once in place. The rest fix what a signature covers,
 * what the hash covers, and where versions 1 and 2 differ.
 */
#include "zemk/fleet_op.hpp"

#include <gtest/gtest.h>

#include "fleet_chain_util.hpp"
#include "qxd/builder.hpp"
#include "qxd/first_section.hpp"
#include "qxd/header.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using qxd::Kind;
using qxd::QxdType;
using V = std::vector<QxdType>;

QxdType b32(Kind k, std::uint8_t fill = 1) { return QxdType::bytes(k, base::Bytes(32, fill)); }
QxdType t(std::int64_t ticks) { return QxdType::e(qxd::OrvenTime::e6(ticks)); }
QxdType ge(base::Bytes b) { return QxdType::bytes(Kind::ge, std::move(b)); }

// The six common values of a version-1 op of `kind`.
V head(std::uint8_t kind) {
  // No version value comes first, which is what makes it version 1. The indices are 0 hp, 1 prev,
  // 2 kind, 3 device, 4 time and 5 signer; the fills 2 and 3 keep the two keys apart.
  return {b32(Kind::hP), b32(Kind::hb), QxdType::u(kind), b32(Kind::ke, 2), t(5), b32(Kind::ke, 3)};
}
V with(V v, std::initializer_list<QxdType> more) {
  v.insert(v.end(), more);
  return v;
}

TEST(FleetOpDecode, Messages) {
  struct Case {
    V values;
    const char* error;
  };
  const base::Bytes bad_bundle = {1, 0, 31, 0};
  // The count in a message leaves the version out: u(2) and one hP give "got 1". A first value
  // that is not an hP is taken for a version, so the bad hp case needs u(2) in front. In version 1
  // an empty consent signature gets through, and the error comes from the bundle after it.
  const Case cases[] = {
      {{}, "fleet op: no values"},
      {{QxdType::u4(1)}, "fleet op: bad version type"},
      {{QxdType::u(300)}, "fleet op: bad version type"},
      {{QxdType::u(3)}, "fleet op: unknown version 3"},
      {{QxdType::u(2), b32(Kind::hP)}, "fleet op: need >=6 values, got 1"},
      {{b32(Kind::hP), b32(Kind::hb)}, "fleet op: need >=6 values, got 2"},
      {{b32(Kind::hb), b32(Kind::hb), QxdType::u(0), b32(Kind::ke), t(0), b32(Kind::ke)}, "fleet op: bad version type"},
      {{QxdType::u(2), b32(Kind::hb), b32(Kind::hb), QxdType::u(0), b32(Kind::ke), t(0), b32(Kind::ke)},
       "fleet op: bad hp (hP32)"},
      {{b32(Kind::hP), b32(Kind::hs), QxdType::u(0), b32(Kind::ke), t(0), b32(Kind::ke)}, "fleet op: bad prev (hb32)"},
      {{b32(Kind::hP), b32(Kind::hb), QxdType::u4(0), b32(Kind::ke), t(0), b32(Kind::ke)}, "fleet op: bad kind type"},
      {{b32(Kind::hP), b32(Kind::hb), QxdType::u(256), b32(Kind::ke), t(0), b32(Kind::ke)}, "fleet op: bad kind type"},
      {{b32(Kind::hP), b32(Kind::hb), QxdType::u(7), b32(Kind::ke), t(0), b32(Kind::ke)}, "bad kind 7"},
      {{b32(Kind::hP), b32(Kind::hb), QxdType::u(0), b32(Kind::hb), t(0), b32(Kind::ke)}, "fleet op: bad device (ke32)"},
      {{b32(Kind::hP), b32(Kind::hb), QxdType::u(0), b32(Kind::ke), QxdType::u6(5), b32(Kind::ke)}, "fleet op: bad time"},
      {{b32(Kind::hP), b32(Kind::hb), QxdType::u(0), b32(Kind::ke), t(0), QxdType::bytes(Kind::ke, base::Bytes(31, 1))},
       "fleet op: bad signer (ke32)"},
      {head(0), "fleet op: genesis missing identity pubkey"},
      {with(head(0), {b32(Kind::hb)}), "fleet op: bad identity (ke32)"},
      {head(1), "fleet op: add missing consent time"},
      {with(head(1), {QxdType::u(0)}), "fleet op: add missing consent time"},
      {with(head(1), {t(1)}), "fleet op: add missing consent sig"},
      {with(head(1), {t(1), ge({}), ge(bad_bundle)}), "fleet op: key bundle: truncated key"},
      {with(head(2), {t(1)}), "fleet op: consented remove missing consent sig"},
      {head(3), "fleet op: checkpoint missing k"},
      {with(head(3), {QxdType::i(1)}), "fleet op: bad k (u)"},
      {with(head(3), {QxdType::u(1)}), "fleet op: checkpoint missing commit"},
      {with(head(3), {QxdType::u(1), b32(Kind::hP)}), "fleet op: bad commit (hb32)"},
      {with(head(3), {QxdType::u(1), b32(Kind::hb)}), "fleet op: checkpoint missing fanout epoch"},
      {with(head(3), {QxdType::u(1), b32(Kind::hb), ge({})}), "fleet op: bad fanout epoch (u)"},
      {with(head(4), {ge({0})}), "fleet op: key bundle: missing Ed25519 — every device holds one"},
      {with(head(5), {ge({}), ge({})}), "fleet egg: bad scheme"},
      {with(head(5), {QxdType::u(0), QxdType::u(0)}), "fleet egg: bad sig"},
  };
  for (const Case& c : cases) {
    auto op = decode_fleet_op(c.values);
    ASSERT_FALSE(op) << c.error;
    EXPECT_EQ(op.error(), c.error);
  }

  // A version-2 consent that is no egg list.
  V v2 = with({QxdType::u(2)}, {});
  for (auto& x : with(head(1), {t(1), ge({})})) v2.push_back(x);
  // Version 2 reads the consent as an egg list, so the empty bytes that version 1 lets through are
  // refused.
  EXPECT_EQ(decode_fleet_op(v2).error(), "fleet op: consent egg list: empty");
}

TEST(FleetOpDecode, VersionsAndOptionalValues) {
  // Six values suffice for remove, declare, lock and unlock.
  for (std::uint8_t kind : {2, 4, 5, 6}) {
    auto op = decode_fleet_op(head(kind));
    ASSERT_TRUE(op) << int{kind} << op.error();
    EXPECT_EQ(op->version, 1);
    EXPECT_TRUE(op->eggs.empty());
  }
  V v1 = with({QxdType::u(1)}, {});
  for (auto& x : head(5)) v1.push_back(x);
  EXPECT_EQ(decode_fleet_op(v1)->version, 1);
  v1[0] = QxdType::u0(true);
  EXPECT_EQ(decode_fleet_op(v1)->version, 1);
  v1[0] = QxdType::u3(2);
  EXPECT_EQ(decode_fleet_op(v1)->version, 2);

  // A remove whose seventh value is a scheme byte has no consent; the value starts the eggs.
  auto remove = decode_fleet_op(with(head(2), {QxdType::u(0), ge({9, 9}), QxdType::u(1)})).value();
  EXPECT_TRUE(remove.consent.empty());
  EXPECT_EQ(remove.eggs, (qxd::EggList{{0, {9, 9}}}));  // the odd value at the end is ignored

  // Egg pairs are read to the end however many there are.
  V many = head(5);
  for (std::uint8_t i = 0; i < 40; ++i) {
    many.push_back(QxdType::u(i));
    many.push_back(ge({i}));
  }
  auto eggs = decode_fleet_op(many).value().eggs;
  ASSERT_EQ(eggs.size(), 40u);
  EXPECT_EQ(eggs.back(), (qxd::Egg{39, {39}}));

  // Genesis: a binding only when the eighth value is a signature value.
  auto genesis = decode_fleet_op(with(head(0), {b32(Kind::ke, 4), QxdType::u(0), ge({1})})).value();
  EXPECT_TRUE(genesis.identity_binding.empty());
  EXPECT_EQ(genesis.eggs.size(), 1u);

  // Float times read as 0.
  V float_time = head(5);
  // Index 4 is the time, as head writes no version value. A float is still a time kind, so the op
  // decodes, unlike the u6 above that gives "bad time".
  float_time[4] = QxdType::e(qxd::OrvenTime::f6(12.5));
  EXPECT_EQ(decode_fleet_op(float_time)->time, 0);
}

TEST(FleetOp, ChainRoundTripsThroughTheDocument) {
  const auto chain = every_kind_chain();
  ASSERT_TRUE(fold_fleet_chain(chain)) << debug_text(fold_fleet_chain(chain).error());

  qxd::QxdBuilder b;
  b.add_section(fleet_chain_section(chain));
  const auto doc = b.build().value();
  const auto header = qxd::QxdHeader::parse(doc).value();
  const auto section = qxd::QxdSection::parse_at(header.toc, doc, header.header_length).value();
  EXPECT_EQ(section.name, "fleet");
  ASSERT_EQ(section.fields.size(), chain.size());
  EXPECT_EQ(section.fields[0].values[0].as_u8().value(), 2);
  EXPECT_EQ(section.fields[7].values[0].kind(), Kind::hP);  // version 1 writes no version value
  // A version 1 op has its common values at 0 to 5, the consent time at 6 and the consent
  // signature at 7, as raw signature bytes. With a version value in front each index would be one
  // higher.
  EXPECT_EQ(*section.fields[7].values[7].bytes_payload(), chain[7].consent[0].signature);

  const auto decoded = decode_fleet_chain_section(section).value();
  EXPECT_EQ(decoded, chain);
  for (std::size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(fleet_op_hash(decoded[i]), fleet_op_hash(chain[i])) << i;
}

// The chain read where it lies agrees with the parsed section; an op that does not
// read refuses the chain, unless the body itself does not read.
TEST(FleetOp, ChainReadsInPlace) {
  const auto chain = every_kind_chain();
  auto document = [](qxd::QxdSection section) {
    qxd::QxdBuilder b;
    b.add_section(std::move(section));
    return b.build().value();
  };
  auto read = [](const base::Bytes& doc) {
    const auto header = qxd::QxdHeader::parse(doc).value();
    const auto at = qxd::first_section_body(header.toc, doc, header.header_length).value();
    EXPECT_TRUE(at);
    return decode_fleet_chain_body(doc, at.value_or(0));
  };
  EXPECT_EQ(read(document(fleet_chain_section(chain))).value(), chain);

  qxd::QxdSection bad = fleet_chain_section(chain);
  bad.fields.insert(bad.fields.begin() + 1, qxd::QxdField{"op", {QxdType::u(3)}});
  auto doc = document(bad);
  EXPECT_EQ(read(doc).error(), "fleet op: unknown version 3");
  ASSERT_EQ(doc.back(), ']');
  // Breaks the body's last byte, well after the bad op. The syntax error is the one reported, so
  // the reader has to go through the whole body before it gives back the op's error.
  doc.back() = 'X';
  const auto cut = read(doc);
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("fleet section: Expected ']'")) << cut.error();
}

TEST(FleetOp, SigningBytesLayout) {
  ChainBuilder c;
  FleetOp op = c.op(FleetOpKind::lock, filled32(2));
  op.signer = filled32(3);
  const auto v2 = fleet_op_signing_bytes(op);
  // 200 bytes in all: the label is 18, then come two 32-byte values, the kind at 18 + 64 = 82, the
  // 32-byte device and the time at 18 + 97 = 115. Moving or resizing a part changes the signed
  // bytes, so signatures made before would stop verifying.
  ASSERT_EQ(v2.size(), 18u + 32 + 32 + 1 + 32 + 8 + 32 + 32 + 8 + 5);
  EXPECT_EQ(std::string(v2.begin(), v2.begin() + 18), "QORVAT_FLEET_OP_v2");
  EXPECT_EQ(base::Bytes(v2.end() - 5, v2.end()), (base::Bytes{1, 0, 0, 0, 0}));
  EXPECT_EQ(v2[18 + 64], 5);  // the kind byte
  EXPECT_EQ(base::load_u64_le(v2.data() + 18 + 97), static_cast<std::uint64_t>(kOpTime));

  op.version = 1;
  const auto v1 = fleet_op_signing_bytes(op);
  // Version 1 has its own label and lacks the 5 bytes at the end, so a signature for one version
  // does not hold for the other.
  EXPECT_EQ(v1.size(), v2.size() - 5);
  EXPECT_EQ(std::string(v1.begin(), v1.begin() + 18), "QORVAT_FLEET_OP_v1");

  FleetOp cp = op;
  cp.kind = FleetOpKind::checkpoint;
  EXPECT_EQ(fleet_op_signing_bytes(cp).size(), v1.size() + 48);

  // Bundles are signed in version 2 only (length, then the wire form).
  const auto fb = falcon_device(0xB5);
  FleetOp add = c.op(FleetOpKind::add, key_of(fb));
  add.bundle = ed_falcon_bundle(fb);
  const auto with_bundle = fleet_op_signing_bytes(add);
  add.bundle.reset();
  const auto without = fleet_op_signing_bytes(add);
  // The sizes differ by the encoding alone, which means the length is written even when there is
  // no bundle.
  EXPECT_EQ(with_bundle.size(), without.size() + ed_falcon_bundle(fb).encode().size());
  add.version = 1;
  const auto v1_without = fleet_op_signing_bytes(add);
  add.bundle = ed_falcon_bundle(fb);
  EXPECT_EQ(fleet_op_signing_bytes(add), v1_without);
}

TEST(FleetOp, HashCommitsToEggsButSigningBytesDoNot) {
  auto chain = every_kind_chain();
  for (FleetOp op : {chain[1], chain[7]}) {
    const auto bytes = fleet_op_signing_bytes(op);
    const auto hash = fleet_op_hash(op);
    // op is a copy, so the flip leaves chain as it was. A signature cannot cover itself, hence the
    // same signing bytes; the hash takes the eggs in, so it tells apart two ops that differ only
    // in a signature.
    op.eggs[0].signature[0] ^= 1;
    EXPECT_EQ(fleet_op_signing_bytes(op), bytes);
    EXPECT_NE(fleet_op_hash(op), hash);
  }
  FleetOp g = chain[0];
  const auto hash = fleet_op_hash(g);
  g.identity_binding.pop_back();
  EXPECT_NE(fleet_op_hash(g), hash);
}

TEST(FleetOp, SignedWithTheSignersSchemes) {
  const Key32 hp = filled32(1), dev = filled32(2);
  const auto ed_only = ed_device(0xA1);
  auto op = sign_fleet_op(ed_only, hp, Key32{}, FleetOpKind::lock, dev, 9, key_of(ed_only), Key32{}, std::nullopt,
                          std::nullopt, std::nullopt, 7);
  EXPECT_EQ(op.version, 2);
  ASSERT_EQ(op.eggs.size(), 1u);
  // The bytes are computed again from the finished op; this works because eggs are not part of
  // them.
  EXPECT_TRUE(verify_ed25519(key_of(ed_only), fleet_op_signing_bytes(op), op.eggs[0].signature));

  const auto fb = falcon_device(0xB5);
  FleetCheckpoint cp{filled32(4), 1, 2};
  op = sign_fleet_op(fb, hp, filled32(3), FleetOpKind::checkpoint, key_of(fb), 9, key_of(fb), Key32{}, std::nullopt,
                     cp, std::nullopt, 3);
  EXPECT_EQ(op.k, 1u);
  EXPECT_EQ(op.commit, filled32(4));
  EXPECT_EQ(op.fanout_epoch, 2u);
  ASSERT_EQ(op.eggs.size(), 2u);
  // This device signs with two schemes. key_of gives only the Ed25519 key, so the second egg is
  // checked against the bundle.
  EXPECT_TRUE(verify_egg(ed_falcon_bundle(fb), op.eggs[1], fleet_op_signing_bytes(op)));
}

}  // namespace
}  // namespace zemk
