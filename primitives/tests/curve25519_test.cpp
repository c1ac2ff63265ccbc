/*
 * Tests X25519 key agreement, Ed25519 signatures and the conversion between their keys, using
 * published vectors where a file provides them and cross-checks between functions elsewhere.
 * Secrets and seeds decoded from JSON pass through `fixed` to reach functions that take exactly 32
 * bytes. Peer keys and signatures go in at their run-time length, because refusing a wrong length
 * is part of the behaviour under test. Operations that can refuse return a result that has to be
 * checked before its value is read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/random.hpp"
#include "primitives/x25519.hpp"

namespace primitives {
namespace {

using base::testing::hex;

template <std::size_t N>
std::span<const std::uint8_t, N> fixed(const base::Bytes& b) {
  // The span borrows the storage of `b`, so it is valid only while `b` lives and is not resized. A
  // wrong size is recorded as a failure but does not stop the caller.
  EXPECT_EQ(b.size(), N);
  return std::span<const std::uint8_t, N>(b.data(), N);
}

TEST(X25519, BatchPublicKeysEqualTheLadders) {
  // Keys lie end to end, 32 bytes each, which is the layout the batch function reads; key i starts
  // at byte 32 * i.
  base::Bytes secrets;
  auto add = [&](std::array<std::uint8_t, 32> s) { secrets.insert(secrets.end(), s.begin(), s.end()); };
  // Clamping clears bits 0 to 2 and bit 255 and sets bit 254. Zero, 1 and a lone 0x80 in the last
  // byte therefore all become 2^254, while the all-0xFF key keeps every bit that clamping leaves
  // alone.
  std::array<std::uint8_t, 32> s{};
  add(s);  // zero: refused on the Edwards side, computed by the ladder
  s.fill(0xFF);
  add(s);
  s.fill(0);
  s[0] = 1;
  add(s);  // clamps to 2^254
  s.fill(0);
  s[31] = 0x80;
  add(s);  // only the bit that clamping clears
  for (int i = 0; i < 60; ++i) {
    const auto r = random_secret<32>();
    std::copy(r.span().begin(), r.span().end(), s.begin());
    add(s);
  }
  // Four fixed keys and 60 random ones make 2048 bytes, so n is 64. With the extra byte added
  // below, 2049 / 32 still rounds down to 64.
  const std::size_t n = secrets.size() / 32;
  secrets.push_back(0xAB);  // a tail shorter than a key is ignored
  const auto batch = x25519_public_keys(secrets);
  ASSERT_EQ(batch.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(batch[i], x25519_public_key(std::span<const std::uint8_t, 32>(secrets.data() + 32 * i, 32))) << i;
  }
  // Less than one whole key gives an empty result, not an error.
  EXPECT_TRUE(x25519_public_keys(base::Bytes(31, 1)).empty());
  // One key alone: the inversion has nothing to share.
  const auto one = x25519_public_keys(base::ByteView(secrets).subspan(64, 32));
  // Byte 64 is where the third key starts, the one holding just the value 1.
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], x25519_public_key(std::span<const std::uint8_t, 32>(secrets.data() + 64, 32)));
}

TEST(Ed25519, Rfc8032) {
  QORVAT_REQUIRE_VECTORS("rfc-curve25519/rfc8032_ed25519.json");
  const auto doc = base::testing::read_vector_json("rfc-curve25519/rfc8032_ed25519.json");
  // Pins the number of vectors, so a shortened file fails instead of quietly testing less.
  ASSERT_EQ(doc["tests"].size(), 5u);
  for (const auto& t : doc["tests"]) {
    SCOPED_TRACE(t["name"].get<std::string>());
    const auto seed = hex(t["secret_key"].get<std::string>());
    const auto msg = hex(t["message"].get<std::string>());
    const auto pair = Ed25519KeyPair::from_seed(fixed<32>(seed));
    EXPECT_EQ(base::to_hex(pair.public_key()), t["public_key"].get<std::string>());
    // Ed25519 derives its nonce from the seed and the message, so signing is deterministic and the
    // signature can be compared byte for byte.
    const auto sig = pair.sign(msg);
    EXPECT_EQ(base::to_hex(sig), t["signature"].get<std::string>());
    EXPECT_TRUE(ed25519_verify(pair.public_key(), msg, sig));
  }
}

// Every Wycheproof case is "valid" or "invalid" (no "acceptable" ones): verification must
// agree exactly, including malleability (S >= L) and non-canonical encodings.
TEST(Ed25519, Wycheproof) {
  QORVAT_REQUIRE_VECTORS("wycheproof/ed25519_test.json");
  const auto doc = base::testing::read_vector_json("wycheproof/ed25519_test.json");
  int cases = 0;
  for (const auto& g : doc["testGroups"]) {
    const auto pk = hex(g["publicKey"]["pk"].get<std::string>());
    for (const auto& t : g["tests"]) {
      const std::string result = t["result"];
      // The comparison below treats anything but "valid" as a refusal, so an "acceptable" case
      // would get that rule without anyone choosing it. Stopping here forces a decision.
      ASSERT_NE(result, "acceptable") << "decide a rule for tcId " << t["tcId"];
      EXPECT_EQ(ed25519_verify(pk, hex(t["msg"].get<std::string>()), hex(t["sig"].get<std::string>())),
                result == "valid")
          << "tcId " << t["tcId"] << " " << t["comment"];
      ++cases;
    }
  }
  // Guards against a file whose groups are empty, where the loops would pass without verifying
  // anything.
  EXPECT_GT(cases, 100);
}

// S + L is the same scalar modulo L: a verifier that reduces S would accept it.
TEST(Ed25519, RefusesNonCanonicalS) {
  std::array<std::uint8_t, 32> seed{};
  seed[5] = 42;
  const auto pair = Ed25519KeyPair::from_seed(seed);
  const auto msg = base::as_bytes("malleable?");
  auto sig = pair.sign(msg);
  // Shows that the signature is good before it is altered, so the later refusal is due to the
  // changed S.
  ASSERT_TRUE(ed25519_verify(pair.public_key(), msg, sig));

  // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
  const auto order = hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  // S is the second half of the signature, bytes 32 to 63, lowest byte first. The loop adds L one
  // byte at a time: 0x20 + 0xED gives 0x10D, which stores 0x0D and carries 1. The largest sum, 255
  // + 255 + 1 = 511, still carries no more than 1.
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned v = sig[32 + i] + order[i] + carry;
    sig[32 + i] = static_cast<std::uint8_t>(v);
    carry = v >> 8;
  }
  ASSERT_EQ(carry, 0u);  // S < L < 2^253, so S + L still fits 256 bits
  EXPECT_FALSE(ed25519_verify(pair.public_key(), msg, sig));
}

TEST(Ed25519, RefusesWrongSizes) {
  const auto pair = Ed25519KeyPair::generate();
  const auto msg = base::as_bytes("m");
  const auto sig = pair.sign(msg);
  EXPECT_TRUE(ed25519_verify(pair.public_key(), msg, sig));
  EXPECT_FALSE(ed25519_verify(base::ByteView(pair.public_key()).first(31), msg, sig));
  EXPECT_FALSE(ed25519_verify(pair.public_key(), msg, base::ByteView(sig).first(63)));
  // The first 64 bytes remain a valid signature, so a verifier that read only those and ignored
  // the length would accept this one.
  base::Bytes longer(sig.begin(), sig.end());
  longer.push_back(0);
  EXPECT_FALSE(ed25519_verify(pair.public_key(), msg, longer));
}

// The converted secret and the converted public key form one X25519 key pair, and
// two converted pairs agree on a shared secret.
TEST(Ed25519, ConvertsToX25519) {
  const auto a = Ed25519KeyPair::generate();
  const auto b = Ed25519KeyPair::generate();
  const auto a_sk = ed25519_secret_to_x25519(a);
  const auto a_pk = ed25519_public_to_x25519(a.public_key());
  ASSERT_TRUE(a_pk.has_value()) << a_pk.error();
  // The two sides come by different routes: the left multiplies the base point by the converted
  // secret, the right maps the Edwards public key directly.
  EXPECT_EQ(x25519_public_key(a_sk.span()), *a_pk);

  const auto b_pk = ed25519_public_to_x25519(b.public_key());
  ASSERT_TRUE(b_pk.has_value());
  const auto ab = x25519(a_sk.span(), *b_pk);
  const auto ba = x25519(ed25519_secret_to_x25519(b).span(), *a_pk);
  // Both results must hold a value before they are dereferenced on the next line.
  ASSERT_TRUE(ab && ba);
  EXPECT_TRUE(*ab == *ba);

  // The identity point (y = 1) has small order and is refused.
  auto identity = hex("0100000000000000000000000000000000000000000000000000000000000000");
  // The map to X25519 is u = (1 + y) / (1 - y), whose denominator is zero at y = 1.
  EXPECT_FALSE(ed25519_public_to_x25519(identity).has_value());
  EXPECT_FALSE(ed25519_public_to_x25519(base::ByteView(identity).first(31)).has_value());
}

TEST(X25519, Rfc7748) {
  QORVAT_REQUIRE_VECTORS("rfc-curve25519/rfc7748_x25519.json");
  const auto doc = base::testing::read_vector_json("rfc-curve25519/rfc7748_x25519.json");
  for (const auto& t : doc["x25519_single"]) {
    const auto k = hex(t["input_scalar"].get<std::string>());
    auto shared = x25519(fixed<32>(k), hex(t["input_u"].get<std::string>()));
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(base::to_hex(shared->span()), t["output_u"].get<std::string>()) << t["name"];
  }

  const auto& it = doc["x25519_iterated"];
  auto k = hex(it["initial_k"].get<std::string>());
  auto u = hex(it["initial_u"].get<std::string>());
  for (int i = 1; i <= 1000; ++i) {
    auto r = x25519(fixed<32>(k), u);
    ASSERT_TRUE(r.has_value());
    // The old scalar becomes the next u, so it is saved before `k` takes the output. In the other
    // order both would hold the new value and the chain would go wrong from the second round.
    u = k;
    k.assign(r->span().begin(), r->span().end());
    if (i == 1) {
      EXPECT_EQ(base::to_hex(k), it["after_1"].get<std::string>());
    }
  }
  // Each output feeds the following rounds, so an error in any of the 1000 steps carries through
  // to this value.
  EXPECT_EQ(base::to_hex(k), it["after_1000"].get<std::string>());

  const auto& dh = doc["x25519_dh_6_1"];
  const auto alice = hex(dh["alice_private"].get<std::string>());
  const auto bob = hex(dh["bob_private"].get<std::string>());
  EXPECT_EQ(base::to_hex(x25519_public_key(fixed<32>(alice))), dh["alice_public"].get<std::string>());
  EXPECT_EQ(base::to_hex(x25519_public_key(fixed<32>(bob))), dh["bob_public"].get<std::string>());
  // The peer keys come from the file, not from the calls above, so a wrong derived public key
  // cannot affect the agreement check.
  auto s1 = x25519(fixed<32>(alice), hex(dh["bob_public"].get<std::string>()));
  auto s2 = x25519(fixed<32>(bob), hex(dh["alice_public"].get<std::string>()));
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(base::to_hex(s1->span()), dh["shared_secret"].get<std::string>());
  EXPECT_EQ(base::to_hex(s2->span()), dh["shared_secret"].get<std::string>());
}

// "acceptable" cases: those flagged ZeroSharedSecret (low-order peer keys) are refused, as
// an all-zero secret would let the peer choose it; every other acceptable case (twist
// points, non-canonical u) must give the listed secret, as for "valid".
TEST(X25519, Wycheproof) {
  QORVAT_REQUIRE_VECTORS("wycheproof/x25519_test.json");
  const auto doc = base::testing::read_vector_json("wycheproof/x25519_test.json");
  int refused = 0;
  for (const auto& g : doc["testGroups"]) {
    for (const auto& t : g["tests"]) {
      const auto& flags = t["flags"];
      const bool zero = std::find(flags.begin(), flags.end(), "ZeroSharedSecret") != flags.end();
      const auto sk = hex(t["private"].get<std::string>());
      auto r = x25519(fixed<32>(sk), hex(t["public"].get<std::string>()));
      if (zero) {
        EXPECT_FALSE(r.has_value()) << "tcId " << t["tcId"];
        ++refused;
      } else {
        // A fatal check, since the next line reads the value; the refusal branch above reads
        // nothing and can carry on to further cases.
        ASSERT_TRUE(r.has_value()) << "tcId " << t["tcId"] << " " << r.error();
        EXPECT_EQ(base::to_hex(r->span()), t["shared"].get<std::string>()) << "tcId " << t["tcId"];
      }
    }
  }
  // Proves that the refusal branch ran at least once; a file without flagged cases would otherwise
  // pass.
  EXPECT_GT(refused, 0);
  // A freshly generated secret leaves the 31-byte peer key as the only input of the wrong size.
  auto sk = x25519_generate_secret();
  EXPECT_FALSE(x25519(sk.span(), base::Bytes(31, 9)).has_value());
}

}  // namespace
}  // namespace primitives
