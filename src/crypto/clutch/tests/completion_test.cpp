/*
 * Tests the friendship secret and the chains made from it against a second, plain implementation.
 * The functions ending in _as_written repeat each stage with new vectors and simple arithmetic,
 * and the tests compare them with the real stages one by one and then end to end. Inputs come from
 * pattern_of and eggs_of, so a failure repeats. The chain tests recompute the expected keys from
 * the eggs and then follow a weave from the held era into the next. A deliberate change to the
 * procedure has to be made on both sides.
 */
#include "qorvat/crypto/clutch/completion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "primitives/blake3.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace qorvat::crypto::clutch {
namespace {

using Vec = std::vector<std::uint8_t>;

// The procedure as written, on plain vectors: BE(x) mod m by long division,
// concatenations as new vectors, blocks rewritten in place.
std::uint64_t be_mod(std::span<const std::uint8_t> x, std::uint64_t m) {
  // One byte at a time, with 128 bits so that r * 256 + b cannot overflow for a 64-bit m. Bytes 1
  // and 2 with m = 10 give 1, then 258 % 10 = 8.
  unsigned __int128 r = 0;
  for (const std::uint8_t b : x) r = (r * 256 + b) % m;
  return static_cast<std::uint64_t>(r);
}
Vec joined(std::initializer_list<base::ByteView> parts) {
  Vec out;
  for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
base::ByteView ascii(std::string_view s) { return base::as_bytes(s); }
Vec b3(std::initializer_list<base::ByteView> parts) {
  const auto d = primitives::blake3(joined(parts));
  return Vec(d.begin(), d.end());
}
// The range is half open: from is included, to is not.
Vec slice(const Vec& s, std::size_t from, std::size_t to) { return Vec(s.begin() + from, s.begin() + to); }

// The buffer must not be empty here, because its size is the modulus for both ends.
Vec grow_as_written(const Vec& s) {
  const std::uint64_t n = s.size();
  const std::uint64_t st = be_mod(b3({ascii("start"), s}), n);
  const std::uint64_t e = be_mod(b3({s, ascii("stop")}), n);
  if (st < e) return joined({slice(s, st, e), s});
  if (st > e) return joined({s, slice(s, e, st)});
  return joined({b3({ascii("empty_chunk_fallback"), s}), s});
}

std::uint8_t op_as_written(int op, std::uint8_t d, std::uint8_t x, std::uint8_t y) {
  switch (op) {
    case 0: return static_cast<std::uint8_t>((x + d) % 256) ^ y;
    // Adding 256 before the second remainder makes a negative difference positive: d = 1, x = 3
    // gives 254, and with y = 5 the result is 1270 % 256 = 246.
    case 1: return static_cast<std::uint8_t>(((d - x) % 256 + 256) % 256 * y % 256);
    case 2: return static_cast<std::uint8_t>(((x ^ d) + y) % 256);
    // -17 * d modulo 256 equals 239 * d, the form the tested code uses; d = 1 gives 239 in both.
    case 3: return static_cast<std::uint8_t>(x ^ (((-17 * d) % 256 + 256) % 256) ^ 0xBE);
    case 4: return static_cast<std::uint8_t>(((d << (x % 8)) % 256) ^ y);
    case 5: return static_cast<std::uint8_t>(x ^ (d >> (y % 8)));
    case 6: return static_cast<std::uint8_t>(x ^ d ^ y ^ 0xDE);
  }
  ADD_FAILURE() << "no op " << op;
  return 0;
}

std::uint64_t block_size_as_written(const Vec& s, std::uint8_t i) {
  const std::uint8_t pass[1] = {i};
  return be_mod(b3({s, pass}), 43) + 1;
}

void mix_as_written(Vec& s, std::uint8_t i) {
  const std::uint64_t bsz = block_size_as_written(s, i);
  if (s.size() < bsz) return;
  const std::uint64_t n = s.size() / bsz;
  // There are eight passes but seven operations, so pass 7 takes operation 0 again. Its number
  // still enters the hashes, so it does not repeat pass 0.
  const int op = i == 7 ? 0 : i;
  for (std::uint64_t j = 0; j < n; ++j) {
    // Only the low byte of the block number is hashed, so blocks 0 and 256 with equal content get
    // the same digest.
    const std::uint8_t tail[2] = {i, static_cast<std::uint8_t>(j % 256)};
    const Vec h = b3({slice(s, j * bsz, j * bsz + bsz), tail});
    const std::uint64_t a = be_mod(h, n) * bsz;
    // The second source block comes from the first 24 bytes of the digest, the first from all 32,
    // so one hash gives two positions.
    const std::uint64_t b = be_mod(std::span(h).first(24), n) * bsz;
    // slice returns copies, so x and y keep their values while the block they came from may be
    // overwritten below.
    const Vec x = slice(s, a, a + bsz), y = slice(s, b, b + bsz);
    for (std::uint64_t k = 0; k < bsz; ++k) s[j * bsz + k] = op_as_written(op, s[j * bsz + k], x[k], y[k]);
  }
}

Vec secret_as_written(std::span<const types::Id32> eggs) {
  Vec s;
  for (const auto& e : eggs) s.insert(s.end(), e.begin(), e.end());
  // The target lies between 2,097,152 and 4,194,303 bytes, so the final resize shortens the buffer
  // or leaves its length alone.
  const std::uint64_t t = 2'097'152 + be_mod(b3({ascii("target"), s}), 2'097'152);
  while (s.size() < t) s = grow_as_written(s);
  for (std::uint8_t i = 0; i < 8; ++i) mix_as_written(s, i);
  const std::uint64_t r = be_mod(b3({s}), s.size());
  Vec rotated = joined({slice(s, r, s.size()), slice(s, 0, r)});
  rotated.resize(2'097'152);
  return rotated;
}

// f must hold at least 8192 bytes: x has the same length, and the result is its last 8192.
Vec seed_as_written(const types::Id32& party, const Vec& f) {
  primitives::Blake3 xof;
  const std::uint8_t two[1] = {2};
  xof.update(ascii("QORVAT_CHAIN_DERIVE_v")).update(two).update(party).update(f);
  Vec x(f.size());
  // The output is as long as f, so the hash runs in its extendable mode rather than giving 32
  // bytes.
  xof.finalize(x);
  // Each round hashes the whole window, drops its oldest 32 bytes and appends the new hash, so the
  // length stays fixed. After 256 rounds the last 256 * 32 = 8192 bytes are exactly these hashes,
  // in order.
  for (int i = 0; i < 256; ++i) {
    const Hash32 h = triple_hash({base::ByteView(x)});
    x.erase(x.begin(), x.begin() + 32);
    x.insert(x.end(), h.begin(), h.end());
  }
  return Vec(x.end() - 8192, x.end());
}

Vec pattern_of(std::size_t n, std::uint8_t salt) {
  Vec v(n);
  // i * 131 alone would repeat every 256 bytes; the i >> 8 term shifts each following run, so
  // blocks at different places differ.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 131 + salt * 7 + (i >> 8));
  return v;
}
std::vector<types::Id32> eggs_of(std::size_t n, std::uint8_t salt) {
  std::vector<types::Id32> eggs(n);
  // Each egg hashes a pattern of a different length, which keeps eggs of one list distinct.
  for (std::size_t i = 0; i < n; ++i) eggs[i] = primitives::blake3(pattern_of(40 + i, salt));
  return eggs;
}
base::SecretBytes secret_bytes(const Vec& v) { return base::SecretBytes(v.begin(), v.end()); }
Vec plain(const base::SecretBytes& v) { return Vec(v.begin(), v.end()); }

TEST(FriendshipSecret, IsTheProcedureAsWrittenAndTwoMebibytesLong) {
  const auto eggs = eggs_of(29, 1);
  const base::SecretBytes secret = derive_friendship_secret(eggs);
  ASSERT_EQ(secret.size(), kFriendshipSecretBytes);
  EXPECT_TRUE(plain(secret) == secret_as_written(eggs));
  // Other eggs must give another secret, which a constant result would fail.
  EXPECT_FALSE(plain(derive_friendship_secret(eggs_of(29, 2))) == plain(secret));
}

TEST(FriendshipSecret, GrowthStepsMatchTheProcedureAndEqualEndsPrependThirtyTwoBytes) {
  // The sizes run from one byte, where any remainder is 0, past the 928 bytes of a real list of 29
  // eggs.
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{33}, std::size_t{928}, std::size_t{5000}}) {
    for (std::uint8_t salt = 0; salt < 4; ++salt) {
      const Vec s = pattern_of(n, salt);
      base::SecretBytes got = secret_bytes(s), scratch;
      detail::friendship_growth_step(got, scratch);
      EXPECT_TRUE(plain(got) == grow_as_written(s)) << n << " " << int{salt};
    }
  }
  // With one byte both ends are 0: the fallback digest goes in front.
  const Vec one = {0x5A};
  base::SecretBytes got = secret_bytes(one), scratch;
  detail::friendship_growth_step(got, scratch);
  EXPECT_TRUE(plain(got) == joined({b3({ascii("empty_chunk_fallback"), one}), one}));
}

TEST(FriendshipSecret, EveryMixingPassMatchesTheProcedureAndPassSevenRepeatsOperationZero) {
  for (std::uint8_t pass = 0; pass < 8; ++pass) {
    // Each size is above the largest block of 43 bytes, so no pass is skipped and the check for a
    // changed buffer holds.
    for (const std::size_t n : {std::size_t{300}, std::size_t{1000}, std::size_t{4097}}) {
      Vec want = pattern_of(n, pass);
      base::SecretBytes got = secret_bytes(want);
      mix_as_written(want, pass);
      detail::friendship_mix_pass(got, pass);
      EXPECT_TRUE(plain(got) == want) << "pass " << int{pass} << " size " << n;
      EXPECT_FALSE(plain(got) == pattern_of(n, pass)) << "pass " << int{pass} << " size " << n;
    }
  }
}

// A three-byte buffer is skipped whenever the block size comes out as 4 or more. The reference
// block size finds such passes, and the final count proves that the loop met at least one.
TEST(FriendshipSecret, APassWhoseBlockExceedsTheBufferLeavesItAlone) {
  int skipped = 0;
  for (std::uint8_t salt = 0; salt < 64 && skipped < 3; ++salt) {
    const Vec s = pattern_of(3, salt);
    for (std::uint8_t pass = 0; pass < 8; ++pass) {
      if (block_size_as_written(s, pass) <= s.size()) continue;
      base::SecretBytes got = secret_bytes(s);
      detail::friendship_mix_pass(got, pass);
      EXPECT_TRUE(plain(got) == s) << int{salt} << " " << int{pass};
      ++skipped;
    }
  }
  EXPECT_GT(skipped, 0);
}

TEST(ClutchChains, PartySeedIsTheLastOfTwoHundredFiftySixTripleHashes) {
  const types::Id32 party = primitives::blake3(pattern_of(32, 9));
  // 9000 bytes are more than the 8192 of the seed, so the window also holds older bytes that must
  // not show up in the result.
  const Vec f = pattern_of(9000, 3);
  const base::SecretBytes seed = derive_party_seed(party, f);
  ASSERT_EQ(seed.size(), kPartySeedBytes);
  EXPECT_TRUE(plain(seed) == seed_as_written(party, f));
}

// The chains recomputed from the secret, the seeds and the two keyed inputs.
struct Expected {
  Vec low_seed, high_seed;
  Hash32 history, root;
};
Expected expected_for(const types::Id32& low, const types::Id32& high, std::span<const types::Id32> eggs) {
  const std::array<types::Id32, 2> parties{low, high};
  // The id is computed from the parties in low, high order, and the seeds are joined in that same
  // order below.
  const types::Id32 fid = types::compute_friendship_id(parties);
  const base::SecretBytes f = derive_friendship_secret(eggs);
  Expected e{plain(derive_party_seed(low, f)), plain(derive_party_seed(high, f)), {}, {}};
  const std::uint8_t one[1] = {1};
  const Vec history_input = joined({ascii("QORVAT_HISTORY_KEY_v"), one, fid, e.low_seed, e.high_seed});
  const Vec root_input = joined({ascii("QORVAT_LANE_ROOT_v"), one, fid, e.low_seed, e.high_seed});
  // Label 20, version 1, friendship id 32 and two seeds of 8192 make 16,437; the root label is two
  // bytes shorter.
  EXPECT_EQ(history_input.size(), 16'437u);
  EXPECT_EQ(root_input.size(), 16'435u);
  e.history = system_hash(history_input);
  e.root = system_hash(root_input);
  return e;
}

TEST(ClutchChains, EitherPartyOrderGivesOneFreshChainsAndAWeaveKeepsTheLineageOneEraOn) {
  types::Id32 a = primitives::blake3(pattern_of(32, 20)), b = primitives::blake3(pattern_of(32, 21));
  // a has to be the lower id, since the expected values are built in that order.
  if (b < a) std::swap(a, b);
  const auto eggs = eggs_of(29, 5);
  const types::FriendshipChains ab = derive_clutch_chains(a, b, eggs, nullptr, 2, 777);
  const types::FriendshipChains ba = derive_clutch_chains(b, a, eggs, nullptr, 2, 777);

  const std::array<types::Id32, 2> parties{a, b};
  const Expected want = expected_for(a, b, eggs);
  for (const types::FriendshipChains* c : {&ab, &ba}) {
    EXPECT_EQ(c->participants, (std::vector<types::Id32>{a, b}));
    EXPECT_EQ(c->friendship_id, types::compute_friendship_id(parties));
    EXPECT_EQ(c->token, types::conversation_token(parties));
    ASSERT_TRUE(c->lane_root && c->history_key);
    EXPECT_TRUE(std::ranges::equal(c->lane_root->span(), want.root));
    EXPECT_TRUE(std::ranges::equal(c->history_key->span(), want.history));
    EXPECT_EQ(c->era_index, 0u);
    const std::uint8_t one[1] = {1};
    // A fresh friendship starts its own lineage, hashed from its first lane root.
    EXPECT_EQ(c->era_lineage, system_hash(joined({ascii("QORVAT_ERA_LINEAGE_v"), one, want.root})));
    EXPECT_EQ(c->braid, 2);
    EXPECT_EQ(c->genesis_osc, 777);
    EXPECT_EQ(c->lane_count(), 0u);
    EXPECT_FALSE(c->retired || c->pending);
  }

  // The weave continues the era `ab` holds, bound to a new ceremony id.
  const types::Id32 ceremony = primitives::blake3(pattern_of(32, 30));
  const std::optional<std::uint32_t> tag = types::era_tag(ab);
  ASSERT_TRUE(tag);
  // The claimed era index is 0, the one the fresh chains hold.
  std::optional<EraWeave> weave = era_weave_from_chains(*tag, 0, ceremony, ab);
  ASSERT_TRUE(weave);
  const types::FriendshipChains woven = derive_clutch_chains(a, b, eggs, &*weave, 1, 900);
  EXPECT_EQ(woven.era_index, 1u);
  EXPECT_EQ(woven.era_lineage, ab.era_lineage);
  // The keys this ceremony would have given without a weave, root first and then history, become
  // the fresh secret of an ordinary era step. The eggs are those used above, so want still
  // applies.
  Vec birth = joined({want.root, want.history});
  const std::array<LabelledSecret, 1> labelled{LabelledSecret{"clutch_birth", birth}};
  const base::Secret<32> fresh = derive_era_fresh_secret(labelled);
  const types::EraKeys keys =
      derive_era_keys(ab.friendship_id, 1, ab.lane_root->span(), ab.history_key, fresh.span(), ceremony);
  EXPECT_EQ(*woven.lane_root, keys.lane_root);
  EXPECT_EQ(*woven.history_key, keys.history_key);

  wipe_era_weave(*weave);
  EXPECT_TRUE(std::ranges::all_of(weave->era_key.span(), [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::ranges::all_of(weave->ceremony_id.span(), [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::ranges::all_of(weave->history_key->span(), [](std::uint8_t v) { return v == 0; }));
}

TEST(ClutchChains, AWeaveNeedsTheChainsToHoldExactlyTheClaimedEra) {
  types::FriendshipChains held;
  const types::Id32 ceremony{};
  // With no lane root there is no era to continue, so even tag 0 and index 0 give nothing.
  EXPECT_FALSE(era_weave_from_chains(0, 0, ceremony, held)) << "no lane root";
  held.lane_root = base::Secret<32>(primitives::blake3(pattern_of(32, 40)));
  held.history_key = base::Secret<32>(primitives::blake3(pattern_of(32, 41)));
  held.era_index = 4;
  held.era_lineage = primitives::blake3(pattern_of(32, 42));
  const std::uint32_t tag = *types::era_tag(held);
  struct Case {
    std::uint32_t tag;
    std::uint64_t index;
    bool woven;
  };
  // Tag and index are each put off by one in turn, so a check of only one of them would fail here.
  for (const Case& c : {Case{tag, 4, true}, Case{tag, 3, false}, Case{tag + 1, 4, false}}) {
    const auto w = era_weave_from_chains(c.tag, c.index, ceremony, held);
    ASSERT_EQ(w.has_value(), c.woven) << c.tag << " " << c.index;
    if (!w) continue;
    EXPECT_EQ(w->era_index, 4u);
    EXPECT_EQ(w->lineage, held.era_lineage);
    EXPECT_EQ(w->era_key, *held.lane_root);
    EXPECT_EQ(w->history_key, held.history_key);
  }
}

}  // namespace
}  // namespace qorvat::crypto::clutch
