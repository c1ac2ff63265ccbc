// The pulled fleet roster merged into the contact list.

#include "qorvat/app/fleet/roster_adoption.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/clutch_records.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_owner.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using RosterKey = std::array<std::uint8_t, 32>;
using RosterIndex = std::unordered_map<RosterKey, std::size_t, types::Id32Hash>;

LogValue roster_yelb_text(const yelb::YelbError& e) { return LogValue::of_text(yelb::yelb_error_fmt(e)); }

bool roster_zero(std::span<const std::uint8_t> bytes) {
  return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
}

// What a pass knows before its first row.
struct RosterPass {
  std::int64_t latest = 0;                // rows stamped after this are ignored
  std::optional<RosterKey> our_device;    // our member key
  std::optional<RosterKey> our_proof;     // our handle proof
  std::optional<RosterKey> our_party;     // our party id toward friends
  RosterIndex friends;                    // the first friend of each handle proof
  std::vector<bool> gone;                 // by contact position: removed by a tombstone
  std::vector<std::size_t> merged;        // positions of the friends appended
  RosterAdoption done;
};

RosterIndex roster_friend_index(const AppState& app) {
  RosterIndex index;
  index.reserve(app.contacts.size());
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    // Siblings are left out, so no roster row can adopt into or remove one of our own devices.
    // emplace keeps the first entry, so with two friends under one handle proof the earlier
    // position wins.
    if (!app.contacts[i].sibling) index.emplace(app.contacts[i].identity_hash, i);
  }
  return index;
}

// Whether some friend has no row in the slot, or a newer change than its row.
bool roster_local_ahead(const AppState& app, std::span<const zemk::RosterRow> rows) {
  std::unordered_map<RosterKey, std::int64_t, types::Id32Hash> slot;
  slot.reserve(rows.size());
  // Tombstone rows count as rows too: a friend changed at 120 is ahead of a tombstone stamped 100,
  // but not of one stamped 120 or later.
  for (const zemk::RosterRow& row : rows) slot.emplace(row.proof, row.updated);
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
    if (c.sibling) return false;
    const auto at = slot.find(c.identity_hash);
    return at == slot.end() || c.roster_updated > at->second;
  });
}

// The fields a row carries, taken into `c`; an unset device, owner or pin and
// an empty name leave what the contact holds.
void roster_take_fields(types::Contact& c, const zemk::RosterRow& row) {
  if (!roster_zero(row.device)) c.pubkey = row.device;
  if (!roster_zero(row.owner)) c.ceremony_owner = row.owner;
  if (!roster_zero(row.pin)) c.identity_signature = row.pin;
  if (!row.name.empty()) c.published_name = row.name;
  // The flag is only ever raised here; a row without it does not take it back from the contact.
  if (row.woven) c.owner_woven = true;
  // Trust is capped at 3, so a row carrying 7 is stored as 3. Unlike the fields above, trust and
  // both stamps are overwritten without a check for unset values.
  c.trust_level = std::min<std::uint8_t>(row.trust, 3);
  c.added = row.added;
  c.roster_updated = row.updated;
}

types::Contact roster_new_contact(const zemk::RosterRow& row) {
  types::Contact c;
  c.identity_hash = row.proof;
  c.identity_key = row.party;
  const bool keyed = !roster_zero(row.device);
  // The id is the hash of the device key, or of the party key when the row's device is all zero.
  c.id = primitives::blake3(keyed ? base::ByteView(row.device) : base::ByteView(row.party));
  c.consent = true;
  roster_take_fields(c, row);
  return c;
}

// The friend's boot stamped at `at`: an entry of its handle proof only moves
// forward; without one a new entry is made.
void roster_boot(AppState& app, const types::Contact& c, std::int64_t at) {
  bool held = false;
  for (storage::BootedRow& b : app.booted_contacts) {
    if (b.hp != c.identity_hash) continue;
    held = true;
    // With an entry at 90, a tombstone at 100 moves it to 100, while one at 80 leaves it at 90.
    // roster_add compares against this stamp, so moving it back would let older rows bring the
    // friend in again.
    b.at = std::max(b.at, at);
  }
  if (!held) app.booted_contacts.push_back(storage::BootedRow{c.identity_hash, c.identity_key, at});
  peers::persist_booted_list(app);
}

// The friend's conversation leaves memory; when it was open, the screen
// showing it goes back to the Ready screen.
void roster_drop_conversation(AppState& app, const types::Contact& c) {
  const std::optional<conversation::Id32> token = contact_token(app, c);
  if (!token) return;
  std::erase_if(app.conversations, [&](const conversation::Conversation& conv) { return conv.token == *token; });
  if (app.open_conversation != token) return;
  sync::send_focus_claim(app, false);
  tell_screens(app.screen_signals.conversation_closed);
  if (app.screen.is(ScreenTag::conversation) || app.screen.is(ScreenTag::contact_panel) ||
      app.screen.is(ScreenTag::molecule_panel)) {
    app.screen = Screen::ready();
  }
}

void roster_remove(AppState& app, RosterPass& pass, std::size_t index, const zemk::RosterRow& row) {
  const types::Contact& c = app.contacts[index];
  roster_boot(app, c, row.updated);
  // The contact is only marked here and stays in the vector until roster_compact runs. Erasing it
  // now would shift the positions that pass.friends, pass.gone and pass.merged hold, and would
  // invalidate the reference c used below.
  pass.gone[index] = true;
  // With the proof out of the index, a later row for the same friend goes to roster_add, where the
  // boot stamp just written decides whether it may return.
  pass.friends.erase(row.proof);
  info("FLEET: roster tombstone \u2014 removed contact {}", {hex4(row.proof)});
  roster_drop_conversation(app, c);
  if (c.friendship_id) {
    std::erase_if(app.friendships, [&](const auto& f) { return f.first == *c.friendship_id; });
  }
  // Failed deletes are logged and the removal goes on, so the contact leaves the list even when
  // some of its stored records could not be deleted.
  if (app.storage) {
    if (auto deleted = storage::delete_clutch_records(c.identity_key, *app.storage); !deleted) {
      info("FLEET: tombstoned contact state delete failed: {}", {roster_yelb_text(deleted.error())});
    }
    if (c.friendship_id) {
      const auto chains = storage::entry_key(storage::entry_names::chains, *c.friendship_id);
      if (auto deleted = app.storage->delete_entry(chains); !deleted) {
        info("FLEET: tombstoned contact chain delete failed: {}", {roster_yelb_text(deleted.error())});
      }
    }
  }
  ++pass.done.removed;
}

void roster_adopt(AppState& app, RosterPass& pass, std::size_t index, const zemk::RosterRow& row) {
  types::Contact& c = app.contacts[index];
  roster_take_fields(c, row);
  // A row without an owner never counts as owned elsewhere. When our own device key is not known,
  // any owner that the row does name counts as another device.
  const bool owner_elsewhere = !roster_zero(row.owner) && (!pass.our_device || row.owner != *pass.our_device);
  // Only a parked round of an unfinished ceremony is dropped. The test reads the contact after
  // roster_take_fields, and the reset comes before the save below so that the saved contact
  // reflects it.
  if (owner_elsewhere && c.clutch_state != types::ClutchState::Complete && round_parked(c.round)) {
    info("CLUTCH \u00a74.2: discarding parked round for {} \u2014 ceremony owner is {}",
         {hex4(c.identity_hash), hex4(row.owner)});
    reset_round(app, c);
  }
  ++pass.done.adopted;
  if (!app.storage) return;
  if (auto saved = app::era::save_contact_now(app, c); !saved) {
    info("FLEET: roster-adopted contact save failed: {}", {roster_yelb_text(saved.error())});
  }
}

void roster_add(AppState& app, RosterPass& pass, const zemk::RosterRow& row) {
  if (row.tombstone) return;
  bool booted = false;
  for (const storage::BootedRow& b : app.booted_contacts) {
    if (b.hp != row.proof) continue;
    // A boot refuses rows stamped at or before it: with a boot at 100, a row at 100 is refused and
    // one at 101 goes on. The boot is lifted only after the whole list has been checked, so a
    // single later entry is enough to refuse the row.
    if (b.at >= row.updated) {
      info("BOOT: roster entry for booted contact {} refused (stamped before the boot)", {hex4(row.proof)});
      return;
    }
    booted = true;
  }
  if (booted) (void)peers::lift_boot(app, row.proof);
  // A row bearing our own handle proof is accepted only under our own party id. If that id is not
  // known, every such row is refused.
  if (pass.our_proof && row.proof == *pass.our_proof && !(pass.our_party && row.party == *pass.our_party)) {
    info("FLEET: roster entry claims OUR identity under a foreign key ({}\u2026) \u2014 refused (self-stub debris)",
         {hex4(row.party)});
    return;
  }
  app.contacts.push_back(roster_new_contact(row));
  // Grows together with app.contacts so that both stay indexed by the same position. The friend
  // index gets the new position as well, so a second row for this proof in the same pass updates
  // or removes the contact instead of adding it twice.
  pass.gone.push_back(false);
  pass.friends.emplace(row.proof, app.contacts.size() - 1);
  pass.merged.push_back(app.contacts.size() - 1);
  ++pass.done.merged;
}

void roster_apply(AppState& app, RosterPass& pass, const zemk::RosterRow& row) {
  if (row.updated > pass.latest) return;
  const auto held = pass.friends.find(row.proof);
  if (held == pass.friends.end()) return roster_add(app, pass, row);
  const std::size_t index = held->second;
  // Equal stamps change nothing: for a contact last updated at 50, a row at 50 is skipped and one
  // at 51 is applied. Since adoption stores the row's stamp, applying the same roster twice has no
  // further effect on that contact.
  if (row.updated <= app.contacts[index].roster_updated) return;
  if (row.tombstone) return roster_remove(app, pass, index, row);
  roster_adopt(app, pass, index, row);
}

// Takes the removed contacts out, keeping the others' order; the merged
// positions follow.
void roster_compact(AppState& app, RosterPass& pass) {
  // Maps each old position to its new one. With contacts A, B, C, D and B gone, the map reads 0,
  // 1, 1, 2, so a merged position 3 becomes 2. The entry for B is meaningless.
  std::vector<std::size_t> moved_to(app.contacts.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    moved_to[i] = kept;
    if (pass.gone[i]) continue;
    // Skipped while nothing has been removed yet, since the contact would otherwise be moved onto
    // itself.
    if (kept != i) app.contacts[kept] = std::move(app.contacts[i]);
    ++kept;
  }
  app.contacts.resize(kept);
  // Must come before the remapping, because pass.gone is indexed by old positions. It drops
  // contacts that were added and then removed by a later row of the same roster.
  std::erase_if(pass.merged, [&](std::size_t i) { return pass.gone[i]; });
  for (std::size_t& i : pass.merged) i = moved_to[i];
}

void roster_after_removal(AppState& app) {
  if (app.storage) {
    // Rewrites the stored list from the compacted contacts, so it must run after roster_compact;
    // before it, the removed friends would still be written.
    if (auto written = storage::write_contact_list(*app.storage, storage::friend_list_rows(app.contacts));
        !written) {
      info("FLEET: index rewrite after tombstone failed: {}", {roster_yelb_text(written.error())});
    }
  }
  rebuild_sibling_device_table(app);
}

void roster_after_merge(AppState& app, const RosterPass& pass) {
  info("FLEET: merged {} contact(s) from fleet roster (total: {})",
       {LogValue::of_unsigned(pass.done.merged), LogValue::of_unsigned(app.contacts.size())});
  rebuild_sibling_device_table(app);
  std::vector<RosterKey> identities;
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling) identities.push_back(c.identity_hash);
  }
  if (app.fleet_refresh) app.fleet_refresh(std::move(identities));
  if (app.storage) {
    // These positions are valid because any compaction has already remapped them. Each contact is
    // saved on its own, so one failure does not keep the others from being saved.
    for (std::size_t i : pass.merged) {
      if (auto saved = app::era::save_contact_now(app, app.contacts[i]); !saved) {
        info("FLEET: save merged contact failed: {}", {roster_yelb_text(saved.error())});
      }
    }
  }
  spawn_next_pending_keygen(app);
  sync::arm_history_fleet_sweep(app, "roster merge");
}

}  // namespace

RosterAdoption adopt_fleet_roster(AppState& app, std::span<const zemk::RosterRow> rows) {
  RosterPass pass;
  const std::int64_t now = shared_time_now(app);
  // Computes now + kRosterFutureTicks without signed overflow: when now is too close to the
  // largest value, the limit becomes that value and no row is too late.
  pass.latest = now > std::numeric_limits<std::int64_t>::max() - kRosterFutureTicks ? std::numeric_limits<std::int64_t>::max()
                                                                                    : now + kRosterFutureTicks;
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) pass.our_device = keys->ed25519_public_key();
  pass.our_proof = identity_handle_proof(app);
  pass.our_party = types::party_id(app.identity, false);
  pass.friends = roster_friend_index(app);
  pass.gone.assign(app.contacts.size(), false);
  // Worked out before the first row is applied, so it compares the slot with the contacts as they
  // stood when the pull arrived.
  pass.done.local_ahead = roster_local_ahead(app, rows);

  for (const zemk::RosterRow& row : rows) roster_apply(app, pass, row);

  // Removals are settled first, because the merge step reads contacts by position and saves them.
  if (pass.done.removed > 0) {
    roster_compact(app, pass);
    roster_after_removal(app);
  }
  if (pass.done.adopted > 0) {
    info("FLEET: adopted {} newer roster entr(ies) from siblings", {LogValue::of_unsigned(pass.done.adopted)});
    if (app.reassign_ceremony_owner) app.reassign_ceremony_owner(app, "roster adopt");
  }
  if (pass.done.merged > 0) roster_after_merge(app, pass);
  if (pass.done.local_ahead) {
    info("FLEET: local roster ahead of the slot \u2014 pushing back (reconcile)");
    // Started after all rows are in and removed contacts are out, so the push begins from the
    // reconciled list.
    sync::spawn_fleet_push(app);
  }
  note_redraw_request(app, redraw_code::kFleetKeyFlows);
  return pass.done;
}

}  // namespace qorvat::app
