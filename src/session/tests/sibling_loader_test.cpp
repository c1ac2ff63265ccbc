/*
 * Tests how sibling contacts are loaded from an in-memory vault: a stored list of device keys
 * decides which siblings exist, and a record per device fills in their details. The tests save
 * records through the fixture, make one missing, malformed or unreadable, then load and check both
 * the contacts and the log lines. A bad record costs only its own details, while an unreadable
 * list leaves no siblings at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/session/sibling_loader.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/testing/memory_vault_test.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::session {
namespace {

using base::testing::filled;

struct SiblingLoaderTest : yelb::testing::MemoryVaultTest<0x5E> {
  void SetUp() override {
    MemoryVaultTest::SetUp();
    // The wall clock is pinned so that the time given to a fresh sibling can be compared for
    // equality.
    clock.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
  }

  // A sibling as the program saves it: listed by device key, its record under
  // its sibling party id.
  void save_sibling(std::uint8_t key, std::string name) {
    types::Contact c;
    c.sibling = true;
    c.pubkey = filled(key);
    c.id = types::sibling_party_id(filled(key));
    c.identity_key = c.id;
    c.identity_hash = own_hash;
    c.published_name = std::move(name);
    c.clutch_state = types::ClutchState::Complete;
    // Complete and 1000 differ from what a fresh sibling gets (Pending and the current time), so
    // the assertions can tell a loaded record from a default one.
    c.added = 1000;
    c.roster_updated = 1000;
    ASSERT_TRUE(storage::save_contact(c, *h.vault));
  }
  // Builds the entry key from the party id derived from the device key, not from the device key
  // itself, so a test can overwrite or evict the record that save_sibling wrote.
  yelb::EntryKey record_of(std::uint8_t key) {
    return storage::entry_key(storage::entry_names::state, types::sibling_party_id(filled(key)));
  }

  base::ManualClock clock;
  const types::Id32 own_hash = filled(0xAB);
};

TEST_F(SiblingLoaderTest, EveryListedDeviceBecomesASiblingWithWhatItsRecordHolds) {
  save_sibling(0xD1, "laptop");
  // Names three devices although only D1 was saved. The results are expected in this same order.
  ASSERT_TRUE(yelb::save_sibling_list(*h.vault, {filled(0xD1), filled(0xD2), filled(0xD3)}));
  // D2 has no record; D3's does not parse.
  ASSERT_TRUE(h.vault->put(record_of(0xD3), base::Bytes{0x5B, 0x28, 0x01}));

  const auto siblings = load_siblings_and_contact_states(*h.vault, own_hash, clock);
  ASSERT_EQ(siblings.size(), 3u);
  // Taken after the load, yet equal to the time used inside it, because the manual clock does not
  // advance by itself.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    SCOPED_TRACE(i);
    const types::Contact& s = siblings[i];
    const types::Id32 key = filled(static_cast<std::uint8_t>(0xD1 + i));
    EXPECT_TRUE(s.sibling);
    EXPECT_EQ(s.pubkey, key);
    // The id is hashed here from its parts instead of through sibling_party_id, so a change to the
    // derivation, which would cut stored records off from their devices, fails the test.
    EXPECT_EQ(s.id, primitives::Blake3().update(base::as_bytes("QORVAT_SIBLING_PARTY_v\x01")).update(key).finalize());
    EXPECT_EQ(s.identity_key, s.id) << "the key its record is stored under";
    EXPECT_EQ(s.identity_hash, own_hash);
    ASSERT_TRUE(s.seed);
    // The seed is the hash of the party id alone, so it is expected even for a sibling without a
    // record.
    const auto seed = primitives::blake3(s.id);
    EXPECT_TRUE(std::equal(seed.begin(), seed.end(), s.seed->span().begin()));
  }
  EXPECT_EQ(siblings[0].published_name, "laptop");
  EXPECT_EQ(siblings[0].clutch_state, types::ClutchState::Complete);
  EXPECT_EQ(siblings[0].added, 1000);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(siblings[i].published_name, "") << i;
    EXPECT_EQ(siblings[i].clutch_state, types::ClutchState::Pending) << i;
    EXPECT_EQ(siblings[i].added, now) << i;
    EXPECT_EQ(siblings[i].roster_updated, now) << i;
  }
  const auto lines = logging::read_log_texts();
  // A missing record is an ordinary case and logs nothing; the single line belongs to D3. It names
  // the device by four key bytes in hex.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Failed to parse sibling state for device d3d3d3d3: ")) << lines[0];
}

TEST_F(SiblingLoaderTest, AnUnreadableRecordKeepsTheFreshSiblingAndAnUnreadableListGivesNone) {
  save_sibling(0xD1, "laptop");
  save_sibling(0xD2, "phone");
  // With the records out of the cache, loading has to ask the storage service, where the planned
  // fault can strike. The list stays cached, so the first get is the one for D1.
  h.vault->cache_erase(record_of(0xD1));
  h.vault->cache_erase(record_of(0xD2));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "sector gone", 0));
  auto siblings = load_siblings_and_contact_states(*h.vault, own_hash, clock);
  ASSERT_EQ(siblings.size(), 2u);
  EXPECT_EQ(siblings[0].pubkey, filled(0xD1));
  EXPECT_EQ(siblings[0].published_name, "");
  EXPECT_EQ(siblings[1].published_name, "phone");
  EXPECT_EQ(logging::read_log_texts(),
            std::vector<std::string>{"Failed to read sibling state for device d1d1d1d1: Vault: sector gone"});

  logging::clear_log();
  // Now the list is evicted instead. The records of D1 and D2 still exist, but without the list no
  // device key leads to them.
  h.vault->cache_erase(yelb::identity_list_key(*h.vault, yelb::list_names::siblings));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "list gone"));
  EXPECT_TRUE(load_siblings_and_contact_states(*h.vault, own_hash, clock).empty());
  EXPECT_EQ(logging::read_log_texts(), std::vector<std::string>{"Failed to load sibling list: Vault: list gone"});
}

}  // namespace
}  // namespace qorvat::session
