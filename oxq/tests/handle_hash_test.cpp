#include "oxq/handle_hash.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/encoding.hpp"
#include "handle_passes.hpp"
#include "primitives/blake3.hpp"
#include "u256.hpp"

namespace oxq {
namespace {

using Bytes32 = std::array<std::uint8_t, 32>;

// Reference arithmetic on big-endian byte strings, one byte at a time.
Bytes32 add_bytes(const Bytes32& a, const Bytes32& b) {
  Bytes32 r{};
  unsigned carry = 0;
  for (int i = 31; i >= 0; --i) {
    const unsigned s = a[i] + b[i] + carry;
    r[i] = static_cast<std::uint8_t>(s);
    carry = s >> 8;
  }
  return r;
}
Bytes32 from_u64(std::uint64_t v) {
  Bytes32 r{};
  for (int i = 0; i < 8; ++i) r[31 - i] = static_cast<std::uint8_t>(v >> (8 * i));
  return r;
}
std::uint64_t mod_bytes(const std::uint8_t* p, std::uint64_t m) {
  std::uint64_t rem = 0;
  for (int i = 0; i < 32; ++i) rem = ((rem << 8) | p[i]) % m;  // m < 2^40 here
  return rem;
}

// The passes written out plainly, with the incremental hasher and byte arithmetic.
Bytes32 reference_passes(Bytes32 state, std::size_t blocks, int passes) {
  std::vector<std::uint8_t> buf(32 * blocks);
  for (int p = 0; p < passes; ++p) {
    const Bytes32 x = add_bytes(state, from_u64(static_cast<std::uint64_t>(p)));
    const std::size_t n = (mod_bytes(x.data(), 16 * blocks) + 8 * blocks) / 32;
    std::copy(state.begin(), state.end(), buf.begin());
    for (std::size_t i = 1; i < blocks; ++i) {
      const std::size_t offset =
          i < n ? 32 * (i - 1) : mod_bytes(&buf[32 * (i - 1)], 32 * (i - 1));
      const Bytes32 h = primitives::Blake3().update({&buf[offset], 32}).finalize();
      const Bytes32 v = add_bytes(add_bytes(h, x), from_u64(i < n ? i : 32 * i));
      std::copy(v.begin(), v.end(), buf.begin() + 32 * i);
    }
    state = primitives::blake3(buf);
  }
  return state;
}

Bytes32 bytes_of(std::string_view hex) {
  const auto b = base::from_hex(hex).value();
  Bytes32 r{};
  std::copy(b.begin(), b.end(), r.begin());
  return r;
}

TEST(U256, SumsWrapAndCarryAcrossLimbs) {
  struct Case {
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "0000000000000000000000000000000000000000000000000000000000000001"},
      {"00000000000000000000000000000000ffffffffffffffffffffffffffffffff",
       "0000000000000000000000000000000000000000000000000000000000000001"},
      {"fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff0",
       "00000000000000000000000000000000000000000000000000000000000000ff"},
      {"8000000000000000ffffffffffffffff0123456789abcdef0011223344556677",
       "8000000000000000000000000000000100000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    const Bytes32 a = bytes_of(c.a), b = bytes_of(c.b);
    Bytes32 got{};
    (U256::from_be(a.data()) + U256::from_be(b.data())).to_be(got.data());
    EXPECT_EQ(got, add_bytes(a, b)) << c.a << " + " << c.b;
  }
  Bytes32 wrapped{};
  (U256::from_be(bytes_of(cases[0].a).data()) + U256::from_u64(1)).to_be(wrapped.data());
  EXPECT_EQ(wrapped, Bytes32{});
}

TEST(U256, RemaindersBySmallModuli) {
  const Bytes32 values[] = {
      bytes_of("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"),
      bytes_of("0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff"),
      from_u64(12'436'927), from_u64(12'436'928), Bytes32{}};
  for (const Bytes32& v : values) {
    for (std::uint64_t m : {1ull, 32ull, 12'436'928ull, 32ull * 777'306, 0xffffffffffull}) {
      EXPECT_EQ(U256::from_be(v.data()).mod(m), mod_bytes(v.data(), m)) << m;
    }
  }
}

// A digest in word form reads as the same number as its bytes.
TEST(U256, DigestWordsReadAsTheirBytes) {
  for (const char* text : {"", "alice", "0123456789abcdef0123456789abcdef"}) {
    const auto bytes = primitives::blake3(base::as_bytes(text));
    const auto words = primitives::blake3_32_words(primitives::blake3(base::as_bytes(text)).data());
    const auto again = primitives::blake3(bytes);
    EXPECT_EQ(U256::from_le_words(words), U256::from_be(again.data())) << text;
  }
}

// The multiplying remainder against the dividing one: moduli at the edges (1, powers
// of two, just under the limit, the handle hash's own), values at the edges of each
// limb and of the modulus, and a spread of mixed values.
TEST(SmallModulus, AgreesWithDivision) {
  std::vector<std::uint64_t> moduli = {1, 2, 3, 31, 32, 33, 64, 96, 255, 65'535, 65'536,
                                       32ull * 777'306, 32ull * 777'307, 12'436'928,
                                       (1ull << 30) + 1, (1ull << 31) - 32, (1ull << 31) - 1};
  for (std::uint64_t m = 32; m < 32 * 5000; m += 32 * 97) moduli.push_back(m);
  std::vector<U256> values;
  const std::uint64_t limb_edges[] = {0, 1, 2, 0x7fffffff, 0x80000000, 0xffffffff, 1ull << 32,
                                      0x7fffffffffffffff, 0x8000000000000000, ~0ull - 1, ~0ull};
  for (int at = 0; at < 4; ++at) {
    for (std::uint64_t e : limb_edges) {
      U256 v;
      v.limb[at] = e;
      values.push_back(v);
    }
  }
  U256 ones;
  ones.limb.fill(~0ull);
  values.push_back(ones);
  std::uint64_t s = 0x9e3779b97f4a7c15;
  for (int i = 0; i < 64; ++i) {
    U256 v;
    for (auto& l : v.limb) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      l = s ^ (s >> 29);
    }
    values.push_back(v);
  }
  for (std::uint64_t m : moduli) {
    const SmallModulus fast(m);
    std::vector<U256> near = values;
    for (std::uint64_t d : {m - 1, m, m + 1, 2 * m - 1, m * m, m * m - 1}) near.push_back(U256::from_u64(d));
    for (const U256& v : near) {
      ASSERT_EQ(fast.of(v), v.mod(m)) << "m " << m << " limbs " << v.limb[3] << " " << v.limb[2] << " "
                                      << v.limb[1] << " " << v.limb[0];
    }
    for (std::uint64_t a : limb_edges) ASSERT_EQ(fast.of(a), a % m) << "m " << m << " a " << a;
  }
}

// A small buffer through the real passes and through the plain reference: the runs,
// the split, unaligned windows and the wrapping sums all have to agree.
TEST(HandleHash, PassesMatchThePlainReference) {
  for (std::size_t blocks : {8, 9, 100, 1000}) {
    for (std::uint8_t fill : {0x00, 0x5c, 0xff}) {
      Bytes32 seed;
      seed.fill(fill);
      EXPECT_EQ(detail::run_handle_passes(seed, blocks, 3), reference_passes(seed, blocks, 3))
          << blocks << " blocks, fill " << int{fill};
    }
  }
}

// The seed is the hash of the handle's x value as the value writer lays it out.
TEST(HandleHash, SeedHashesTheTextValue) {
  const std::uint8_t empty[] = {0x78, 0x33, 0x00};
  EXPECT_EQ(handle_seed(""), primitives::blake3(empty));
  const std::uint8_t te[] = {0x78, 0x33, 0x02, 0xA3, 0x00};
  EXPECT_EQ(handle_seed("te"), primitives::blake3(te));
  EXPECT_NE(handle_seed("alice"), handle_seed("alicf"));
  EXPECT_EQ(base::to_hex(handle_seed("alice")),
            "54d94b0d301cf3bfb1d5afbac40ac390b59eaa0f817b85b0259ee90df33bf0bd");
}

// Pinned, and it must never change: handles are looked up by it. The plain reference
// above gives the same value at full size (too slow to run here). The full hash takes
// about a second, so this binary computes it once.
TEST(HandleHash, FullSizeGoldenValue) {
  EXPECT_EQ(base::to_hex(hash_handle("alice")),
            "d6bf9478a41b671c768164f09fdf49c7e4a290287b5689918d4a40806d076abf");
}

}  // namespace
}  // namespace oxq
