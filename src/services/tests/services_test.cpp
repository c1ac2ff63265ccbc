/*
 * Checks Services as a value of its own: when it opens and drops its vault, which keys it keeps,
 * and that a second value sees none of its state. The vaults are in memory and the keys come from
 * fixed seeds, so no test needs a device or a network. Most tests call a setter twice or read
 * before the first set, because the rules at stake are about the first call, the refused call and
 * the empty state.
 */
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/services/services.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::services {
namespace {

using base::testing::filled;

std::shared_ptr<yelb::DeviceVault> memory_vault() {
  // Each call has a MemoryStore of its own, so two vaults made here share no entries.
  return yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>()).vault;
}

// The same fill gives the same key pair, so a test can make the expected public key again instead
// of keeping the first one.
primitives::Ed25519KeyPair ed_key(std::uint8_t fill) { return primitives::Ed25519KeyPair::from_seed(filled(fill)); }

TEST(StoreCache, HandsOutTheHandleOnlyToItsIdentity) {
  Services services(nullptr);
  auto vault = memory_vault();
  IdentityTag alice{};
  alice.fill(1);
  IdentityTag bob{};
  bob.fill(2);

  services.set_current_identity(std::nullopt);
  // The handle is cached before its owner signs in: caching alone must not make it available.
  services.cache_store_for_identity(vault, alice);
  EXPECT_EQ(services.store_for_identity(), nullptr);  // nobody signed in
  services.set_current_identity(bob);
  // The owner is alice (all bytes 1) and the current identity bob (all bytes 2), so the lookup
  // gives null although a handle is cached.
  EXPECT_EQ(services.store_for_identity(), nullptr);
  services.set_current_identity(alice);
  EXPECT_EQ(services.store_for_identity(), vault);
  // Alice is still signed in here, so the null that follows comes from the forgotten handle and
  // not from the identity check.
  services.cache_store_for_identity(nullptr, alice);
  EXPECT_EQ(services.store_for_identity(), nullptr);
}

TEST(Services, TheDeviceVaultIsOpenedOnFirstUseOnlyAndAgainAfterARelease) {
  int opened = 0;
  bool can_open = false;
  Services services([&]() -> std::shared_ptr<yelb::DeviceVault> {
    ++opened;
    // The first call counts as an opening even though it yields nothing, which is why the count is
    // 2 once a vault exists.
    return can_open ? memory_vault() : nullptr;
  });
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(services.device_vault(), nullptr);  // cannot be had: tried again next time
  can_open = true;
  auto first = services.device_vault();
  ASSERT_NE(first, nullptr);
  // Served from the stored handle: the opener does not run and the count stays at 2.
  EXPECT_EQ(services.device_vault(), first);
  EXPECT_EQ(opened, 2);
  services.release_device_vault();
  // The variable first still holds the old vault, so the new one cannot reuse its address and the
  // pointers must differ.
  EXPECT_NE(services.device_vault(), first);
  EXPECT_EQ(opened, 3);

  // A value given its vault never opens one, and a release keeps it.
  auto given = memory_vault();
  Services fixed(given);
  fixed.release_device_vault();
  EXPECT_EQ(fixed.device_vault(), given);
  // With neither a vault nor an opener there is nothing to hand out.
  EXPECT_EQ(Services(nullptr).device_vault(), nullptr);
}

TEST(Services, DeviceKeysAreInstalledOnce) {
  Services services(nullptr);
  EXPECT_EQ(services.device_keys(), nullptr);
  ASSERT_TRUE(services.install_device_keys(zemk::DeviceSigner::ed25519_only(ed_key(1))));
  // The second signer has another seed, so the public key read below shows which of the two was
  // kept.
  EXPECT_FALSE(services.install_device_keys(zemk::DeviceSigner::ed25519_only(ed_key(2))));
  ASSERT_NE(services.device_keys(), nullptr);
  EXPECT_EQ(services.device_keys()->ed25519_public_key(), ed_key(1).public_key());
}

TEST(Services, OurBeaconsKeyFollowsTheInstalledDeviceKey) {
  Services services(nullptr);
  // Taken before the install, so the later reads show that the key arrives in the same slot and
  // not in a new one.
  const auto& slot = services.network_tables().lan_identity;
  EXPECT_EQ(slot->get(), network::status::Key32{}) << "zero, which matches no beacon, until keys exist";
  ASSERT_TRUE(services.install_device_keys(zemk::DeviceSigner::ed25519_only(ed_key(1))));
  EXPECT_EQ(slot->get(), ed_key(1).public_key());
  // A refused install must leave the slot alone, or our beacons would be matched against a key
  // that we do not hold.
  EXPECT_FALSE(services.install_device_keys(zemk::DeviceSigner::ed25519_only(ed_key(2))));
  EXPECT_EQ(slot->get(), ed_key(1).public_key()) << "the key that was kept";
}

TEST(Services, TheBlobKeyIsDerivedOnceWithTheDeviceVault) {
  Services without(nullptr);
  // Deriving needs the vault. Without one the call does nothing, and the key stays unset.
  without.ensure_blob_key(filled(1));
  EXPECT_FALSE(without.blob_key().has_value());

  Services services(memory_vault());
  services.ensure_blob_key(filled(1));
  services.ensure_blob_key(filled(2));  // already set: kept
  ASSERT_TRUE(services.blob_key().has_value());
  // Compared with the derivation from the first secret; had the second call won, the key would
  // come from filled(2).
  EXPECT_TRUE(*services.blob_key() == primitives::blake3_derive_key("qorvat.blob.name.v1", filled(1)));
}

// Sets as much state as it can on a and then reads the same places on b, so that a table or key
// shared by accident shows up as a value b never set.
TEST(Services, TwoValuesShareNothing) {
  Services a(memory_vault()), b(memory_vault());
  IdentityTag alice{};
  alice.fill(1);
  a.cache_store_for_identity(a.device_vault(), alice);
  a.set_current_identity(alice);
  ASSERT_TRUE(a.install_device_keys(zemk::DeviceSigner::ed25519_only(ed_key(1))));
  a.ensure_blob_key(filled(1));
  a.fleet_key().set(zemk::FleetKey{});
  network::wfd_open_house_credentials(a.wfd());

  EXPECT_NE(a.device_vault(), b.device_vault());
  EXPECT_EQ(b.store_for_identity(), nullptr);
  EXPECT_EQ(b.device_keys(), nullptr);
  EXPECT_FALSE(b.blob_key().has_value());
  EXPECT_TRUE(a.fleet_key().get().has_value());
  EXPECT_FALSE(b.fleet_key().get().has_value());
  EXPECT_TRUE(a.wfd().open_house().has_value());
  EXPECT_FALSE(b.wfd().open_house().has_value());
  a.network_tables().fleet_tip->store(7);
  a.network_tables().media->set_live_call(true);
  a.network_tables().rosters->set(filled(3), {filled(4)});
  EXPECT_EQ(b.network_tables().fleet_tip->load(), 0);
  EXPECT_FALSE(b.network_tables().media->live_call());
  EXPECT_FALSE(b.network_tables().rosters->lists(filled(3), filled(4)));
  // The slot of a holds its installed public key, while that of b is still zero.
  EXPECT_NE(a.network_tables().lan_identity->get(), b.network_tables().lan_identity->get());
}

}  // namespace
}  // namespace qorvat::services

namespace qorvat::services {
namespace {

TEST(Services, CallDatagramsGoToTheNetworkThreadsQueue) {
  Services services(nullptr);
  // Taken before a queue exists and used in all three phases below, so the function must look for
  // the queue at each send and not once when it is made.
  const wave::DatagramSend send = services.wave_datagram_send();
  const auto to = network::SocketAddr::v4({192, 168, 1, 5}, 4383);
  EXPECT_FALSE(send(base::Bytes{0xC7, 1}, to)) << "no network thread yet";
  auto queue = std::make_shared<network::status::OutgoingDatagramQueue>();
  services.outgoing_datagrams()->install(queue);
  EXPECT_TRUE(wave::send_wave_datagram(send, base::Bytes{0xC7, 2}, to));
  const auto queued = queue->try_pop();
  ASSERT_TRUE(queued);
  // The first datagram popped is the second one sent: the refused one was not held back for later
  // delivery.
  EXPECT_EQ(queued->bytes, (base::Bytes{0xC7, 2}));
  EXPECT_EQ(queued->to, to);
  services.outgoing_datagrams()->withdraw(queue);
  // The same sender refuses again once its queue is withdrawn.
  EXPECT_FALSE(send(base::Bytes{0xC7, 3}, to)) << "the queue closed";
}

}  // namespace
}  // namespace qorvat::services
