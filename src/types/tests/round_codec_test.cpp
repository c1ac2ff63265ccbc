/*
 * Checks that a ceremony round survives being stored and read back. A round is written as two
 * separate byte strings, one for the keypairs and one for the slots, and both must be decoded into
 * the same round to restore it. The helpers build a round with distinct contents, which the tests
 * then encode, compare and damage. A refused decode has to leave its target exactly as it was.
 */
#include "qorvat/types/round_codec.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"

namespace qorvat::types {
namespace {

using base::testing::filled;

base::Bytes bytes_of(std::size_t n, std::uint8_t v) { return base::Bytes(n, v); }
base::SecretBytes secret_of(std::size_t n, std::uint8_t v) { return base::SecretBytes(n, v); }

// Lengths 10, 11, … and fills v, v + 1, … differ from entry to entry, so swapped entries or a
// wrong length would break the comparison.
ClutchSecrets secrets_of(std::uint8_t v) {
  ClutchSecrets s;
  s.x25519 = base::Secret<32>(filled(v));
  for (std::size_t i = 0; i < s.secrets.size(); ++i) s.secrets[i] = secret_of(10 + i, static_cast<std::uint8_t>(v + i));
  return s;
}

// The ciphertexts share one fill and differ in length, while the ephemerals share a length of 65
// and differ in fill. Either way a mixed-up order is noticed.
ClutchKemResponseBody response_of(std::uint8_t v) {
  ClutchKemResponseBody r;
  for (std::size_t i = 0; i < r.ciphertexts.size(); ++i) r.ciphertexts[i] = bytes_of(20 + i, v);
  for (std::size_t i = 0; i < r.ephemerals.size(); ++i) r.ephemerals[i] = bytes_of(65, static_cast<std::uint8_t>(v + i));
  r.target_hqc = 0x0102030405060708ULL + v;
  r.x25519 = filled(static_cast<std::uint8_t>(v + 1));
  return r;
}

// Every stored field set, no two alike, both optional forms of each kind present.
CeremonyRound full_round() {
  CeremonyRound r;
  r.round_opened_at = -1234567;
  ClutchKeypairs k;
  k.prior = EraPrior{0xCAFEBABE, 7};
  k.braid = 2;
  k.x25519_secret = base::Secret<32>(filled(0x31));
  k.x25519_public = filled(0x32);
  for (std::size_t i = 0; i < k.pairs.size(); ++i) {
    k.pairs[i].secret_key = secret_of(40 + i, static_cast<std::uint8_t>(i));
    k.pairs[i].public_key = bytes_of(30 + i, static_cast<std::uint8_t>(0x80 + i));
  }
  r.keypairs = std::move(k);
  // The two slots complement each other: prior, device, encap secrets, decap secrets and sent
  // response are each set in one slot and left out of the other. One round trip thus covers the
  // present and the absent form of each.
  ClutchSlot low;
  low.party = filled(0x10);
  low.offer = ClutchPublicKeys{};
  low.offer->braid = 2;
  low.offer->x25519 = filled(0x41);
  for (std::size_t i = 0; i < low.offer->keys.size(); ++i) low.offer->keys[i] = bytes_of(5 + i, 0x42);
  low.encap_secrets = secrets_of(0x50);
  low.sent_kem_response = response_of(0x60);
  ClutchSlot high;
  high.party = filled(0x90);
  high.offer = ClutchPublicKeys{};
  high.offer->prior = EraPrior{1, 2};
  high.offer_device = filled(0x91);
  high.decap_secrets = secrets_of(0x70);
  r.slots = {std::move(low), std::move(high)};
  r.offer_provenances = {filled(1), filled(2)};
  r.our_offer_provenance = filled(1);
  r.their_offer_provenance = filled(2);
  r.ceremony_id = filled(0xCE);
  r.queued_kem_response = response_of(0x66);
  r.offer_sent = true;
  r.eggs_produced = true;
  r.our_proof = filled(0xAA);
  r.early_proof_held = true;
  r.early_proof = filled(0xBB);
  r.early_proof_round = filled(0xCC);
  r.proof_resends_left = 4;
  return r;
}

TEST(RoundCodec, AFullRoundComesBackAsItWasAndRuntimeFlagsStayOut) {
  CeremonyRound round = full_round();
  // These two flags are set only on the round being encoded. The expected round below is built
  // afresh without them.
  round.completion_running = true;
  round.encap_in_flight = true;
  const auto keypairs = encode_round_keypairs(round);
  const auto slots = encode_round_slots(round);
  ASSERT_TRUE(keypairs && slots);
  // Each decoder fills in its own share, so the second call must not reset what the first one
  // restored.
  CeremonyRound back;
  ASSERT_TRUE(decode_round_keypairs(*keypairs, back));
  ASSERT_TRUE(decode_round_slots(*slots, back));
  CeremonyRound want = full_round();
  EXPECT_EQ(back, want);
}

TEST(RoundCodec, AnEmptyRoundStoresNothing) {
  CeremonyRound empty;
  // Nothing to store is reported as an empty result, not as an empty byte string.
  EXPECT_FALSE(encode_round_keypairs(empty));
  EXPECT_FALSE(encode_round_slots(empty));
  // An id alone is worth keeping: a round that has one goes on from it.
  empty.ceremony_id = filled(3);
  EXPECT_TRUE(encode_round_slots(empty));
}

TEST(RoundCodec, CutOrDamagedBytesAreRefusedAndLeaveTheRoundAlone) {
  const CeremonyRound round = full_round();
  const base::Bytes keypairs = *encode_round_keypairs(round);
  const base::Bytes slots = *encode_round_slots(round);
  CeremonyRound held;
  // The id and the opening time differ from those in the encoded round (0x77 against 0xCE, 5
  // against -1234567), so a decoder that wrote some fields before failing would be caught.
  held.ceremony_id = filled(0x77);
  held.round_opened_at = 5;
  const CeremonyRound before = held;

  struct Case {
    const char* name;
    base::Bytes bytes;
    bool is_slots;
  };
  auto cut = [](const base::Bytes& b, std::size_t n) { return base::Bytes(b.begin(), b.begin() + n); };
  auto extra = [](base::Bytes b) {
    b.push_back(0);
    return b;
  };
  auto version = [](base::Bytes b) {
    // Byte 0 is the format version.
    b[0] = 2;
    return b;
  };
  auto bad_flag = [](base::Bytes b) {
    b[1] = 2;  // the opening-time flag
    return b;
  };
  auto three_slots = [](base::Bytes b) {
    // Byte 1 of the slots string is the slot count, which is 2 in the full round.
    b[1] = 3;
    return b;
  };
  // Input must be used up exactly: one byte too many is refused just like one too few.
  const std::vector<Case> cases = {
      {"empty keypairs", {}, false},
      {"keypairs cut by one", cut(keypairs, keypairs.size() - 1), false},
      {"keypairs with a trailing byte", extra(keypairs), false},
      {"keypairs of another version", version(keypairs), false},
      {"keypairs with a flag of 2", bad_flag(keypairs), false},
      {"slots cut in the middle", cut(slots, slots.size() / 2), true},
      {"slots cut by one", cut(slots, slots.size() - 1), true},
      {"slots with a trailing byte", extra(slots), true},
      {"three slots", three_slots(slots), true},
  };
  for (const Case& c : cases) {
    // Every case gets its own copy, so a change made by one cannot carry over into the next.
    CeremonyRound r = held;
    auto got = c.is_slots ? decode_round_slots(c.bytes, r) : decode_round_keypairs(c.bytes, r);
    EXPECT_FALSE(got) << c.name;
    EXPECT_EQ(r, before) << c.name;
  }
}

}  // namespace
}  // namespace qorvat::types
