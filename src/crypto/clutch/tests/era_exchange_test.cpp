/*
 * Tests one step of the era ratchet: the initiator makes ephemeral keys, the responder
 * encapsulates to them, and both derive the next lane root and history key. run_step plays both
 * roles in one thread. Other tests rebuild the hashed byte layouts by hand, so that a moved field
 * or a lost length shows, and feed in damaged or cut parts to see the step come back absent. The
 * last one fixes the random stream and pins the digest of a whole step.
 */
#include "qorvat/crypto/clutch/era_exchange.hpp"

#include <gtest/gtest.h>

#include "clutch_testing.hpp"
#include "primitives/random.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace qorvat::crypto::clutch {
namespace {

using types::EraKeyMaterial;

base::Bytes text(std::string_view s) { return base::Bytes(s.begin(), s.end()); }
// Writes the low n bytes of v, lowest first: v = 0x0102 with n = 4 gives 02 01 00 00.
void le(base::Bytes& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void cat(base::Bytes& out, base::ByteView b) { out.insert(out.end(), b.begin(), b.end()); }
std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a{};
  a.fill(v);
  return a;
}

// The ratchet end to end on one thread: the keys both sides derive.
struct Step {
  std::optional<types::EraKeys> responder, initiator;
};
// Either result may be absent: both when encapsulation fails, only the initiator's when
// decapsulation does.
Step run_step(std::uint8_t init_set, std::uint8_t resp_set) {
  const auto token = filled(0x11), friendship = filled(0x22), era_key = filled(0x33);
  const std::optional<base::Secret<32>> history = base::Secret<32>(filled(0x44));
  types::EraEphemeral ours = generate_era_ephemerals(8, 0xA1B2C3D4);
  // The set in our record decides which parts decapsulation expects; resp_set decides which ones
  // the answer holds.
  ours.set = init_set;
  Step step;
  auto enc = encapsulate_era_fresh(ours.public_keys.clone(), resp_set);
  if (!enc) return step;
  // The transcript covers the answer, so it can only be hashed after encapsulation, and both sides
  // must use the same one to agree.
  const auto transcript = era_transcript_hash(token, ours.era, ours.nonce, resp_set, ours.public_keys, enc->answer);
  step.responder = derive_era_keys(friendship, ours.era, era_key, history, enc->fresh.span(), transcript);
  auto fresh = decapsulate_era_fresh(ours, enc->answer);
  if (fresh) step.initiator = derive_era_keys(friendship, ours.era, era_key, history, fresh->span(), transcript);
  return step;
}

TEST(EraExchange, BothSidesDeriveTheSameKeys) {
  // The three parts are tried together and one at a time: 1 is ML-KEM, 2 is X25519 and 4 is HQC.
  // 0x0F adds a bit with no part behind it, which must not stop the step.
  for (const std::uint8_t set : {std::uint8_t{7}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{4}, std::uint8_t{0x0F}}) {
    const Step s = run_step(set, set);
    ASSERT_TRUE(s.responder && s.initiator) << int{set};
    EXPECT_EQ(*s.responder, *s.initiator) << int{set};
    EXPECT_FALSE(s.responder->lane_root == s.responder->history_key) << int{set};
  }
}

TEST(EraExchange, GeneratedMaterialHasTheSuiteLengths) {
  const types::EraEphemeral e = generate_era_ephemerals(5, 0x01020304);
  EXPECT_EQ(e.public_keys.mlkem.size(), 1568u);
  EXPECT_EQ(e.public_keys.x25519.size(), 32u);
  EXPECT_EQ(e.public_keys.hqc.size(), 7245u);
  EXPECT_EQ(e.mlkem_secret.size(), 3168u);
  EXPECT_EQ(e.hqc_secret.size(), 7317u);
  EXPECT_EQ(e.era, 5u);
  EXPECT_EQ(e.set, 7);
  auto enc = encapsulate_era_fresh(e.public_keys, 7);
  ASSERT_TRUE(enc);
  EXPECT_EQ(enc->answer.mlkem.size(), 1568u);
  EXPECT_EQ(enc->answer.x25519.size(), 32u);
  EXPECT_EQ(enc->answer.hqc.size(), 14421u);
  // The prior tag is printed as eight hex digits, leading zero included.
  EXPECT_EQ(types::describe(e).substr(0, 34), "EraEphemeral(era#5 prior 01020304 ");
}

TEST(EraExchange, X25519AloneHashesOneLabelledSecret) {
  types::EraEphemeral ours = generate_era_ephemerals(2, 7);
  auto enc = encapsulate_era_fresh(ours.public_keys, 2);
  ASSERT_TRUE(enc);
  EXPECT_TRUE(enc->answer.mlkem.empty());
  EXPECT_TRUE(enc->answer.hqc.empty());
  // The shared secret is worked out again from our private key and the answer's public key, so the
  // label and the list of one entry are checked apart from decapsulation.
  auto shared = primitives::x25519(ours.x25519_secret.span(), enc->answer.x25519);
  ASSERT_TRUE(shared);
  const LabelledSecret one[] = {{"x25519", shared->span()}};
  EXPECT_EQ(enc->fresh, derive_era_fresh_secret(one));
  // Our record still offers all three: the empty ML-KEM part fails.
  EXPECT_FALSE(decapsulate_era_fresh(ours, enc->answer));
  ours.set = 2;
  const auto fresh = decapsulate_era_fresh(ours, enc->answer);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, enc->fresh);
}

TEST(EraExchange, UnusableStepsAreAbsent) {
  types::EraEphemeral ours = generate_era_ephemerals(3, 9);
  EXPECT_FALSE(encapsulate_era_fresh(ours.public_keys, 0)) << "set 0";
  // 0xF8 has the three low bits clear, so it selects no part although it is not zero.
  EXPECT_FALSE(encapsulate_era_fresh(ours.public_keys, 0xF8)) << "no known bit";
  EraKeyMaterial short_x = ours.public_keys;
  short_x.x25519.pop_back();
  EXPECT_FALSE(encapsulate_era_fresh(short_x, 7)) << "a 31-byte X25519 part";
  EraKeyMaterial low = ours.public_keys;
  // The length is right here, so it is the point itself that must be refused.
  low.x25519.assign(32, 0);
  EXPECT_FALSE(encapsulate_era_fresh(low, 2)) << "a low-order X25519 part";
  EraKeyMaterial short_hqc = ours.public_keys;
  short_hqc.hqc.pop_back();
  EXPECT_FALSE(encapsulate_era_fresh(short_hqc, 4)) << "a short HQC part";

  auto enc = encapsulate_era_fresh(ours.public_keys, 7);
  ASSERT_TRUE(enc);
  EraKeyMaterial flipped = enc->answer;
  flipped.hqc[2000] ^= 0x04;
  EXPECT_FALSE(decapsulate_era_fresh(ours, flipped)) << "a flipped HQC bit";
  EraKeyMaterial short_ct = enc->answer;
  // ML-KEM rejects implicitly: a changed ciphertext of the right length yields an unrelated secret
  // instead of an error. A wrong length is what makes the part fail outright.
  short_ct.mlkem.pop_back();
  EXPECT_FALSE(decapsulate_era_fresh(ours, short_ct)) << "a short ML-KEM ciphertext";
  ours.set = 0;
  EXPECT_FALSE(decapsulate_era_fresh(ours, enc->answer)) << "our set selects nothing";
}

TEST(EraExchange, FreshSecretIsTheSystemHashOfTheTaggedList) {
  const base::Bytes a(32, 0xAB), b(64, 0xCD);
  const LabelledSecret list[] = {{"mlkem1024", a}, {"hqc256", b}};
  base::Bytes want = text("QORVAT_ERA_FRESH_v");
  want.push_back(1);
  ASSERT_EQ(want.size(), 19u);
  // After tag and version comes the number of entries, then for each entry the label length,
  // label, secret length and secret, with four-byte counts. The lengths keep two different lists
  // from giving the same bytes; this one is 150 bytes long.
  le(want, 2, 4);
  le(want, 9, 4);
  cat(want, text("mlkem1024"));
  le(want, 32, 4);
  cat(want, a);
  le(want, 6, 4);
  cat(want, text("hqc256"));
  le(want, 64, 4);
  cat(want, b);
  EXPECT_EQ(derive_era_fresh_secret(list), base::Secret<32>(system_hash(want)));
}

TEST(EraExchange, TranscriptCoversEveryInputInItsLayout) {
  const auto token = filled(1), nonce = filled(2);
  const EraKeyMaterial init{base::Bytes(3, 4), base::Bytes(32, 5), base::Bytes(2, 6)};
  const EraKeyMaterial answer{base::Bytes(1, 7), base::Bytes{}, base::Bytes(5, 8)};
  // Tag and version take 24 bytes, then come token 32, era 8, nonce 32 and set 1. Six parts
  // follow, each behind a four-byte length, with an empty part still writing its zero.
  base::Bytes want = text("QORVAT_ERA_TRANSCRIPT_v");
  want.push_back(1);
  ASSERT_EQ(want.size(), 24u);
  cat(want, token);
  le(want, 0x0102030405060708, 8);
  cat(want, nonce);
  want.push_back(7);
  for (const EraKeyMaterial* m : {&init, &answer}) {
    for (const base::Bytes* p : {&m->mlkem, &m->x25519, &m->hqc}) {
      le(want, p->size(), 4);
      cat(want, *p);
    }
  }
  const Hash32 base_hash = era_transcript_hash(token, 0x0102030405060708, nonce, 7, init, answer);
  // The transcript is a plain BLAKE3 hash, unlike the fresh secret and the era keys, which use
  // system_hash.
  EXPECT_EQ(base_hash, primitives::blake3(want));

  // Each input moves it; so does a byte moving from one part to the next.
  const auto other_token = filled(9), other_nonce = filled(3);
  EraKeyMaterial init2 = init;
  init2.hqc[1] ^= 1;
  EraKeyMaterial answer2 = answer;
  answer2.mlkem[0] ^= 1;
  // Moving the first HQC byte to the end of the X25519 part leaves the joined bytes the same; only
  // the lengths change, from 32 and 2 to 33 and 1.
  EraKeyMaterial shifted = init;
  shifted.x25519.push_back(shifted.hqc.front());
  shifted.hqc.erase(shifted.hqc.begin());
  const Hash32 variants[] = {
      era_transcript_hash(other_token, 0x0102030405060708, nonce, 7, init, answer),
      era_transcript_hash(token, 0x0102030405060709, nonce, 7, init, answer),
      era_transcript_hash(token, 0x0102030405060708, other_nonce, 7, init, answer),
      era_transcript_hash(token, 0x0102030405060708, nonce, 2, init, answer),
      era_transcript_hash(token, 0x0102030405060708, nonce, 7, init2, answer),
      era_transcript_hash(token, 0x0102030405060708, nonce, 7, init, answer2),
      era_transcript_hash(token, 0x0102030405060708, nonce, 7, shifted, answer),
      era_transcript_hash(token, 0x0102030405060708, nonce, 7, answer, init),
  };
  for (std::size_t i = 0; i < std::size(variants); ++i) EXPECT_NE(variants[i], base_hash) << i;
}

TEST(EraExchange, EraKeysFollowTheMaterialLayout) {
  const auto id = filled(0x10), prev = filled(0x20), fresh = filled(0x30), binding = filled(0x40);
  const auto material = [&](std::optional<std::uint8_t> history) {
    base::Bytes m;
    cat(m, id);
    le(m, 77, 8);
    cat(m, prev);
    // A missing history key writes flag 0 and 32 zero bytes, so the material stays at 173 bytes
    // either way: 32 + 8 + 32 + 1 + 32 + 4 + 32 + 32.
    m.push_back(history ? 1 : 0);
    const auto h = filled(history.value_or(0));
    cat(m, h);
    le(m, 32, 4);
    cat(m, fresh);
    cat(m, binding);
    EXPECT_EQ(m.size(), 173u);
    return m;
  };
  const auto tagged = [](std::string_view tag, const base::Bytes& m) {
    base::Bytes in = text(tag);
    in.push_back(1);
    cat(in, m);
    return base::Secret<32>(system_hash(in));
  };
  const types::EraKeys with = derive_era_keys(id, 77, prev, base::Secret<32>(filled(0x50)), fresh, binding);
  // Root and history key hash the same material and differ only by tag, so the tag alone keeps
  // them apart.
  EXPECT_EQ(with.lane_root, tagged("QORVAT_ERA_LANE_ROOT_v", material(0x50)));
  EXPECT_EQ(with.history_key, tagged("QORVAT_ERA_HISTORY_KEY_v", material(0x50)));
  EXPECT_EQ(text("QORVAT_ERA_LANE_ROOT_v").size() + 1 + 173, 196u);
  EXPECT_EQ(text("QORVAT_ERA_HISTORY_KEY_v").size() + 1 + 173, 198u);

  const types::EraKeys without = derive_era_keys(id, 77, prev, std::nullopt, fresh, binding);
  const types::EraKeys zero_history = derive_era_keys(id, 77, prev, base::Secret<32>(), fresh, binding);
  EXPECT_EQ(without.lane_root, tagged("QORVAT_ERA_LANE_ROOT_v", material(std::nullopt)));
  // The flag is the only difference between no history key and one made of zeros, so these checks
  // fail if it is dropped.
  EXPECT_FALSE(without.lane_root == zero_history.lane_root);
  EXPECT_FALSE(without.history_key == zero_history.history_key);
  EXPECT_FALSE(with.lane_root == with.history_key);
}

// Under a fixed random stream an era step repeats exactly.
TEST(EraExchange, StepRepeatsUnderAFixedStream) {
  auto stream = testing::seeded_stream(0x07);
  // The guard must be in place before the first key is drawn, and the stream is declared first so
  // that it outlives the guard.
  primitives::ScopedRandomSource guard(stream);
  const types::EraEphemeral e = generate_era_ephemerals(1, 2);
  auto enc = encapsulate_era_fresh(e.public_keys, 7);
  ASSERT_TRUE(enc);
  // Each value is added with its length, in a fixed order. A change in the order or size of the
  // random draws, or in any of these outputs, changes the digest below.
  testing::Digest d;
  d.add(e.nonce).add(e.public_keys.mlkem).add(e.public_keys.x25519).add(e.public_keys.hqc);
  d.add(e.mlkem_secret).add(e.hqc_secret).add(e.x25519_secret.span());
  d.add(enc->answer.mlkem).add(enc->answer.x25519).add(enc->answer.hqc).add(enc->fresh.span());
  EXPECT_EQ(d.hex(), "fb476cef416c8f7283b989ad9e1a8fbb30cf955df754f1d3d9f5f5b1d3c476de");
}

}  // namespace
}  // namespace qorvat::crypto::clutch
