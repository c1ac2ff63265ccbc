/*
 * Checks the key generation, encapsulation and decapsulation of the CLUTCH exchange against each
 * other and against pinned digests. The keygen test builds its own key set, since it wipes it; the
 * exchange tests share the two sets that sets() builds once and only read them. An offer is the
 * public half of a set: encapsulate_clutch turns it into a response body and secrets, and
 * decapsulate_clutch must get the same secrets from that body and the full set. The refusal tests
 * start from a good offer or response, spoil one thing in each case and compare the kind of fault
 * returned.
 */
#include "qorvat/crypto/clutch/exchange.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "clutch_testing.hpp"
#include "primitives/random.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/crypto/clutch/keygen.hpp"
#include "qorvat/crypto/clutch/suite.hpp"

namespace qorvat::crypto::clutch {
namespace {

using A = types::ClutchAlgorithm;

// Looks at the raw bytes up to capacity(), not size(): a wiped vector is empty, so a check up to
// size() would pass without reading a byte. A vector with no allocation gives an empty range and
// counts as zero.
template <class T, class Al>
bool allocation_is_zero(const std::vector<T, Al>& v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
  return std::all_of(p, p + v.capacity() * sizeof(T), [](std::uint8_t b) { return b == 0; });
}

// Run under a fixed stream: the KEM parts and X25519 repeat exactly (the curve
// scalars come from the system source).
TEST(ClutchKeygen, EveryKeyHasItsLengthAndTheWipeLeavesThePublicHalf) {
  // The stream must outlive the guard that refers the generator to it, so it is declared first.
  // Another seed gives other keys and breaks the digest pinned below.
  auto stream = testing::seeded_stream(0x42);
  primitives::ScopedRandomSource guard(stream);
  types::KeygenProgress progress;
  types::ClutchKeypairs set = generate_clutch_keypairs(progress);
  testing::Digest d;
  // The digest covers the KEM rows and the X25519 secret alone; the other curve keys differ from
  // run to run and could not be pinned. The order of the rows, and secret before public key, is
  // part of the pinned value.
  for (const SuiteRow& row : kKemRows) d.add(set.pair(row.algorithm).secret_key).add(set.pair(row.algorithm).public_key);
  d.add(set.x25519_secret.span());
  EXPECT_EQ(d.hex(), "d8f28b9b4be18f3ffa26da0271cee8459dc6d70339c323cd6ea419fc1db6737d");
  EXPECT_EQ(progress.stage.load(), 3);
  EXPECT_FALSE(set.prior);
  EXPECT_EQ(set.braid, 1);
  for (const SuiteRow& row : kSuite) {
    // X25519 has no slot among the pairs: its two halves are fields of their own, checked after
    // the loop.
    if (row.kind == ExchangeKind::x25519) continue;
    EXPECT_EQ(set.pair(row.algorithm).secret_key.size(), row.secret_key) << row.name;
    EXPECT_EQ(set.pair(row.algorithm).public_key.size(), row.public_key) << row.name;
  }
  EXPECT_EQ(set.x25519_public, primitives::x25519_public_key(set.x25519_secret.span()));
  // A default secret is also what the wipe must leave at the end, so the key has to differ from it
  // here for that later check to mean something.
  EXPECT_FALSE(set.x25519_secret == base::Secret<32>());

  // Taken by value before the wipe, so that the comparison at the end can show that no public key
  // was touched.
  const types::ClutchPublicKeys before = public_half(set);
  std::vector<std::size_t> capacities;
  // Recorded before the shrink below, which lowers the size but not the capacity. An equal
  // capacity after the wipe means the search for zeros still covers the full extent the key once
  // filled.
  for (const auto& pair : set.pairs) capacities.push_back(pair.secret_key.capacity());
  // A shrink leaves key bytes past the end: the wipe reaches them too.
  set.pairs[types::pair_slot(A::p384)].secret_key.resize(4);
  types::zeroize_clutch_keypairs(set);
  for (std::size_t i = 0; i < set.pairs.size(); ++i) {
    EXPECT_TRUE(set.pairs[i].secret_key.empty()) << i;
    EXPECT_EQ(set.pairs[i].secret_key.capacity(), capacities[i]) << i;
    EXPECT_TRUE(allocation_is_zero(set.pairs[i].secret_key)) << i;
  }
  EXPECT_TRUE(set.x25519_secret == base::Secret<32>());
  EXPECT_EQ(public_half(set), before);
}

// One set for the exchange tests, and a second that differs from it in its HQC-256
// pair alone (how a response names its set), so no second McEliece key is made.
struct Sets {
  types::ClutchKeypairs ours;
  types::ClutchKeypairs other;
};
// Built on the first call and shared from then on. The fixed stream is in force only while the
// lambda runs, so a test that wants repeatable randomness has to set up its own guard.
const Sets& sets() {
  static const Sets s = [] {
    // A fixed stream, so the encapsulation pinned below meets the same KEM keys.
    auto stream = testing::seeded_stream(0x41);
    primitives::ScopedRandomSource guard(stream);
    types::KeygenProgress progress;
    Sets out{generate_clutch_keypairs(progress), {}};
    // The copy comes before the new HQC-256 pair is made. That pair is drawn from later bytes of
    // the same stream, so it differs from the one in ours while the other pairs stay equal.
    out.other = out.ours;
    primitives::KeyPair hqc = primitives::kem_keypair(primitives::hqc_256);
    out.other.pairs[types::pair_slot(A::hqc256)] = {std::move(hqc.secret_key), std::move(hqc.public_key)};
    return out;
  }();
  return s;
}

// Runs the exchange once from end to end, checking the lengths on the way, then encapsulates again
// to the same offer to show that nothing is reused.
TEST(ClutchExchange, BothSidesHoldTheSameTwelveSecrets) {
  const types::ClutchPublicKeys peer = public_half(sets().ours);
  auto first = encapsulate_clutch(peer);
  ASSERT_TRUE(first) << first.error().text;
  for (const SuiteRow& row : kKemRows) {
    EXPECT_EQ(first->body.ciphertexts[types::secret_slot(row.algorithm)].size(), row.ciphertext) << row.name;
    EXPECT_EQ(first->secrets.secret(row.algorithm).size(), row.shared_secret) << row.name;
  }
  for (const SuiteRow& row : kCurveRows) {
    // secret_slot numbers the KEMs first and the curves after them, while the ephemerals have an
    // array of their own that starts at 0. Taking off the number of KEMs turns the one index into
    // the other.
    EXPECT_EQ(first->body.ephemerals[types::secret_slot(row.algorithm) - types::kClutchKems].size(), row.public_key) << row.name;
    EXPECT_EQ(first->secrets.secret(row.algorithm).size(), row.shared_secret) << row.name;
  }
  const base::Bytes& hqc = peer.key(A::hqc256);
  std::uint64_t le = 0;
  // Reads the first eight bytes of the HQC-256 key as a little-endian number. Going from byte 7
  // down leaves byte 0 lowest: a key that starts 01 02 and then six zero bytes gives 0x0201.
  for (int i = 7; i >= 0; --i) le = (le << 8) | hqc[static_cast<std::size_t>(i)];
  EXPECT_EQ(first->body.target_hqc, le);

  auto decapsulated = decapsulate_clutch(first->body, sets().ours);
  ASSERT_TRUE(decapsulated) << decapsulated.error().text;
  EXPECT_EQ(*decapsulated, first->secrets);

  // No fixed stream is in force here, so each ciphertext, ephemeral and secret must come out
  // different although the peer's keys are the same.
  auto second = encapsulate_clutch(peer);
  ASSERT_TRUE(second);
  for (std::size_t i = 0; i < types::kClutchKems; ++i) EXPECT_NE(second->body.ciphertexts[i], first->body.ciphertexts[i]) << i;
  for (std::size_t i = 0; i < types::kClutchCurves; ++i) EXPECT_NE(second->body.ephemerals[i], first->body.ephemerals[i]) << i;
  EXPECT_NE(second->body.x25519, first->body.x25519);
  for (std::size_t i = 0; i < types::kClutchPairs; ++i) EXPECT_NE(second->secrets.secrets[i], first->secrets.secrets[i]) << i;
  EXPECT_FALSE(second->secrets.x25519 == first->secrets.x25519);
}

// An X25519 point of order 8 (RFC 7748's list of low-order points).
constexpr types::Id32 kLowOrderX25519 = {0xe0, 0xeb, 0x7a, 0x7c, 0x3b, 0x41, 0xb8, 0xae, 0x16, 0x56, 0xe3,
                                         0xfa, 0xf1, 0x9f, 0xc4, 0x6a, 0xda, 0x09, 0x8d, 0xeb, 0x9c, 0x32,
                                         0xb1, 0xfd, 0x86, 0x62, 0x05, 0x16, 0x5f, 0x49, 0xb8, 0x00};

// Each case alters a fresh copy of a good offer in one place, so the fault returned can be traced
// to that change. Length, curve membership and low order each have a fault kind of their own.
TEST(ClutchExchange, MalformedOffersAreRefused) {
  struct Case {
    std::string what;
    types::ClutchPublicKeys keys;
    ExchangeFault want;
  };
  std::vector<Case> cases;
  for (const SuiteRow& row : kSuite) {
    // The X25519 key is a fixed 32-byte value and cannot be one byte short; its bad case is the
    // low-order point further down.
    if (row.kind == ExchangeKind::x25519) continue;
    types::ClutchPublicKeys k = public_half(sets().ours);
    k.keys[types::pair_slot(row.algorithm)].pop_back();
    cases.push_back({std::string(row.name) + " one byte short", std::move(k), ExchangeFault::wrong_length});
  }
  types::ClutchPublicKeys off_curve = public_half(sets().ours);
  off_curve.keys[types::pair_slot(A::p256)].back() ^= 0x01;
  cases.push_back({"a P-256 key off its curve", std::move(off_curve), ExchangeFault::not_a_point});
  types::ClutchPublicKeys low = public_half(sets().ours);
  // X25519 scalars are multiples of 8, so a point of order 8 yields the all-zero shared secret
  // whatever the scalar. Such a key has the right length and has to be caught by its effect.
  low.x25519 = kLowOrderX25519;
  cases.push_back({"a low-order X25519 key", std::move(low), ExchangeFault::low_order});
  for (const Case& c : cases) {
    auto got = encapsulate_clutch(c.keys);
    // This must stop the test on failure, since error() is read next and exists only on a refusal.
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().kind, c.want) << c.what << ": " << got.error().text;
  }
}

TEST(ClutchExchange, UnusableResponsesGiveNoSecrets) {
  auto enc = encapsulate_clutch(public_half(sets().ours));
  ASSERT_TRUE(enc);
  // Made for the set that differs in its HQC-256 pair alone. Its other parts fit the keys of ours,
  // so a refusal can rest on nothing but HQC-256 and the target_hqc value taken from that key.
  auto for_other = encapsulate_clutch(public_half(sets().other));
  ASSERT_TRUE(for_other);
  struct Case {
    std::string what;
    types::ClutchKemResponseBody body;
    ExchangeFault want;
  };
  std::vector<Case> cases;
  // b is reset from the good body before each change and copied into its case, so no case carries
  // the damage of the one before.
  types::ClutchKemResponseBody b = enc->body;
  b.ciphertexts[types::secret_slot(A::mceliece460896)].pop_back();
  cases.push_back({"a 155-byte McEliece ciphertext", b, ExchangeFault::wrong_length});
  b = enc->body;
  // The length stays right, so the fault expected is a rejection and not wrong_length.
  b.ciphertexts[types::secret_slot(A::hqc256)][100] ^= 0x10;
  cases.push_back({"a flipped HQC-256 bit", b, ExchangeFault::rejected});
  cases.push_back({"a response for another set", for_other->body, ExchangeFault::rejected});
  b = enc->body;
  b.ephemerals[types::secret_slot(A::secp256k1) - types::kClutchKems].back() ^= 0x01;
  cases.push_back({"a secp256k1 ephemeral off its curve", b, ExchangeFault::not_a_point});
  b = enc->body;
  b.x25519 = kLowOrderX25519;
  cases.push_back({"a low-order X25519 ephemeral", b, ExchangeFault::low_order});
  for (const Case& c : cases) {
    auto got = decapsulate_clutch(c.body, sets().ours);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().kind, c.want) << c.what << ": " << got.error().text;
  }
}

// Under a fixed stream an encapsulation's KEM parts and X25519 repeat exactly.
TEST(ClutchExchange, EncapsulationRepeatsUnderAFixedStream) {
  // Fetched before the guard goes in, so the stream seeded with 0x43 feeds the encapsulation
  // alone.
  const types::ClutchPublicKeys peer = public_half(sets().ours);
  auto stream = testing::seeded_stream(0x43);
  primitives::ScopedRandomSource guard(stream);
  auto enc = encapsulate_clutch(peer);
  ASSERT_TRUE(enc);
  testing::Digest d;
  for (const SuiteRow& row : kKemRows) {
    // Ciphertext and secret are both pinned, row by row. The ephemerals of the other curves are
    // left out because they do not repeat.
    d.add(enc->body.ciphertexts[types::secret_slot(row.algorithm)]).add(enc->secrets.secret(row.algorithm));
  }
  d.add(enc->body.x25519);
  EXPECT_EQ(d.hex(), "924c1230f3d65c4ac810eb3397270f2f5ee8641959e7d9e6be7d77f947f5f6fb");
}

}  // namespace
}  // namespace qorvat::crypto::clutch
