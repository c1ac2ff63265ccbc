// The attestation's merges: each loaded table joins the application's own,
// keyed by hash sets so the pass stays linear; the first of equal keys wins.

#include <unordered_map>
#include <unordered_set>

#include "logging/log.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/launch/attestation.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using KeySet = std::unordered_set<network::Key32, network::status::Key32Hash>;

// Appends the loaded entries whose key the table lacks; how many it appended.
template <class T, class Loaded, class KeyOf>
std::size_t append_missing(std::vector<T>& table, const std::vector<Loaded>& loaded, KeyOf key_of) {
  // Holds the table's keys and, as the pass goes on, the appended ones, so a key repeated inside
  // the loaded list is caught as well.
  KeySet held;
  held.reserve(table.size() + loaded.size());
  for (const T& t : table) held.insert(key_of(t));
  const std::size_t before = table.size();
  for (const Loaded& l : loaded) {
    // The insert both tests and records the key: a table with A, given A, B, B, takes the first B,
    // refuses the second, and the function returns 1.
    if (held.insert(key_of(l)).second) table.push_back(l);
  }
  return table.size() - before;
}

// Rows marked as siblings stay out of the set, so a sibling row does not keep out a loaded contact
// with the same identity hash. A contact whose hash belongs to a held friend is skipped and the
// held row stays as it is.
void merge_contacts(AppState& app, const std::vector<types::Contact>& loaded) {
  KeySet friends;
  friends.reserve(app.contacts.size() + loaded.size());
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling) friends.insert(c.identity_hash);
  }
  std::size_t added = 0;
  for (const types::Contact& c : loaded) {
    if (friends.contains(c.identity_hash)) continue;
    app.contacts.push_back(c);
    if (!c.sibling) friends.insert(c.identity_hash);
    ++added;
  }
  // Without a new row the sibling table and the pending key generations have nothing to catch up
  // with, so both calls are skipped.
  if (added == 0) return;
  info("UI: merged {} new contact(s) from ZEMK (total: {})",
       {LogValue::of_unsigned(added), LogValue::of_unsigned(app.contacts.size())});
  rebuild_sibling_device_table(app);
  spawn_next_pending_keygen(app);
}

// Unlike the other merges, the newer row wins here: a held row at 5 gives way to a loaded one at
// 7, in the same place, while a loaded row at 5 or 3 changes nothing.
void merge_booted(std::vector<storage::BootedRow>& ledger, const std::vector<storage::BootedRow>& loaded) {
  std::unordered_map<network::Key32, std::size_t, network::status::Key32Hash> at;
  at.reserve(ledger.size() + loaded.size());
  for (std::size_t i = 0; i < ledger.size(); ++i) at.emplace(ledger[i].pid, i);
  for (const storage::BootedRow& row : loaded) {
    // The size before the push is the index the new row will get, so the map stays right for later
    // duplicates. For a known pid the emplace leaves the stored index alone.
    auto [it, fresh] = at.emplace(row.pid, ledger.size());
    if (fresh) {
      ledger.push_back(row);
    } else if (row.at > ledger[it->second].at) {
      ledger[it->second] = row;
    }
  }
}

}  // namespace

// Entries already held are kept, so this may run on an application that has state of its own.
void merge_attested_tables(AppState& app, const network::AttestedLoad& load) {
  merge_contacts(app, load.contacts);

  const std::size_t chains =
      append_missing(app.friendships, load.friendships, [](const auto& f) -> const network::Key32& { return f.first; });
  if (chains > 0) {
    info("UI: merged {} friendship chain(s) from disk (total: {})",
         {LogValue::of_unsigned(chains), LogValue::of_unsigned(app.friendships.size())});
    storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
  }
  // Runs even when no chain was appended.
  annotate_lane_status(app, "attest load");

  const std::size_t conversations = append_missing(
      app.conversations, load.conversations, [](const conversation::Conversation& c) -> const network::Key32& { return c.token; });
  if (conversations > 0) {
    info("UI: merged {} conversation(s) from disk (total: {})",
         {LogValue::of_unsigned(conversations), LogValue::of_unsigned(app.conversations.size())});
  }

  // Local state and roster are tested apart, because a group may have one and lack the other: with
  // only the roster held, the loaded local part is added and the held roster stays.
  KeySet locals, groups;
  for (const auto& [id, local] : app.molecule_locals) locals.insert(id);
  for (const groups::MoleculeRoster& m : app.molecules) groups.insert(m.molecule_id);
  for (const network::AttestedGroup& g : load.molecules) {
    if (locals.insert(g.roster.molecule_id).second) app.molecule_locals.emplace_back(g.roster.molecule_id, g.local);
    if (groups.insert(g.roster.molecule_id).second) app.molecules.push_back(g.roster);
  }

  merge_booted(app.booted_contacts, load.booted);
  append_missing(app.bond_offers, load.bond_offers, [](const groups::BondOffer& o) -> const network::Key32& { return o.group_id; });
}

}  // namespace qorvat::app
