// The pinned-avatar fetch starter: once per contact and run, only for a
// contact with a device key and something to fetch (a pin, or a fan-out pair
// address), and only with the device vault; started from the contact tap.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/state/network_state.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui::sync {
namespace {

using base::testing::filled;

// Calls the starter directly with an index into the app's contacts and collects each job it hands
// to the fetch seam in `fetched`. The vault and the app live through a whole test, so what an
// earlier call started still counts for the later ones.
class PinnedAvatarFetchStarter : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(vault.vault->set_identity(filled(0x02)));
    app->storage = vault.vault;
    app->worker_channels.emplace();
    // The body runs inside the call, before true is returned, so a test can look at `fetched` at
    // once without waiting for a thread.
    app->thread_starter = [this](std::string, std::function<void()> body) {
      body();
      return true;
    };
    app->fleet_seams.pinned_avatar_fetch = [this](PinnedAvatarFetch job) { fetched.push_back(std::move(job)); };
  }
  types::Contact contact(std::uint8_t tag, bool pinned, bool keyed = true) {
    types::Contact c;
    c.identity_hash = filled(tag);
    c.identity_key = filled(tag + 1);
    // The fields take tag to tag + 3, so contacts whose tags lie 0x10 apart share no key. Without
    // `pinned` the signature keeps its all-zero default, which counts as no pin.
    if (keyed) c.pubkey = filled(tag + 2);
    if (pinned) c.identity_signature.fill(tag + 3);
    return c;
  }
  // The pair secret this device and the contact's device keep.
  void store_pair(const types::Contact& c) {
    // The address is made from both device keys, ours and the contact's. The contact must have
    // been built with `keyed`, as its pubkey is read here without a check.
    const auto own = app->services->device_keys()->ed25519_public_key();
    ASSERT_TRUE(vault.vault->put(storage::entry_key("fanout_pair", fanout_pair_address(own, *c.pubkey)),
                                 base::Bytes(32, 0x5A)));
  }

  yelb::MemoryVaultHandle vault;
  std::vector<PinnedAvatarFetch> fetched;
};

TEST_F(PinnedAvatarFetchStarter, StartsOnlyWithSomethingToFetchAndOncePerContact) {
  struct Case {
    const char* name;
    types::Contact contact;
    bool pair;
    bool vault;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"a pinned contact", contact(0x10, true), false, true, true},
      {"no device key", contact(0x20, true, false), false, true, false},
      {"an all-zero pin and no pair address", contact(0x30, false), false, true, false},
      {"an all-zero pin with a pair address", contact(0x40, false), true, true, true},
      {"no device vault", contact(0x50, true), false, false, false},
  };
  // The app is not reset between cases, so each contact has its own tag; with a shared one, a
  // start in an earlier case could hold back a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fetched.clear();
    app->contacts = {c.contact};
    app->storage = c.vault ? vault.vault : nullptr;
    if (c.pair) store_pair(c.contact);
    spawn_pinned_avatar_fetch(*app, 0);
    // The repeated call must add nothing: a contact that qualifies gives one job, not two.
    spawn_pinned_avatar_fetch(*app, 0);
    ASSERT_EQ(fetched.size(), c.starts ? 1u : 0u) << "at most once per run";
    // Without a start `fetched` is empty, and fetched[0] must not be read.
    if (!c.starts) continue;
    EXPECT_EQ(fetched[0].handle_proof, c.contact.identity_hash);
    EXPECT_EQ(fetched[0].party_key, c.contact.identity_key);
    EXPECT_EQ(fetched[0].pin, c.contact.identity_signature);
    EXPECT_EQ(fetched[0].pair_address.has_value(), c.pair);
    EXPECT_EQ(fetched[0].vault, vault.vault);
  }
  // The list holds one contact, so index 7 lies past its end. The last case cleared `fetched` and
  // started nothing, so the count is still 0.
  spawn_pinned_avatar_fetch(*app, 7);  // no such contact
  EXPECT_EQ(fetched.size(), 0u);
}

TEST_F(PinnedAvatarFetchStarter, AStartThatFoundNothingToFetchCountsNothing) {
  app->contacts = {contact(0x30, false)};
  spawn_pinned_avatar_fetch(*app, 0);
  EXPECT_TRUE(fetched.empty());
  // Once the pair secret is there, the same contact is fetched.
  store_pair(app->contacts[0]);
  // Same contact, same run: were the once-per-run mark set by the first call, which started
  // nothing, this call would skip the contact and `fetched` would stay empty.
  spawn_pinned_avatar_fetch(*app, 0);
  EXPECT_EQ(fetched.size(), 1u);
}

}  // namespace
}  // namespace qorvat::ui::sync
