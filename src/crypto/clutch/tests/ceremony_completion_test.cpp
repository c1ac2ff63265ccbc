/*
 * Checks the last step of a ceremony from the view of both sides. The helpers build repeatable
 * inputs from small seeds, with our and their values exchanged between the sides. One test
 * rebuilds the proof and the pair secret by hand from the joined eggs; the other runs
 * complete_ceremony twice over a held era and compares the outcomes, then looks at what is left in
 * the inputs. Completion changes its inputs, so the eggs are compared before it runs.
 */
#include "qorvat/crypto/clutch/ceremony_completion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "primitives/blake3.hpp"

namespace qorvat::crypto::clutch {
namespace {

using types::Id32;

// Hashing the seed with a constant byte gives a full 32-byte id, the same for a given seed in each
// test.
Id32 id_of(std::uint8_t seed) {
  const std::array<std::uint8_t, 2> in{seed, 0x5C};
  return primitives::blake3(in);
}

types::ClutchSecrets secrets_of(std::uint8_t seed) {
  types::ClutchSecrets s;
  for (std::size_t i = 0; i < s.secrets.size(); ++i) {
    // Secrets get different lengths (16, 23, 30 and so on) and different starting bytes, so mixing
    // up two slots changes the input.
    s.secrets[i].resize(16 + 7 * i);
    for (std::size_t k = 0; k < s.secrets[i].size(); ++k) s.secrets[i][k] = static_cast<std::uint8_t>(seed + i * 3 + k);
  }
  s.x25519 = base::Secret<32>(id_of(seed));
  return s;
}

// One side's inputs: the material and the friendship value are the same on both
// sides, our and their values swap.
CompletionInputs side(const Id32& our_device, const Id32& their_device, const Id32& our_party,
                      const Id32& their_identity) {
  CompletionInputs in;
  in.our_device = our_device;
  in.their_device = their_device;
  in.our_party = our_party;
  in.their_identity = their_identity;
  in.friendship_dh = base::Secret<32>(id_of(0x44));
  in.material = ClutchMaterial{secrets_of(1), secrets_of(2)};
  in.braid = 2;
  in.created_osc = 1234;
  return in;
}

base::Bytes joined_eggs(const types::ClutchEggs& eggs) {
  base::Bytes e;
  for (const Id32& egg : eggs) e.insert(e.end(), egg.begin(), egg.end());
  return e;
}

TEST(CeremonyCompletion, ProofAndPairSecretAreTheWrittenHashesOfTheEggs) {
  const CompletionInputs in = side(id_of(10), id_of(11), id_of(12), id_of(13));
  const types::ClutchEggs eggs = completion_eggs(in);
  const base::Bytes e = joined_eggs(eggs);
  // 29 eggs of 32 bytes make 928.
  ASSERT_EQ(e.size(), 928u);

  const std::string_view proof_tag = "CLUTCH_EGGS_proof_v";
  base::Bytes p_input(proof_tag.begin(), proof_tag.end());
  // The version is one raw byte after the tag, not a digit.
  p_input.push_back(3);
  p_input.insert(p_input.end(), e.begin(), e.end());
  // The proof takes two stages: the system hash of tag, version and eggs, then a triple hash over
  // that result and the eggs again.
  const Hash32 p = system_hash(p_input);
  EXPECT_EQ(eggs_proof(eggs), triple_hash({base::ByteView(p), base::ByteView(e)}));

  const std::string_view pair_tag = "QORVAT_FANOUT_PAIR_v";
  // The device ids go in by byte order, not by side, which is why both argument orders below must
  // give the same secret.
  const Id32 low = std::min(id_of(10), id_of(11)), high = std::max(id_of(10), id_of(11));
  base::Bytes pair_input(pair_tag.begin(), pair_tag.end());
  pair_input.push_back(0);
  pair_input.insert(pair_input.end(), low.begin(), low.end());
  pair_input.insert(pair_input.end(), high.begin(), high.end());
  pair_input.insert(pair_input.end(), e.begin(), e.end());
  const base::Secret<32> want(system_hash(pair_input));
  EXPECT_EQ(pair_secret(id_of(10), id_of(11), eggs), want);
  EXPECT_EQ(pair_secret(id_of(11), id_of(10), eggs), want);

  // The eggs carry the party ids and the friendship value: changing either changes them.
  CompletionInputs other_party = side(id_of(10), id_of(11), id_of(14), id_of(13));
  EXPECT_NE(completion_eggs(other_party), eggs);
  CompletionInputs other_dh = side(id_of(10), id_of(11), id_of(12), id_of(13));
  other_dh.friendship_dh = base::Secret<32>(id_of(0x45));
  EXPECT_NE(completion_eggs(other_dh), eggs);
}

TEST(CeremonyCompletion, BothSidesOfAWovenRoundGetOneResult) {
  const Id32 dev_a = id_of(20), dev_b = id_of(21), party_a = id_of(22), party_b = id_of(23);
  types::FriendshipChains held;
  held.lane_root = base::Secret<32>(id_of(30));
  held.history_key = base::Secret<32>(id_of(31));
  held.era_index = 6;
  held.era_lineage = id_of(32);
  // The tag is taken from the held era and must match it, or no weave comes back.
  const std::uint32_t tag = *types::era_tag(held);

  CompletionInputs a = side(dev_a, dev_b, party_a, party_b);
  CompletionInputs b = side(dev_b, dev_a, party_b, party_a);
  ASSERT_EQ(completion_eggs(a), completion_eggs(b));
  // Each side gets a weave of its own, since completing one side wipes the weave it used.
  for (CompletionInputs* in : {&a, &b}) in->weave = era_weave_from_chains(tag, 6, id_of(33), held);
  ASSERT_TRUE(a.weave && b.weave);

  const CompletionOutcome ra = complete_ceremony(a);
  const CompletionOutcome rb = complete_ceremony(b);
  EXPECT_EQ(ra.eggs_proof, rb.eggs_proof);
  EXPECT_EQ(ra.pair_secret, rb.pair_secret);
  EXPECT_TRUE(ra.woven && rb.woven);
  // The tag reported is that of the era woven from, while the chains themselves have moved on from
  // index 6 to 7.
  EXPECT_EQ(ra.woven_from_tag, tag) << "the era tag of the held era";
  EXPECT_EQ(rb.woven_from_tag, tag);
  EXPECT_EQ(ra.chains.friendship_id, rb.chains.friendship_id);
  EXPECT_EQ(ra.chains.participants, rb.chains.participants);
  EXPECT_EQ(*ra.chains.lane_root, *rb.chains.lane_root);
  EXPECT_EQ(*ra.chains.history_key, *rb.chains.history_key);
  EXPECT_EQ(ra.chains.era_index, 7u);
  // The lineage is carried over unchanged, so it links the new era to the held one.
  EXPECT_EQ(ra.chains.era_lineage, held.era_lineage);
  EXPECT_EQ(ra.chains.braid, 2);

  // What the completion consumed is wiped.
  auto zero = [](base::ByteView v) { return std::ranges::all_of(v, [](std::uint8_t x) { return x == 0; }); };
  // The optional history key still holds a value after the wipe; its bytes are zero, so it can be
  // read here.
  EXPECT_TRUE(zero(a.weave->era_key.span()) && zero(a.weave->history_key->span()));
  EXPECT_TRUE(zero(a.friendship_dh.span()) && zero(a.material.low.x25519.span()));
  for (const auto& s : a.material.high.secrets) EXPECT_TRUE(s.empty() && zero(base::ByteView(s.data(), s.capacity())));
}

}  // namespace
}  // namespace qorvat::crypto::clutch
