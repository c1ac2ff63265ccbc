#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "base/testing/bytes.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/seal.hpp"
#include "primitives/blake3.hpp"

namespace yelb {
namespace {

using base::testing::filled;

std::optional<base::Bytes> ok(const std::expected<std::optional<base::Bytes>, YelbError>& r) {
  EXPECT_TRUE(r) << (r ? "" : yelb_error_fmt(r.error()));
  return r ? *r : std::nullopt;
}

class DeviceVaultTest : public ::testing::Test {
 protected:
  DeviceVaultTest() {
    DeviceVaultOptions options;
    options.device_id = filled(0xD1);
    h = open_memory_vault(store, options);
  }
  std::size_t served() const { return h.service->requests_served(); }

  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  MemoryVaultHandle h;
  const EntryKey key = filled(0x11);
  const base::Bytes value = {9, 8, 7};
};

TEST_F(DeviceVaultTest, ReadsOfMissingAndDeletedKeysAreCached) {
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  EXPECT_EQ(ok(h.vault->get(key)), std::optional<base::Bytes>());
  const auto after_first = served();
  EXPECT_EQ(ok(h.vault->get(key)), std::optional<base::Bytes>());
  EXPECT_EQ(served(), after_first);

  ASSERT_TRUE(h.vault->put(key, value));
  const auto after_put = served();
  EXPECT_EQ(ok(h.vault->get(key)), value);  // opened from the cached stored form
  EXPECT_EQ(served(), after_put);

  ASSERT_TRUE(h.vault->delete_entry(key));
  const auto after_delete = served();
  EXPECT_EQ(ok(h.vault->get(key)), std::optional<base::Bytes>());
  EXPECT_EQ(served(), after_delete);
  EXPECT_FALSE(store->get(key));
}

TEST_F(DeviceVaultTest, StoredFormIsSealedUnderTheIdentityValueKey) {
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  ASSERT_TRUE(h.vault->put(key, value));
  auto raw = h.vault->get_raw(key);
  ASSERT_TRUE(raw && *raw);
  EXPECT_EQ((*raw)->size(), value.size() + kSealOverhead);
  EXPECT_EQ(**raw, *store->get(key));
  auto value_key = h.vault->entry_encryption_key(key);
  ASSERT_TRUE(value_key);
  EXPECT_EQ(open_with_key(**raw, value_key->span()), value);

  // A second start over the same store (no cache) reads it back; another device id cannot.
  DeviceVaultOptions same;
  same.device_id = filled(0xD1);
  auto again = open_memory_vault(store, same);
  ASSERT_TRUE(again.vault->set_identity(filled(5)));
  EXPECT_EQ(ok(again.vault->get(key)), value);
  DeviceVaultOptions other;
  other.device_id = filled(0xD2);
  auto foreign = open_memory_vault(store, other);
  ASSERT_TRUE(foreign.vault->set_identity(filled(5)));
  auto r = foreign.vault->get(key);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, YelbError::Kind::Crypto);
}

TEST_F(DeviceVaultTest, IdentityScopeNeedsTheSeed) {
  auto r = h.vault->put(key, value);
  ASSERT_FALSE(r);
  EXPECT_EQ(yelb_error_fmt(r.error()), std::string("Crypto: ") + kIdentityNotSet);
  EXPECT_EQ(served(), 0u);
  EXPECT_EQ(h.vault->cached_entries(), 0u);

  ASSERT_TRUE(h.vault->put_device("flags/background_optout", value));
  EXPECT_EQ(ok(h.vault->get_device("flags/background_optout")), value);
  ASSERT_TRUE(h.vault->delete_device("flags/background_optout"));
  EXPECT_EQ(ok(h.vault->get_device("flags/background_optout")), std::optional<base::Bytes>());

  // Reading before the seed: none for an absent key, the identity error for a present one.
  EXPECT_EQ(ok(h.vault->get(key)), std::optional<base::Bytes>());
  store->apply({VaultWrite{filled(0x22), base::Bytes(50, 1)}});
  auto present = h.vault->get(filled(0x22));
  ASSERT_FALSE(present);
  EXPECT_EQ(present.error().text, kIdentityNotSet);
}

TEST_F(DeviceVaultTest, SeedBindsOnce) {
  EXPECT_FALSE(h.vault->vault_seed());
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  auto other = h.vault->set_identity(filled(6));
  ASSERT_FALSE(other);
  EXPECT_EQ(yelb_error_fmt(other.error()),
            "Crypto: vault already bound to a different identity (one identity per device)");
  EXPECT_TRUE(*h.vault->vault_seed() == Seed(filled(5)));
}

TEST_F(DeviceVaultTest, ServiceFailuresBecomeVaultErrors) {
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  h.service->plan(Fault::error(RequestKind::put, "tract refused"));
  auto refused = h.vault->put(key, value);
  ASSERT_FALSE(refused);
  EXPECT_EQ(yelb_error_fmt(refused.error()), "Vault: tract refused");
  EXPECT_EQ(h.vault->cached_entries(), 0u);  // a refused write leaves nothing cached

  h.service->plan(Fault::vanish(RequestKind::batch));
  auto gone = h.vault->call(Batch{{VaultWrite{key, base::Bytes{1}}}});
  ASSERT_FALSE(gone);
  EXPECT_EQ(yelb_error_fmt(gone.error()), "Vault: vault thread gone");
  EXPECT_TRUE(h.service->vanished());
  EXPECT_EQ(yelb_error_fmt(h.vault->get_raw(key).error()), "Vault: vault thread gone");
  EXPECT_TRUE(h.vault->query_flag());
  EXPECT_FALSE(h.vault->call(Stats{}));
}

// A held put waits unanswered while the service serves later requests (other
// keys included), and lands with its answer on release; a put of another key
// is not struck, and an error planned for one key refuses only that key.
TEST_F(DeviceVaultTest, KeyedFaultsStrikeOnlyTheirKey) {
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  const EntryKey other = filled(0x22);
  h.service->plan(Fault::put_hold(key));
  std::expected<void, YelbError> held_reply = std::unexpected(YelbError::vault("not answered"));
  std::thread writer([&] { held_reply = h.vault->put(key, value); });
  while (h.service->held() == 0) std::this_thread::yield();
  ASSERT_TRUE(h.vault->put(other, base::Bytes{1}));
  EXPECT_TRUE(store->get(other).has_value()) << "a later put waited behind the held one";
  EXPECT_FALSE(store->get(key).has_value()) << "a held put landed before its release";
  h.service->release_held();
  writer.join();
  EXPECT_TRUE(held_reply);
  EXPECT_TRUE(store->get(key).has_value());
  EXPECT_EQ(h.service->held(), 0u);

  h.service->plan(Fault::put_error(other, "sector gone"));
  EXPECT_TRUE(h.vault->put(key, value));
  auto refused = h.vault->put(other, base::Bytes{2});
  ASSERT_FALSE(refused);
  EXPECT_EQ(yelb_error_fmt(refused.error()), "Vault: sector gone");
}

// Several reads in one go: what is cached is not asked again, the misses go
// out in requests of at most 1024 keys, each key gets its own answer, and the
// cache keeps what it held.
TEST_F(DeviceVaultTest, ManyReadsAnswerEachKeyInOrderInFewRequests) {
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  std::vector<EntryKey> keys;
  for (std::uint32_t i = 0; i < 2500; ++i) {
    EntryKey k = filled(0x40);
    std::memcpy(k.data(), &i, sizeof i);
    keys.push_back(k);
    if (i % 3 != 2) {
      ASSERT_TRUE(h.vault->put(k, base::Bytes{static_cast<std::uint8_t>(i), 1}));
    }
  }
  h.vault->cache_erase(keys[0]);
  store->apply({VaultWrite{keys[4], base::Bytes(40, 0xEE)}});  // a stored form no key opens
  h.vault->cache_erase(keys[4]);
  for (std::size_t i = 5; i < keys.size(); ++i) h.vault->cache_erase(keys[i]);
  const auto before = h.service->seen().size();

  auto got = h.vault->get_many(keys);
  ASSERT_EQ(got.size(), keys.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    if (i == 4) {
      ASSERT_FALSE(got[i]);
      EXPECT_EQ(got[i].error().kind, YelbError::Kind::Crypto);
      continue;
    }
    ASSERT_TRUE(got[i]) << i;
    const std::optional<base::Bytes> want =
        i % 3 == 2 ? std::nullopt : std::optional(base::Bytes{static_cast<std::uint8_t>(i), 1});
    EXPECT_EQ(*got[i], want) << i;
  }
  const auto seen = h.service->seen();
  ASSERT_EQ(seen.size() - before, 3u);  // all but keys 1 and 3, cached by their puts
  for (std::size_t i = before; i < seen.size(); ++i) EXPECT_EQ(seen[i].kind, RequestKind::get_many);

  // The bulk read kept nothing: the cache holds what it held before.
  EXPECT_EQ(h.vault->cached_entries(), 2u);
  const auto after = served();
  EXPECT_TRUE(ok(h.vault->get(keys[2001])));
  EXPECT_EQ(served(), after + 1);
}

TEST_F(DeviceVaultTest, AFailedManyReadFailsOnlyTheKeysItAsked) {
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  const EntryKey other = filled(0x12);
  ASSERT_TRUE(h.vault->put(key, value));
  ASSERT_TRUE(h.vault->put(other, value));
  h.vault->cache_erase(other);
  h.service->plan(Fault::error(RequestKind::get_many, "sector gone"));
  const std::vector<EntryKey> keys = {key, other};
  auto got = h.vault->get_many(keys);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ok(got[0]), value);  // cached, never asked
  ASSERT_FALSE(got[1]);
  EXPECT_EQ(yelb_error_fmt(got[1].error()), "Vault: sector gone");
  EXPECT_EQ(h.vault->cached_entries(), 1u);  // the failure left nothing behind
  EXPECT_TRUE(h.vault->get_many(std::vector<EntryKey>{}).empty());
}

// The cache changes only when the vault has answered a write: a refused put or
// delete forgets the key, so the next read asks the vault.
TEST_F(DeviceVaultTest, RefusedWritesForgetTheCachedForm) {
  ASSERT_TRUE(h.vault->set_identity(filled(5)));
  ASSERT_TRUE(h.vault->put(key, value));
  struct Case {
    RequestKind kind;
    bool is_put;
  } cases[] = {{RequestKind::put, true}, {RequestKind::del, false}};
  for (const auto& c : cases) {
    h.service->plan(Fault::error(c.kind, "refused"));
    auto r = c.is_put ? h.vault->put(key, base::Bytes{1, 1, 1}) : h.vault->delete_entry(key);
    ASSERT_FALSE(r);
    const auto before = served();
    EXPECT_EQ(ok(h.vault->get(key)), value);  // what the vault holds, not what was refused
    EXPECT_EQ(served(), before + 1);
  }
}

// A read that missed and a put of the same key overlap: the put is answered
// first, the read's older stored form arrives after it and must not replace
// the newer one in the cache.
TEST(DeviceVaultRace, MissAnsweredAfterAPutDoesNotCacheTheOlderForm) {
  auto [tx, rx] = base::channel<VaultRequest>();
  DeviceVaultOptions options;
  options.device_id = filled(0xD1);
  DeviceVault vault(tx, options);
  const EntryKey key = filled(0x31);
  const base::Bytes old_value{1}, new_value{2};
  auto old_stored = seal_with_key(old_value, vault.device_value_key(vault.device_entry_key("k")).span());
  ASSERT_TRUE(old_stored);

  std::optional<base::Bytes> first_read;
  std::thread reader([&] { first_read = vault.get_device("k").value(); });
  auto get = rx.recv();
  ASSERT_TRUE(get && std::holds_alternative<GetRequest>(*get));

  std::thread writer([&] { ASSERT_TRUE(vault.put_device("k", new_value)); });
  auto put = rx.recv();
  ASSERT_TRUE(put && std::holds_alternative<PutRequest>(*put));
  ASSERT_TRUE(std::move(std::get<PutRequest>(*put).reply).send(WriteReply{}));
  writer.join();

  ASSERT_TRUE(std::move(std::get<GetRequest>(*get).reply).send(GetReply(std::optional(*old_stored))));
  reader.join();
  EXPECT_EQ(first_read, std::optional(old_value));

  // Answered from the cache (with nobody serving, a miss would fail): the newer form.
  { auto closed = std::move(rx); }
  auto cached = vault.get_device("k");
  ASSERT_TRUE(cached) << yelb_error_fmt(cached.error());
  EXPECT_EQ(*cached, std::optional(new_value));
  (void)key;
}

TEST_F(DeviceVaultTest, QueryFlagAndStats) {
  EXPECT_FALSE(h.vault->query_flag());
  h.service->set_degraded(true);
  EXPECT_TRUE(h.vault->query_flag());

  DeviceVaultOptions repaired;
  repaired.values_lost = 3;
  auto other = open_memory_vault(std::make_shared<MemoryStore>(), repaired);
  EXPECT_TRUE(other.vault->query_flag());
  EXPECT_EQ(other.service->requests_served(), 0u);

  ASSERT_TRUE(h.vault->call(Batch{{VaultWrite{key, base::Bytes{1}}, VaultWrite{filled(2), base::Bytes{2}}}}));
  auto stats = h.vault->call(Stats{});
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->live, 2u);
  EXPECT_EQ(stats->to_bytes().size(), 56u);
  EXPECT_EQ(stats->to_bytes()[55], 0x00);
  EXPECT_EQ(stats->to_bytes()[54], 0x10);  // block size 4096, big-endian
}

TEST_F(DeviceVaultTest, CacheEmptiesWhenItWouldPassItsLimit) {
  h.vault->cache_store(filled(1), base::Bytes(kCacheLimit - 10, 0));
  h.vault->cache_store(filled(2), std::nullopt);
  h.vault->cache_store(filled(3), base::Bytes(10, 0));  // exactly at the limit: kept
  EXPECT_EQ(h.vault->cached_entries(), 3u);
  h.vault->cache_store(filled(4), base::Bytes(1, 0));
  EXPECT_EQ(h.vault->cached_entries(), 1u);
  EXPECT_EQ(h.vault->cached_bytes(), 1u);
}

TEST_F(DeviceVaultTest, BlobNameKeyFollowsTheSecret) {
  const auto first = h.vault->blob_name_key(filled(1));
  const auto second = h.vault->blob_name_key(filled(2));
  EXPECT_FALSE(first == second);
  EXPECT_TRUE(second == primitives::blake3_derive_key("qorvat.blob.name.v1", filled(2)));
}

}  // namespace
}  // namespace yelb
