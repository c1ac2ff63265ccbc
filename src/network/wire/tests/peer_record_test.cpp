/*
 * Fixes the exact bytes a peer record is signed over, then checks signing, verification and the
 * trip through a "peer" field's values. The tests start from sample() and alter copies of it.
 * Signing comes after the last change to a record, since the signature covers the address, the LAN
 * address and the time as well as the proof and key. Decoding and verifying are separate steps: a
 * record can decode well and still fail verification.
 */
#include <gtest/gtest.h>

#include "qorvat/network/wire/peer_record.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

// The record is unsigned, with a zero signature. Its device key belongs to sender_key(), so
// sign_peer_record must be given that same pair for verification to succeed. The negative
// last_seen exercises the sign bits of the 64-bit time.
PeerRecord sample() {
  PeerRecord r;
  r.addr = SocketAddr::v4({192, 168, 1, 20}, 4383);
  r.handle_proof = filled(0xA1);
  r.device_key = sender_key().public_key();
  r.last_seen = -77;
  r.lan = IpAddr::v4({10, 0, 0, 7});
  return r;
}

// Lowest byte first: 17 becomes 11 00 00 00 in hex.
base::Bytes le32(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 24)};
}

TEST(PeerRecord, SigningBytesOfAnIpv4Record) {
  const PeerRecord r = sample();
  const base::Bytes proof(r.handle_proof.begin(), r.handle_proof.end());
  const base::Bytes key(r.device_key.begin(), r.device_key.end());
  // The layout is the label, 32 bytes of proof, 32 of key, two texts each behind a 32-bit length,
  // and last_seen as eight little-endian bytes. For -77 the low byte is 256 - 77 = 179, or 0xB3,
  // and the other seven are 0xFF. The signature itself is not part of these bytes.
  const base::Bytes want = base::testing::cat({base::testing::text("NPAKQQ_WAHT_HPLMUG_b9"), proof, key, le32(17),
                                               base::testing::text("192.168.1.20:4383"), le32(8),
                                               base::testing::text("10.0.0.7"),
                                               {0xB3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
  EXPECT_EQ(peer_record_signing_bytes(r), want);
}

TEST(PeerRecord, AddressTextsInTheSigningBytes) {
  const Ipv6Octets doc_addr = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  const Ipv6Octets mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 5};
  const Ipv6Octets compat = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 5};
  struct Case {
    SocketAddr addr;
    std::optional<IpAddr> lan;
    std::string_view addr_text, lan_text;
  } cases[] = {
      {SocketAddr::v6(doc_addr, 4383), std::nullopt, "[2001:db8::1:0:0:1]:4383", ""},
      {SocketAddr::v6(doc_addr, 4383, 0, 4), std::nullopt, "[2001:db8::1:0:0:1%4]:4383", ""},
      {SocketAddr::v6(mapped, 1), IpAddr::v6(mapped), "[::ffff:10.0.0.5]:1", "::ffff:10.0.0.5"},
      {SocketAddr::v6(compat, 1), IpAddr::v6(compat), "[::a00:5]:1", "::a00:5"},
  };
  for (const auto& c : cases) {
    PeerRecord r = sample();
    r.addr = c.addr;
    r.lan = c.lan;
    const base::Bytes b = peer_record_signing_bytes(r);
    // The label takes 21 bytes and the proof and key 64, so the first length starts at offset 85.
    const std::size_t at = 21 + 64;
    ASSERT_GE(b.size(), at + 4 + c.addr_text.size() + 4);
    EXPECT_EQ(base::Bytes(b.begin() + at, b.begin() + at + 4), le32(static_cast<std::uint32_t>(c.addr_text.size())));
    EXPECT_EQ(std::string(b.begin() + at + 4, b.begin() + at + 4 + c.addr_text.size()), c.addr_text);
    const std::size_t lan_at = at + 4 + c.addr_text.size();
    EXPECT_EQ(base::Bytes(b.begin() + lan_at, b.begin() + lan_at + 4), le32(static_cast<std::uint32_t>(c.lan_text.size())));
    // The LAN text has to fill the whole space up to the eight time bytes, so stray bytes between
    // them would show.
    EXPECT_EQ(std::string(b.begin() + lan_at + 4, b.end() - 8), c.lan_text);
  }
}

TEST(PeerRecord, SignedRecordVerifiesAndAnyChangeBreaksIt) {
  PeerRecord r = sample();
  sign_peer_record(r, sender_key());
  ASSERT_TRUE(verify_peer_record(r));

  std::vector<std::function<void(PeerRecord&)>> changes = {
      [](PeerRecord& x) { x.handle_proof[31] ^= 1; },
      [](PeerRecord& x) { x.device_key[0] ^= 1; },
      [](PeerRecord& x) { x.addr.ip.octets[3] ^= 1; },
      [](PeerRecord& x) { x.addr.port ^= 1; },
      [](PeerRecord& x) { x.lan->octets[0] ^= 1; },
      [](PeerRecord& x) { x.lan.reset(); },
      [](PeerRecord& x) { x.last_seen ^= 1; },
      [](PeerRecord& x) { x.signature[10] ^= 1; },
      [](PeerRecord& x) { x.signature = {}; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Each change works on a fresh copy of the signed record, so a failure can be blamed on that
    // change alone.
    PeerRecord c = r;
    changes[i](c);
    EXPECT_FALSE(verify_peer_record(c)) << i;
  }
}

TEST(PeerRecord, FieldRoundTripAndScopeNotCarried) {
  PeerRecord r = sample();
  sign_peer_record(r, sender_key());
  const qxd::QxdField f = peer_record_fields(r);
  EXPECT_EQ(f.name, "peer");
  ASSERT_EQ(f.values.size(), 7u);
  EXPECT_EQ(f.values[3].kind(), Kind::u4);
  auto back = decode_peer_record(f.values);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, r);
  EXPECT_TRUE(verify_peer_record(*back));

  // The scope id is signed but not sent. The signature covers "[fe80::1%3]:4383", while the
  // decoded copy has scope 0 and prints "[fe80::1]:4383", so the copy decodes without error and
  // fails verification.
  PeerRecord scoped = r;
  scoped.addr = SocketAddr::v6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4383, 0, 3);
  scoped.lan.reset();
  sign_peer_record(scoped, sender_key());
  EXPECT_TRUE(verify_peer_record(scoped));
  auto copy = decode_peer_record(peer_record_fields(scoped).values);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->addr.scope_id, 0u);
  EXPECT_FALSE(verify_peer_record(*copy));
}

TEST(PeerRecord, DecodeTexts) {
  const std::vector<QxdType> good = peer_record_fields(sample()).values;
  // Copies the good values and replaces one, so each case has a single defect. The positions are
  // proof, device key, IP, port, time, LAN address and signature.
  auto with = [&](std::size_t i, QxdType v) {
    auto values = good;
    values[i] = std::move(v);
    return values;
  };
  struct Case {
    std::vector<QxdType> values;
    std::string_view text;
  } cases[] = {
      {std::vector<QxdType>(good.begin(), good.begin() + 4), "Peer field needs 5 values, got 4"},
      {{}, "Peer field needs 5 values, got 0"},
      {with(0, hash(Kind::hb, 1)), "Invalid handle_proof type or length"},
      {with(0, hash(Kind::hP, 1, 31)), "Invalid handle_proof type or length"},
      {with(1, hash(Kind::kx, 1)), "Invalid device_pubkey type or length"},
      {with(2, hb(1, 4)), "Invalid ip type"},
      {with(2, bytes_value({1, 2, 3})), "Invalid IP length: 3"},
      {with(3, QxdType::u(70000)), "Invalid port: "},
      {with(3, QxdType::u5(80)), "Invalid port: "},
      {with(4, QxdType::e(qxd::OrvenTime::e5(1))), "Expected Orven Time i64 oscillations for timestamp"},
  };
  for (const auto& c : cases) {
    auto r = decode_peer_record(c.values);
    ASSERT_FALSE(r) << c.text;
    expect_text(r.error().text, c.text);
  }
}

// The LAN address and signature, values 5 and 6 counted from zero, may be missing. When malformed
// they are treated as missing instead of failing the decode, and an eighth value is ignored.
TEST(PeerRecord, OptionalValues) {
  const std::vector<QxdType> good = peer_record_fields(sample()).values;
  auto five = decode_peer_record(std::span(good).first(5));
  ASSERT_TRUE(five);
  EXPECT_FALSE(five->lan);
  EXPECT_EQ(five->signature, Sig64{});
  EXPECT_FALSE(verify_peer_record(*five));

  auto odd = good;
  odd[5] = bytes_value({1, 2, 3, 4, 5});
  odd[6] = hash(Kind::ge, 1, 63);
  odd.push_back(QxdType::x("ignored"));
  auto r = decode_peer_record(odd);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_FALSE(r->lan);
  EXPECT_EQ(r->signature, Sig64{});

  for (QxdType port : {QxdType::u0(true), QxdType::u3(9), QxdType::u4(65535), QxdType::u(65535)}) {
    auto p = good;
    p[3] = port;
    EXPECT_TRUE(decode_peer_record(p)) << port.kind_name();
  }
}

// The middle "peer" entry is cut to four values and dropped without ending the read. The different
// port in b shows that the survivors keep their order.
TEST(PeerRecord, NamedListsSkipRecordsThatFail) {
  PeerRecord a = sample(), b = sample();
  b.addr.port = 1;
  qxd::QxdSection s("pb_resp");
  s.add_field("peer", peer_record_fields(a).values);
  auto short_values = peer_record_fields(a).values;
  short_values.erase(short_values.begin() + 4, short_values.end());
  s.add_field("peer", short_values);
  s.add_field("device", peer_record_fields(a).values);
  s.add_field("peer", peer_record_fields(b).values);
  EXPECT_EQ(peer_records_named(s.fields, "peer"), (std::vector<PeerRecord>{a, b}));
  EXPECT_EQ(peer_records_named(s.fields, "device").size(), 1u);
}

}  // namespace
}  // namespace qorvat::network::wire
