/*
 * Walks the process-wide cache through nobody signed in, the wrong identity, the owner and a
 * forgotten handle, in that order, since each step builds on the state the one before it left.
 */
#include <gtest/gtest.h>

#include "qorvat/services/store_cache.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::services {
namespace {

TEST(StoreCache, HandsOutTheHandleOnlyToItsIdentity) {
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  IdentityTag alice{};
  alice.fill(1);
  IdentityTag bob{};
  bob.fill(2);

  set_current_identity(std::nullopt);
  cache_store_for_identity(h.vault, alice);
  EXPECT_EQ(cached_store_for_identity(), nullptr);  // nobody signed in
  set_current_identity(bob);
  EXPECT_EQ(cached_store_for_identity(), nullptr);
  set_current_identity(alice);
  EXPECT_EQ(cached_store_for_identity(), h.vault);
  cache_store_for_identity(nullptr, alice);
  EXPECT_EQ(cached_store_for_identity(), nullptr);
  // The slot outlives the test, so the signed-in identity is cleared for whatever runs next in
  // this process.
  set_current_identity(std::nullopt);
}

}  // namespace
}  // namespace qorvat::services
