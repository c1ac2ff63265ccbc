/*
 * SetUp opens a vault over an in-memory store and sets the second session root as its identity. A
 * test builds contacts, saves their bodies with stored and their list rows with listed, then calls
 * resume_now, which passes the roots and the vault to the resume. The outcome is read from the
 * application's contacts through find. Bodies and rows are separate writes, so a test can leave
 * either out.
 */
#pragma once
// A resume over a seeded in-memory vault: the session roots, the stored
// contacts and the lines the resume logs.

#include <gtest/gtest.h>

#include <algorithm>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/party.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"
#include "qorvat/app/lifecycle/resume.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class Resume : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    h = yelb::open_memory_vault(store);
    roots.parts[0] = base::Secret<32>(base::testing::filled(0x01));
    roots.parts[1] = base::Secret<32>(base::testing::filled(0x02));
    roots.parts[2] = base::Secret<32>(base::testing::filled(0x03));
    ASSERT_TRUE(h.vault->set_identity(roots.parts[1].span()));
    // The seed repeats the bytes of parts[0], so change both together.
    own = primitives::Ed25519KeyPair::from_seed(base::testing::filled(0x01)).public_key();
  }

  // The id is filled with key + 0x40, wrapping at 256: key 0x11 gives 0x51. identity_signature
  // keeps its default, so set it where listed rows must differ by it.
  types::Contact contact(std::uint8_t key, std::uint8_t hash) {
    types::Contact c;
    c.id = base::testing::filled(static_cast<std::uint8_t>(key + 0x40));
    c.identity_key = base::testing::filled(key);
    c.identity_hash = base::testing::filled(hash);
    c.clutch_state = types::ClutchState::AwaitingProof;
    return c;
  }
  // A failed ASSERT leaves only this helper; the calling test runs on.
  void stored(const types::Contact& c) { ASSERT_TRUE(storage::save_contact(c, *h.vault)); }
  // Lists every one of `cs` (a save replaces a listed row of the same handle proof).
  void listed(std::initializer_list<const types::Contact*> cs) {
    std::vector<yelb::ContactListEntry> rows;
    for (const types::Contact* c : cs) rows.push_back({c->identity_signature, c->identity_hash, c->identity_key});
    ASSERT_TRUE(yelb::save_contact_list(*h.vault, rows));
  }

  // With opened false the resume gets a Vault error instead of the handle, while h keeps the
  // seeded vault.
  void resume_now(bool opened = true) {
    app->live_session = roots;
    VaultOpenResult result = h.vault;
    if (!opened) result = std::unexpected(yelb::YelbError{yelb::YelbError::Kind::Vault, "device vault unavailable"});
    resume(*app, roots, std::move(result), clock.monotonic_now());
  }

  // Returns the first match, or null; the pointer is into app->contacts, so look it up again after
  // that list changes.
  const types::Contact* find(std::uint8_t key) {
    for (const auto& c : app->contacts) {
      if (c.identity_key == base::testing::filled(key)) return &c;
    }
    return nullptr;
  }

  using Id32 = std::array<std::uint8_t, 32>;

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  SessionRoots roots;
  Id32 own{};
};

}  // namespace qorvat::ui
