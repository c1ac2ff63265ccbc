/*
 * Recomputes entry keys with BLAKE3's key derivation to fix how a name and a 32-byte qualifier are
 * joined, and checks how a size is divided into spool slots.
 */
#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/spool_slots.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;

TEST(EntryKey, IsDeriveKeyOverNameThenQualifier) {
  auto q = filled(0x33);
  // The letters of `contacts` go in without a terminator or length, directly followed by the
  // qualifier.
  base::Bytes material = {'c', 'o', 'n', 't', 'a', 'c', 't', 's'};
  material.insert(material.end(), q.begin(), q.end());
  auto expected = primitives::blake3_derive_key("qorvat.storage.entry.v0", material);
  auto key = entry_key(entry_names::contacts, q);
  EXPECT_TRUE(std::equal(key.begin(), key.end(), expected.data()));

  // An empty name keys on the qualifier alone.
  auto empty = primitives::blake3_derive_key("qorvat.storage.entry.v0", q);
  auto k0 = entry_key("", q);
  EXPECT_TRUE(std::equal(k0.begin(), k0.end(), empty.data()));
}

TEST(EntryKey, NameAndQualifierBothCount) {
  auto q = filled(0x33);
  auto q2 = q;
  // Flips one bit in the last byte, so a key that ignored the qualifier's end would be caught.
  q2[31] ^= 1;
  EXPECT_NE(entry_key("contact", q), entry_key("contacts", q));
  EXPECT_NE(entry_key("state", q), entry_key("state", q2));
}

// Entry keys name stored data: these bytes must never change.
TEST(EntryKey, Pinned) {
  EXPECT_EQ(base::to_hex(entry_key(entry_names::contacts, filled(0x33))), "2a92460e1529e5abb99e458470072b7299c2979338bba62a03e5253536f36b6e");
  EXPECT_EQ(base::to_hex(entry_key("", filled(0x00))), "27a5b6dd1be7d721c45fdfa5e81100d578aa052c5612d39eff9db6f5abc9d5f7");
}

TEST(EntryKeyDeathTest, SeedBeforeIdentityIsFatal) {
  auto [tx, rx] = base::channel<yelb::VaultRequest>();
  yelb::DeviceVault vault(tx, {});
  // The vault never gets an identity, so asking for its seed must end the process with this
  // message. The pattern is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(vault_seed(vault), "vault_seed\\(\\) before set_identity on a device vault");
}

// Size 10 in chunks of 4 splits into 4, 4 and 2, and an overhead of 3 on each gives 7, 7 and 5. An
// exact multiple adds no empty last slot, and a size or chunk of 0 yields no slots.
TEST(SpoolSlots, Lengths) {
  struct Case {
    std::uint64_t size;
    std::uint32_t chunk, overhead;
    std::vector<std::uint64_t> want;
  } cases[] = {
      {10, 4, 3, {7, 7, 5}},
      {8, 4, 0, {4, 4}},
      {0, 4, 3, {}},
      {10, 0, 3, {}},
      {1, 262144, 40, {41}},
  };
  for (const auto& c : cases) EXPECT_EQ(spool_slot_lengths(c.size, c.chunk, c.overhead), c.want) << c.size;
  // The last slot of a size just past a chunk boundary carries one byte.
  auto big = spool_slot_lengths((1ull << 32) + 1, 1u << 31, 0);
  EXPECT_EQ(big, (std::vector<std::uint64_t>{1ull << 31, 1ull << 31, 1}));
}

}  // namespace
}  // namespace qorvat::storage
