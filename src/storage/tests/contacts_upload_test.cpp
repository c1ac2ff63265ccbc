/*
 * Uploads a contact backup to a fake service, reads the stored blob back and opens it with keys
 * derived the same way as for the upload. The handle seed and fleet key together give both the
 * slot's name and its encryption key, so the tests recompute the two instead of taking them from
 * the upload's result. One test follows a backup from upload to its replacement after a boot; the
 * other checks how refusals and faults turn into `CloudContactsError` values.
 */
#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/contacts_upload.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;

// The two contacts set different fields: one has a name and no public key, the other a public key
// and trust level but no name.
std::vector<types::Contact> some_contacts() {
  std::vector<types::Contact> out(2);
  out[0].identity_hash = filled(1);
  out[0].published_name = "Ada";
  out[1].identity_hash = filled(2);
  out[1].pubkey = filled(3);
  out[1].trust_level = 3;
  return out;
}

struct UploadTest : ::testing::Test {
  zemk::testing::FakeZemkService service;
  primitives::Ed25519KeyPair device = primitives::Ed25519KeyPair::from_seed(filled(0x44));
  // Built from `device`, so it must stay declared after it: members are initialised in declaration
  // order.
  zemk::DeviceSigner signer = zemk::DeviceSigner::ed25519_only(device);
  zemk::Key32 hp = filled(0x77);
  std::array<std::uint8_t, 32> handle_seed = filled(0x11), fleet_key = filled(0x22);
  base::ManualClock clock;
};

TEST_F(UploadTest, BackupLandsInItsSlotAndOpensWithTheDerivedKey) {
  const auto contacts = some_contacts();
  auto r = upload_contacts_backup(service.endpoint(), contacts, handle_seed, fleet_key, signer, hp, clock);
  ASSERT_TRUE(r.has_value()) << r.error().display();

  auto blob = service.blob(contacts_backup_name(handle_seed, fleet_key));
  ASSERT_TRUE(blob.has_value());
  auto rows = open_contacts_backup(*blob, contacts_backup_key(handle_seed, fleet_key).span());
  ASSERT_TRUE(rows.has_value()) << rows.error().display();
  EXPECT_EQ(*rows, contacts_backup_rows(contacts));
  // Another fleet key names another slot and opens nothing.
  EXPECT_FALSE(service.blob(contacts_backup_name(handle_seed, filled(0x23))));
  EXPECT_FALSE(open_contacts_backup(*blob, contacts_backup_key(handle_seed, filled(0x23)).span()).has_value());

  // The rewrite after a boot replaces the slot with the remaining contacts.
  rewrite_backup_after_boot(service.endpoint(), {contacts[1]}, base::Secret<32>(handle_seed),
                            base::Secret<32>(fleet_key), signer, hp)();
  rows = open_contacts_backup(*service.blob(contacts_backup_name(handle_seed, fleet_key)),
                              contacts_backup_key(handle_seed, fleet_key).span());
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  // `filled(2)` is the identity hash of `contacts[1]`, the one contact handed to the rewrite.
  EXPECT_EQ((*rows)[0].proof, filled(2));
}

TEST_F(UploadTest, FailuresMapToBackupErrors) {
  // A slot written by another device is refused.
  auto other = primitives::Ed25519KeyPair::from_seed(filled(0x45));
  // This upload has to succeed first, or the slot would have no other owner and the next call
  // would not be refused.
  ASSERT_TRUE(upload_contacts_backup(service.endpoint(), some_contacts(), handle_seed, fleet_key,
                                     zemk::DeviceSigner::ed25519_only(other), hp, clock));
  auto owned = upload_contacts_backup(service.endpoint(), some_contacts(), handle_seed, fleet_key, signer, hp, clock);
  ASSERT_FALSE(owned.has_value());
  EXPECT_EQ(owned.error().kind, CloudContactsError::Kind::Encryption);
  EXPECT_NE(owned.error().text.find("slot_owned"), std::string::npos) << owned.error().text;

  service.inject(zemk::testing::FakeZemkService::Fault::connect, "blob_put");
  // Handle seed 9 names a slot that the uploads above did not touch, so the ownership refusal
  // cannot hide the injected fault.
  auto down = upload_contacts_backup(service.endpoint(), some_contacts(), filled(9), fleet_key, signer, hp, clock);
  ASSERT_FALSE(down.has_value());
  EXPECT_EQ(down.error().kind, CloudContactsError::Kind::Network);

  service.inject(zemk::testing::FakeZemkService::Fault::unavailable, "blob_put");
  auto busy = upload_contacts_backup(service.endpoint(), some_contacts(), filled(9), fleet_key, signer, hp, clock);
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error().display(), "Network error: Server error: transport 503");
}

}  // namespace
}  // namespace qorvat::storage
