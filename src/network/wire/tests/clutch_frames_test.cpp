/*
 * Feeds the clutch parsers signed offers, KEM responses and completions, and checks both what they
 * read and the exact text of each refusal. Builders at the top make a complete set of named keys
 * or ciphertexts; a test then drops, widens or repeats one entry, wraps the fields in a signed
 * document and parses it. An offer's provenance is computed by the parser from the signer, the
 * time, the prior era and the braid. A KEM response or a completion carries a provenance chosen by
 * its sender, which the signature protects. Where a frame has two faults, the expected text fixes
 * which check runs first.
 */
#include "qorvat/network/wire/clutch_frames.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "primitives/blake3.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire::testing {
namespace {

using Named = std::vector<std::pair<std::string, QxdType>>;

// `d` names, each followed by its value, as the name lists are written.
std::vector<QxdType> name_list(const Named& pairs) {
  // Order and repeated names are kept as given. The tests on repeated names depend on that, so the
  // pairs must not pass through a map.
  std::vector<QxdType> out;
  for (const auto& [name, v] : pairs) {
    out.push_back(QxdType::d(name));
    out.push_back(v);
  }
  return out;
}

QxdType key(Kind k, std::uint8_t fill, std::size_t n) { return QxdType::bytes(k, base::Bytes(n, fill)); }

// Each key has its own fill from 1 to 12, so a key read into the wrong member shows even among
// those that share a marker, such as the three kp keys. x25519 must stay first, as a test replaces
// entry 0 by index.
Named offer_keys() {
  return {{"x25519", key(Kind::kx, 1, 32)},     {"p384", key(Kind::kp, 2, 97)},      {"secp256k1", key(Kind::kk, 3, 33)},
          {"p256", key(Kind::kp, 4, 65)},       {"p521", key(Kind::kp, 5, 133)},     {"frodo976", key(Kind::kf, 6, 300)},
          {"frodo1344", key(Kind::kf, 7, 400)}, {"ntru701", key(Kind::kn, 8, 120)},  {"sntrup761", key(Kind::kn, 9, 110)},
          {"mlkem1024", key(Kind::kn, 10, 156)}, {"mceliece", key(Kind::kl, 11, 500)}, {"hqc256", key(Kind::kh, 12, 140)}};
}

// pubkeys must stay the second field: the name-list test edits it through fields[1].
Fields offer_fields(const Named& keys) { return {{"tok", {tok(0x41)}}, {"pubkeys", name_list(keys)}}; }

// The default time is an e6 value, which the offer parser accepts. Passing another backing, such
// as e5, is how tests provoke the header time's refusal.
base::Bytes offer_doc(const Fields& fields, std::optional<QxdType> time = e6(5'000'000)) {
  return signed_doc(section("clutch_offer", fields), sender_key(), sender_key(), std::move(time));
}

// Entry i carries 50 + i bytes of 0x60 + i, so frodo976 is 50 bytes of 0x60 and hqc256 is 56 bytes
// of 0x66. Tests replace frodo976 at index 0 and mceliece at index 5, so the order matters to
// them.
Named kem_ciphertexts() {
  const char letters[] = {'f', 'f', 'n', 'n', 'n', 'l', 'c'};
  const char* names[] = {"frodo976", "frodo1344", "ntru701", "sntrup761", "mlkem1024", "mceliece", "hqc256"};
  Named out;
  for (int i = 0; i < 7; ++i) {
    out.emplace_back(names[i], QxdType::v(static_cast<std::uint8_t>(letters[i]), base::Bytes(50 + i, 0x60 + i)));
  }
  return out;
}

Named kem_ephemerals() {
  return {{"x25519", key(Kind::kx, 0x71, 32)}, {"p384", key(Kind::kp, 0x72, 97)}, {"secp256k1", key(Kind::kk, 0x73, 33)},
          {"p256", key(Kind::kp, 0x74, 65)},   {"p521", key(Kind::kp, 0x75, 133)}};
}

// A KEM response with a provenance value the sender supplies.
base::Bytes kem_doc(const Fields& fields, const Key32& provenance = filled(0x55)) {
  qxd::QxdBuilder b;
  b.with_provenance_hash(provenance);
  b.with_eggs(ke_value(sender_key()), qxd::egg_slots_for_mask(1));
  b.add_section(section("clutch_kem_response", fields));
  // Signing comes last because the signature covers both the provenance slot and the section;
  // either one set afterwards would not verify.
  auto doc = qxd::sign_document_with_keys(built(b), sender_key());
  if (!doc) base::fatal(doc.error());
  return std::move(*doc);
}

// The default target is eight bytes, the width of the number it is read into. A test passes four
// bytes to see what a short one gives.
Fields kem_fields(const Named& cts, const Named& eph, QxdType target = hb(0x09, 8)) {
  return {{"tok", {tok(0x42)}}, {"target_hqc", {std::move(target)}}, {"ciphertexts", name_list(cts)},
          {"ephemerals", name_list(eph)}};
}

// Works on its own copy and removes every pair with that name, so the caller's list stays complete
// and no repeated entry can stand in for the missing one.
Named without(Named pairs, std::string_view name) {
  std::erase_if(pairs, [&](const auto& p) { return p.first == name; });
  return pairs;
}

// The provenance is rebuilt here by hand, without clutch_offer_provenance, so a change inside that
// function cannot hide itself. With no prior and braid 1 the material is just the fixed text, the
// signer's public key and the time.
TEST(ClutchOffer, ReadsTheKeysTheSignerAndItsProvenance) {
  auto parsed = parse_clutch_offer(offer_doc(offer_fields(offer_keys())));
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->tok, filled(0x41));
  EXPECT_EQ(parsed->x25519, filled(1));
  EXPECT_EQ(parsed->mceliece, base::Bytes(500, 11));
  EXPECT_EQ(parsed->hqc256, base::Bytes(140, 12));
  EXPECT_EQ(parsed->timestamp, 5'000'000);
  EXPECT_EQ(parsed->braid, 1);
  EXPECT_FALSE(parsed->prior);
  EXPECT_EQ(parsed->sender, sender_key().public_key());
  base::Bytes material = base::testing::text("TJYNPY_UJDGBA_UHMNA_OTIU_x5");
  const Key32 me = sender_key().public_key();
  material.insert(material.end(), me.begin(), me.end());
  const std::int64_t t = 5'000'000;
  // Eight bytes, low byte first: 5,000,000 is 0x4C4B40, so they are 40 4B 4C followed by five
  // zeros.
  for (int i = 0; i < 8; ++i) material.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(t) >> (8 * i)));
  EXPECT_EQ(parsed->provenance, primitives::blake3(material));
}

// A prior era needs both of its fields, so a lone prior_tag is ignored and does not refuse the
// offer. The tag keeps its low 32 bits, which turns 0x100000007 into 7. A braid of 256 does not
// fit in eight bits and reads as 1, the same as an absent one. The provenance must follow these
// values as read, not as sent.
TEST(ClutchOffer, PriorEraAndBraidShapeTheProvenance) {
  const Key32 me = sender_key().public_key();
  struct Case {
    const char* what;
    Fields extra;
    std::optional<ClutchPriorEra> prior;
    std::uint8_t braid;
  };
  const Case cases[] = {
      {"prior_tag without prior_idx", {{"prior_tag", {QxdType::u(7)}}}, std::nullopt, 1},
      {"a prior era, its tag cut to 32 bits",
       {{"prior_tag", {QxdType::u(0x1'0000'0007ull)}}, {"prior_idx", {QxdType::u(9)}}},
       ClutchPriorEra{7, 9},
       1},
      {"braid 1", {{"braid", {QxdType::u(1)}}}, std::nullopt, 1},
      {"braid 3", {{"braid", {QxdType::u(3)}}}, std::nullopt, 3},
      {"braid 256 counts as none", {{"braid", {QxdType::u(256)}}}, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    Fields fields = offer_fields(offer_keys());
    fields.insert(fields.end(), c.extra.begin(), c.extra.end());
    auto parsed = parse_clutch_offer(offer_doc(fields));
    ASSERT_TRUE(parsed) << c.what << ": " << parsed.error().text;
    EXPECT_EQ(parsed->prior, c.prior) << c.what;
    EXPECT_EQ(parsed->braid, c.braid) << c.what;
    EXPECT_EQ(parsed->provenance, clutch_offer_provenance(me, 5'000'000, c.prior, c.braid)) << c.what;
  }
  // Braid 1 and no braid give the same provenance; a prior era changes it.
  EXPECT_EQ(clutch_offer_provenance(me, 1, std::nullopt, 1), clutch_offer_provenance(me, 1, std::nullopt, 0));
  // A prior of two zeros still counts as a prior, so its presence alone has to reach the hash.
  EXPECT_NE(clutch_offer_provenance(me, 1, ClutchPriorEra{0, 0}, 1), clutch_offer_provenance(me, 1, std::nullopt, 1));
}

TEST(ClutchOffer, RefusalsInTheirOrder) {
  Named twice = offer_keys();
  // The first x25519 is one byte too long, so the offer is accepted only if the size check runs on
  // the pair that wins and not on each pair as it is met.
  twice.insert(twice.begin(), {"x25519", key(Kind::kx, 0x99, 33)});  // the later x25519 (32 bytes) wins
  auto kept = parse_clutch_offer(offer_doc(offer_fields(twice)));
  ASSERT_TRUE(kept) << kept.error().text;
  EXPECT_EQ(kept->x25519, filled(1));
  Named wide = offer_keys();
  wide[0].second = key(Kind::kx, 1, 33);
  // Built with complete fields but never signed, so the signature is the only thing left to
  // refuse.
  qxd::QxdBuilder unsigned_builder;
  unsigned_builder.add_section(section("clutch_offer", offer_fields(offer_keys())));
  struct Case {
    const char* what;
    base::Bytes doc;
    std::string text;
  };
  // A missing x25519 and one of the wrong size give different texts. An e5 header time is refused
  // here, although the blind frame parser reads one, so the two must not be made to share a
  // lenient reader.
  const Case cases[] = {
      {"no hqc256", offer_doc(offer_fields(without(offer_keys(), "hqc256"))), "ClutchOffer missing pubkey 'hqc256'"},
      {"an x25519 of 33 bytes", offer_doc(offer_fields(wide)), "ClutchOffer x25519 wrong size"},
      {"no pubkeys", offer_doc({{"tok", {tok(0x41)}}}), "ClutchOffer missing pubkeys"},
      {"no token", offer_doc({{"pubkeys", name_list(offer_keys())}}), "Missing or invalid conversation_token"},
      {"an e5 header time", offer_doc(offer_fields(offer_keys()), QxdType::e(qxd::OrvenTime::e5(5))),
       "Invalid header timestamp"},
      {"unsigned", built(unsigned_builder), "ClutchOffer verification failed: unsigned frame"},
      // The header time is read after every field: a field's failure comes first.
      {"an e5 header time and no hqc256",
       offer_doc(offer_fields(without(offer_keys(), "hqc256")), QxdType::e(qxd::OrvenTime::e5(5))),
       "ClutchOffer missing pubkey 'hqc256'"},
      {"no x25519", offer_doc(offer_fields(without(offer_keys(), "x25519"))), "ClutchOffer missing pubkey 'x25519'"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_clutch_offer(c.doc);
    ASSERT_FALSE(parsed) << c.what;
    EXPECT_EQ(parsed.error().text, c.text) << c.what;
  }
}

// An offer taken in a device's name only when that device signed it: however
// it comes unsigned, it names no sender and enters no ceremony.
TEST(ClutchOffer, AnyUnsignedOfferIsRefused) {
  const Fields fields = offer_fields(offer_keys());
  for (const Forgery how :
       {Forgery::ke_without_signature, Forgery::zero_signature, Forgery::other_signer, Forgery::no_key}) {
    auto parsed = parse_clutch_offer(forged_frame("clutch_offer", fields, how));
    ASSERT_FALSE(parsed) << static_cast<int>(how);
    // Only the start of the text is fixed; the reason after it may differ from one forgery to the
    // next.
    EXPECT_TRUE(parsed.error().text.starts_with("ClutchOffer verification failed: ")) << parsed.error().text;
  }
}

TEST(ClutchOffer, NameListsPairNamesWithTheValueAfterThem) {
  // A value with no name before it is skipped; a name that ends the list names
  // nothing; the later of two pairs wins, whatever the name.
  Named keys = offer_keys();
  // The seven bytes replace the 500 from the first pair, which also shows that a mceliece key this
  // short passes the parser.
  keys.push_back({"mceliece", key(Kind::kl, 0x21, 7)});
  Fields fields = offer_fields(keys);
  auto& list = fields[1].second;
  // A reader that took the list in fixed steps of two would now be off by one and take every name
  // for a value. Skipping the stray value puts the pairs back in step.
  list.insert(list.begin(), key(Kind::kx, 0x31, 32));
  // The trailing name has no value, and it must not wipe out the hqc256 read earlier, so the 140
  // bytes stay.
  list.push_back(QxdType::d("hqc256"));
  auto parsed = parse_clutch_offer(offer_doc(fields));
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->x25519, filled(1));
  EXPECT_EQ(parsed->mceliece, base::Bytes(7, 0x21));
  EXPECT_EQ(parsed->hqc256, base::Bytes(140, 12));
  // Only the first "pubkeys" field is read.
  Fields second = {{"tok", {tok(0x41)}}, {"pubkeys", name_list(without(offer_keys(), "p256"))},
                   {"pubkeys", name_list(offer_keys())}};
  // The first list lacks p256 and the second has it, so a refusal proves that the lists are
  // neither merged nor searched in turn.
  auto refused = parse_clutch_offer(offer_doc(second));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "ClutchOffer missing pubkey 'p256'");
}

TEST(ClutchKemResponse, ReadsCiphertextsEphemeralsAndTheSuppliedProvenance) {
  auto parsed = parse_clutch_kem_response(kem_doc(kem_fields(kem_ciphertexts(), kem_ephemerals())));
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->tok, filled(0x42));
  EXPECT_EQ(parsed->target_hqc, 0x0909090909090909ull);
  EXPECT_EQ(parsed->frodo976, base::Bytes(50, 0x60));
  EXPECT_EQ(parsed->hqc256, base::Bytes(56, 0x66));
  EXPECT_EQ(parsed->x25519, filled(0x71));
  EXPECT_EQ(parsed->p521, base::Bytes(133, 0x75));
  // The value comes back just as the sender wrote it; unlike an offer's provenance, it is not
  // computed from the frame.
  EXPECT_EQ(parsed->provenance, filled(0x55));
  EXPECT_EQ(parsed->sender, sender_key().public_key());

  // The signature covers the ciphertexts, whatever the provenance slot holds.
  base::Bytes doc = kem_doc(kem_fields(kem_ciphertexts(), kem_ephemerals()));
  // Fifty bytes of 0x60 are the frodo976 ciphertext. Changing one bit there leaves its kind and
  // length intact, so only the signature can object.
  const base::Bytes needle(50, 0x60);
  auto at = std::search(doc.begin(), doc.end(), needle.begin(), needle.end());
  ASSERT_NE(at, doc.end());
  *at ^= 1;
  auto flipped = parse_clutch_kem_response(doc);
  ASSERT_FALSE(flipped);
  EXPECT_EQ(flipped.error().text, "Invalid signature on ClutchKemResponse");
  // So does it cover the provenance value the sender wrote.
  base::Bytes moved = kem_doc(kem_fields(kem_ciphertexts(), kem_ephemerals()));
  // The provenance slot is found by its fill of 32 bytes of 0x55. If the signature left it out,
  // anyone passing the frame on could swap the value unnoticed.
  const base::Bytes slot(32, 0x55);
  auto hp = std::search(moved.begin(), moved.end(), slot.begin(), slot.end());
  ASSERT_NE(hp, moved.end());
  *hp ^= 1;
  auto changed = parse_clutch_kem_response(moved);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text, "Invalid signature on ClutchKemResponse");
}

// Ephemerals are checked before ciphertexts: with both at fault, the text names the ephemeral.
// Code that reads the ciphertexts first would change which text a peer's broken frame gives.
TEST(ClutchKemResponse, TargetAndRefusalsInTheirOrder) {
  auto short_target = parse_clutch_kem_response(kem_doc(kem_fields(kem_ciphertexts(), kem_ephemerals(), hb(9, 4))));
  ASSERT_TRUE(short_target);
  // A target of four bytes does not refuse the response; it reads as 0, so 0 can also mean that no
  // usable target was sent.
  EXPECT_EQ(short_target->target_hqc, 0u);
  Named hb_mceliece = kem_ciphertexts();
  // Entry 5 is mceliece. A value of kind hb is not taken as a ciphertext, so the name counts as
  // missing even though it is in the list.
  hb_mceliece[5].second = hb(1);
  Named wide_eph = kem_ephemerals();
  // Entry 0 is x25519, one byte short of 32. It is present with the right kind, so the refusal
  // speaks of its size and not of a missing ephemeral.
  wide_eph[0].second = key(Kind::kx, 0x71, 31);
  struct Case {
    const char* what;
    Fields fields;
    std::string text;
  };
  const Case cases[] = {
      {"mceliece as hb", kem_fields(hb_mceliece, kem_ephemerals()), "ClutchKemResponse missing ciphertext 'mceliece'"},
      {"no ephemerals, no ciphertexts", {{"tok", {tok(0x42)}}}, "ClutchKemResponse missing ephemeral 'x25519'"},
      {"no p521", kem_fields(kem_ciphertexts(), without(kem_ephemerals(), "p521")),
       "ClutchKemResponse missing ephemeral 'p521'"},
      {"no ephemerals, a broken ciphertext", kem_fields(hb_mceliece, {}),
       "ClutchKemResponse missing ephemeral 'x25519'"},
      {"an x25519 ephemeral of 31 bytes", kem_fields(hb_mceliece, wide_eph),
       "ClutchKemResponse x25519 ephemeral wrong size"},
      {"no token", {{"ciphertexts", name_list(kem_ciphertexts())}, {"ephemerals", name_list(kem_ephemerals())}},
       "Missing or invalid conversation_token"},
  };
  // A ciphertext is its data whatever its encoding letter.
  Named lettered = kem_ciphertexts();
  // Nine bytes under the letter z are accepted as frodo976, so neither the letter nor the length
  // is checked at this stage.
  lettered[0].second = QxdType::v('z', base::Bytes(9, 0x6A));
  auto any_letter = parse_clutch_kem_response(kem_doc(kem_fields(lettered, kem_ephemerals())));
  ASSERT_TRUE(any_letter) << any_letter.error().text;
  EXPECT_EQ(any_letter->frodo976, base::Bytes(9, 0x6A));
  for (const auto& c : cases) {
    auto parsed = parse_clutch_kem_response(kem_doc(c.fields));
    ASSERT_FALSE(parsed) << c.what;
    EXPECT_EQ(parsed.error().text, c.text) << c.what;
  }
}

TEST(ClutchComplete, ReadsTokenProofTheSuppliedProvenanceAndTheSigner) {
  const base::Bytes doc = clutch_complete_doc(sender_key(), tok(0x31), hash(Kind::hg, 0x32), filled(0x33));
  auto parsed = parse_clutch_complete(doc);
  ASSERT_TRUE(parsed) << parsed.error().text;
  // The expected record lists tok, proof, provenance and sender in that order; the fills 0x31,
  // 0x32 and 0x33 would expose any two that were exchanged.
  EXPECT_EQ(*parsed, (ClutchComplete{filled(0x31), filled(0x32), filled(0x33), sender_key().public_key()}));
}

// A proof of the right kind but 31 bytes long is told apart from a token of the wrong kind: the
// first text speaks of the length, the second of a missing or invalid field. The wrong-section
// text quotes the name that was found.
TEST(ClutchComplete, RefusalsInTheirOrder) {
  base::Bytes flipped = clutch_complete_doc(sender_key(), tok(0x31), hash(Kind::hg, 0x32), filled(0x33));
  flipped[flipped.size() - 3] ^= 1;  // a byte of the section: the signature covers it
  struct Case {
    const char* what;
    base::Bytes doc;
    std::string text;
  };
  const Case cases[] = {
      {"a changed byte", flipped, "Invalid signature on ClutchComplete"},
      {"another section", clutch_complete_doc(sender_key(), tok(1), hash(Kind::hg, 2), filled(3), "clutch_offer"),
       "Expected 'clutch_complete' section, got 'clutch_offer'"},
      {"a proof of 31 bytes", clutch_complete_doc(sender_key(), tok(1), hash(Kind::hg, 2, 31), filled(3)),
       "Spaghetti hash eggs_proof must be 32 bytes"},
      {"a token of the wrong kind", clutch_complete_doc(sender_key(), hb(1), hash(Kind::hg, 2), filled(3)),
       "Missing or invalid spaghetti hash: tok"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_clutch_complete(c.doc);
    ASSERT_FALSE(parsed) << c.what;
    EXPECT_EQ(parsed.error().text, c.text) << c.what;
  }
  // A frame no key signed does not verify at all.
  qxd::QxdBuilder b;
  // The section and the provenance are in good order here, so the missing signature is the one
  // reason to refuse.
  b.with_provenance_hash(filled(3));
  b.add_section(section("clutch_complete", {{"tok", {tok(1)}}, {"eggs_proof", {hash(Kind::hg, 2)}}}));
  EXPECT_FALSE(parse_clutch_complete(built(b)));
}

}  // namespace
}  // namespace qorvat::network::wire::testing
