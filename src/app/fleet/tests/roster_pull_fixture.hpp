#pragma once
// The fleet app of fleet_app_fixture.hpp with a memory vault, the shared time
// on the manual clock, and roster pull results handed in through the pull's
// own channel; the fleet refreshes it asks for are recorded.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fleet_app_fixture.hpp"
#include "held_threads.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_sync.hpp"
#include "zemk/fstate.hpp"

namespace qorvat::testing {

class RosterPullTest : public FleetAppTest {
 protected:
  using Key = std::array<std::uint8_t, 32>;
  static constexpr std::int64_t kSecond = qxd::OrvenTime::ticks_per_second;

  void SetUp() override {
    FleetAppTest::SetUp();
    vault = attach_memory_vault();
    app->history_seams.time_base_now = [this] { return now(); };
    app->fleet_refresh = [this](std::vector<Key> hashes) { refreshes.push_back(std::move(hashes)); };
  }
  std::int64_t now() { return qxd::OrvenTime::now(clock); }
  // The outstanding pull answers `pulled`; one tick takes it in.
  void deliver(::zemk::FleetStatePull pulled) {
    auto [tx, rx] = base::channel<::zemk::FleetStatePull>();
    app->roster_pull_rx.emplace(std::move(rx));
    ASSERT_TRUE(tx.send(std::move(pulled)));
    tick();
  }
  void deliver_rows(std::vector<::zemk::RosterRow> rows) {
    ::zemk::FleetStateDocument doc;
    doc.roster = std::move(rows);
    deliver(std::move(doc));
  }
  // This device owns the ceremonies of the friends the rows and add_friend
  // make, so moving ceremony ownership leaves them as they are.
  Key ours() const { return app->services->device_keys()->ed25519_public_key(); }
  ::zemk::RosterRow row_of(std::uint8_t proof, std::int64_t updated, std::string name = {}, bool tombstone = false) const {
    ::zemk::RosterRow row;
    row.owner = ours();
    row.proof = base::testing::filled(proof);
    row.party = base::testing::filled(static_cast<std::uint8_t>(proof + 1));
    row.device = base::testing::filled(static_cast<std::uint8_t>(proof + 2));
    row.added = updated;
    row.updated = updated;
    row.tombstone = tombstone;
    row.name = std::move(name);
    return row;
  }
  // A friend as row_of(proof, …) names it.
  types::Contact& add_friend(std::uint8_t proof, std::int64_t updated, std::string name = {}) {
    types::Contact& c = app->contacts.emplace_back();
    c.identity_hash = base::testing::filled(proof);
    c.identity_key = base::testing::filled(static_cast<std::uint8_t>(proof + 1));
    c.id = base::testing::filled(static_cast<std::uint8_t>(proof + 3));
    c.roster_updated = updated;
    c.published_name = std::move(name);
    c.clutch_state = types::ClutchState::Complete;
    c.ceremony_owner = ours();
    return c;
  }
  const types::Contact* friend_of(std::uint8_t proof) const {
    const auto at = std::ranges::find_if(app->contacts, [&](const types::Contact& c) {
      return !c.sibling && c.identity_hash == base::testing::filled(proof);
    });
    return at == app->contacts.end() ? nullptr : &*at;
  }
  std::size_t started(std::string_view name) const { return static_cast<std::size_t>(std::ranges::count(names, name)); }
  void run_named(std::string_view name) {
    if (!run_held_named(names, held, name)) ADD_FAILURE() << "no thread '" << name << "'";
  }

  yelb::MemoryVaultHandle vault;
  std::vector<std::vector<Key>> refreshes;
};

}  // namespace qorvat::testing
