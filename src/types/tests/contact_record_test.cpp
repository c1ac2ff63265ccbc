// A new contact record from a handle, its proof and a device key.

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/testing/bytes.hpp"
#include "oxq/handle_hash.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/types/contact_record.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::types {
namespace {

using base::testing::filled;

TEST(ContactRecord, TheRecordNamesTheHandlesPartyAndTheDeviceItCameFrom) {
  base::ManualClock clock;
  // Moves the clock off its starting time, so a record that did not take its time from the clock
  // at the call would show.
  clock.advance(std::chrono::seconds(90));
  const Contact c = init_contact_record("bluecrane", filled(0xB0), filled(0xB1), clock);
  // The expected keys are worked out separately: the identity key is the Ed25519 public key of the
  // seed made from the handle, while the id is the BLAKE3 hash of the device key alone.
  const oxq::HandleSeed seed = oxq::handle_seed("bluecrane");
  EXPECT_EQ(c.identity_key, primitives::Ed25519KeyPair::from_seed(seed).public_key());
  EXPECT_EQ(c.id, primitives::blake3(base::ByteView(filled(0xB1))));
  EXPECT_EQ(c.identity_hash, filled(0xB0));
  EXPECT_EQ(c.pubkey, filled(0xB1));
  EXPECT_TRUE(c.consent);
  EXPECT_EQ(c.clutch_state, ClutchState::Pending);
  EXPECT_EQ(c.added, qxd::OrvenTime::now(clock));
  EXPECT_EQ(c.roster_updated, c.added);
  EXPECT_FALSE(c.ip);
  EXPECT_TRUE(c.devices.empty());
  EXPECT_FALSE(c.ceremony_owner);
  EXPECT_FALSE(c.friendship_id);
}

TEST(ContactRecord, TheSelfContactsZeroDeviceKeyIsKeptAndThePartyDependsOnTheHandleAlone) {
  base::ManualClock clock;
  const Contact self = init_contact_record("amberfox", filled(0xA0), filled(0), clock);
  EXPECT_EQ(self.pubkey, filled(0));
  EXPECT_EQ(self.id, primitives::blake3(base::ByteView(filled(0))));
  // Same handle and identity hash, another device key: the identity key must not change. One more
  // letter in the handle, as tested below, must change it.
  const Contact other = init_contact_record("amberfox", filled(0xA0), filled(0x55), clock);
  EXPECT_EQ(other.identity_key, self.identity_key);
  EXPECT_EQ(handle_party_key("amberfox"), self.identity_key);
  EXPECT_NE(handle_party_key("amberfoxx"), self.identity_key);
}

}  // namespace
}  // namespace qorvat::types
