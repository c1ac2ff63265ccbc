// The offer and knock frames this device builds: fields in their order
// and shapes, read back by the same parsers a peer runs, and the offer's
// provenance.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire::testing {
namespace {

// Eleven keys of distinct lengths and fills, in table order after X25519.
struct OfferKeys {
  std::vector<base::Bytes> keys;
  OfferKeys() {
    // One key fewer than kClutchOfferKeys, because x25519 is held apart in the body. Key i has 40
    // + 7 * i bytes: key 0 is 40 bytes of 0x20 and key 10 is 110 bytes of 0x2A, so two keys put in
    // each other's place show up in both length and content.
    for (std::size_t i = 0; i + 1 < kClutchOfferKeys; ++i) keys.emplace_back(40 + 7 * i, static_cast<std::uint8_t>(0x20 + i));
  }
  ClutchOfferBody body(std::optional<ClutchPriorEra> prior, std::uint8_t braid) const {
    ClutchOfferBody b;
    b.tok = filled(0x41);
    b.x25519 = filled(0x19);
    for (std::size_t i = 0; i < keys.size(); ++i) b.keys[i] = keys[i];
    b.prior = prior;
    b.braid = braid;
    return b;
  }
};

// A build error ends the run through base::fatal, so callers can use the result unchecked; tests
// that expect a refusal call build_clutch_offer directly. The creation time is a parameter because
// it enters the provenance.
BuiltClutchOffer build(const ClutchOfferBody& body, std::int64_t created = 7'000'000) {
  auto built = build_clutch_offer(body, sender_key().public_key(), sender_key().seed(), created, nullptr);
  if (!built) base::fatal(built.error());
  return std::move(*built);
}

// Braid 1 is the default and writes no field, yet reads back as 1. A prior writes prior_tag and
// prior_idx even when both are zero, so presence decides and not the values. When both are there,
// the prior's fields come before the braid.
TEST(ClutchOfferBuild, FieldsFollowThePriorAndTheBraid) {
  struct Case {
    const char* name;
    std::optional<ClutchPriorEra> prior;
    std::uint8_t braid;
    std::vector<std::string> fields;
    std::vector<std::uint64_t> tail;  // the values after "pubkeys", in order
  };
  const std::vector<Case> cases = {
      {"plain", std::nullopt, 1, {"tok", "pubkeys"}, {}},
      {"braid 2", std::nullopt, 2, {"tok", "pubkeys", "braid"}, {2}},
      {"a prior", ClutchPriorEra{0xA1B2C3D4, 77}, 1, {"tok", "pubkeys", "prior_tag", "prior_idx"}, {0xA1B2C3D4, 77}},
      {"a prior of zeros and braid 2", ClutchPriorEra{0, 0}, 2, {"tok", "pubkeys", "prior_tag", "prior_idx", "braid"},
       {0, 0, 2}},
  };
  const OfferKeys keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltClutchOffer offer = build(keys.body(c.prior, c.braid));
    const qxd::QxdSection s = first_section(offer.doc);
    EXPECT_EQ(s.name, "clutch_offer");
    // This must stop the case on a mismatch, since the lines below index s.fields by the positions
    // that c.fields promises.
    ASSERT_EQ(field_names(s), c.fields);
    ASSERT_EQ(s.fields[0].values.size(), 1u);
    EXPECT_EQ(s.fields[0].values[0].kind(), Kind::hg);
    for (std::size_t i = 0; i < c.tail.size(); ++i) {
      // Fields 0 and 1 are tok and pubkeys, so the tail starts at 2. For the prior of zeros with
      // braid 2, fields 2, 3 and 4 hold 0, 0 and 2.
      ASSERT_EQ(s.fields[2 + i].values.size(), 1u);
      EXPECT_EQ(s.fields[2 + i].values[0].as_u64(), c.tail[i]) << s.fields[2 + i].name;
    }
    auto parsed = parse_clutch_offer(offer.doc);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->prior, c.prior);
    EXPECT_EQ(parsed->braid, c.braid);
    EXPECT_EQ(parsed->timestamp, 7'000'000);
    EXPECT_EQ(parsed->sender, sender_key().public_key());
    EXPECT_EQ(parsed->provenance, offer.provenance) << "the receiver computes the provenance we return";
  }
}

// Twelve keys make 24 values, with the name of key i at 2 * i and its bytes at 2 * i + 1. Several
// keys share a marker, such as kp for p384, p256 and p521, so only the name tells them apart.
// Reordering the table changes what is written and has to be matched here.
TEST(ClutchOfferBuild, PubkeysAreNamePairsInTableOrderWithTheirMarkers) {
  const OfferKeys keys;
  const BuiltClutchOffer offer = build(keys.body(std::nullopt, 1));
  const qxd::QxdSection s = first_section(offer.doc);
  const auto& values = s.fields[1].values;
  ASSERT_EQ(values.size(), 24u);
  const std::vector<std::pair<std::string, Kind>> want = {
      {"x25519", Kind::kx},   {"p384", Kind::kp},    {"secp256k1", Kind::kk}, {"p256", Kind::kp},
      {"p521", Kind::kp},     {"frodo976", Kind::kf}, {"frodo1344", Kind::kf}, {"ntru701", Kind::kn},
      {"sntrup761", Kind::kn}, {"mlkem1024", Kind::kn}, {"mceliece", Kind::kl}, {"hqc256", Kind::kh}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].first);
    ASSERT_EQ(values[2 * i].kind(), Kind::d);
    EXPECT_EQ(*values[2 * i].text_payload(), want[i].first);
    EXPECT_EQ(values[2 * i + 1].kind(), want[i].second);
    // The x25519 entry shifts the others by one: mceliece is entry 10, so its value is values[21]
    // and its bytes are keys[9], 103 bytes of 0x29.
    const base::Bytes expected = i == 0 ? base::Bytes(32, 0x19) : keys.keys[i - 1];
    EXPECT_EQ(*values[2 * i + 1].bytes_payload(), expected);
  }
  auto parsed = parse_clutch_offer(offer.doc);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->tok, filled(0x41));
  EXPECT_EQ(parsed->x25519, filled(0x19));
  EXPECT_EQ(parsed->p384, keys.keys[0]);
  EXPECT_EQ(parsed->mceliece, keys.keys[9]);
  EXPECT_EQ(parsed->hqc256, keys.keys[10]);
}

TEST(ClutchOfferBuild, TheProvenanceCoversSignerTimePriorAndBraidNotTheKeys) {
  const OfferKeys keys;
  OfferKeys other;
  // Index 3 is p521, as the list leaves out x25519. Its new length and content both differ from
  // the usual 61 bytes of 0x23.
  other.keys[3].assign(90, 0xEE);
  const Key32 plain = build(keys.body(std::nullopt, 1)).provenance;
  EXPECT_EQ(build(other.body(std::nullopt, 1)).provenance, plain) << "a rebuilt offer keeps its provenance";
  EXPECT_EQ(plain, clutch_offer_provenance(sender_key().public_key(), 7'000'000, std::nullopt, 1));
  // Each value is compared with each of the others, ten pairs in all, so no two inputs may
  // collide. A prior of zeros must differ from no prior, and a time one tick later must give a new
  // provenance.
  const std::vector<Key32> distinct = {
      plain,
      build(keys.body(std::nullopt, 2)).provenance,
      build(keys.body(ClutchPriorEra{0, 0}, 1)).provenance,
      build(keys.body(ClutchPriorEra{0, 0}, 2)).provenance,
      build(keys.body(std::nullopt, 1), 7'000'001).provenance,
  };
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = i + 1; j < distinct.size(); ++j) EXPECT_NE(distinct[i], distinct[j]) << i << " " << j;
  }
}

// Both builders check that the seed yields the public key they were given, and return
// kSeedNotSigner before any document comes out. Without that check the mistake would surface only
// at the peer, as a failed signature.
TEST(ClutchOfferBuild, ASeedOfAnotherKeyBuildsNothing) {
  const OfferKeys keys;
  auto built = build_clutch_offer(keys.body(std::nullopt, 1), sender_key().public_key(), other_key().seed(), 1, nullptr);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), kSeedNotSigner);
  auto knock = build_friend_knock(filled(0x41), sender_key().public_key(), other_key().seed(), 1, nullptr);
  ASSERT_FALSE(knock);
  EXPECT_EQ(knock.error(), kSeedNotSigner);
}

TEST(FriendKnockBuild, CarriesTheTokenAloneAndReadsBack) {
  auto doc = build_friend_knock(filled(0x43), sender_key().public_key(), sender_key().seed(), 9'000'000, nullptr);
  ASSERT_TRUE(doc) << doc.error();
  const qxd::QxdSection s = first_section(*doc);
  EXPECT_EQ(s.name, "friend_knock");
  EXPECT_EQ(field_names(s), std::vector<std::string>{"tok"});
  // The header is parsed on its own to check that the creation time passed to the builder ends up
  // there, since tok is the section's only field.
  auto header = qxd::QxdHeader::parse(*doc);
  ASSERT_TRUE(header);
  EXPECT_EQ(header_ticks(*header), 9'000'000);
  auto parsed = parse_friend_knock(*doc);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->tok, filled(0x43));
  EXPECT_EQ(parsed->sender, sender_key().public_key());
}

}  // namespace
}  // namespace qorvat::network::wire::testing
