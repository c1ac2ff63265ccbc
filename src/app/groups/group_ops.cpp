/*
 * Keeps what the app derives from a group's roster in step with its standing members, and holds
 * small helpers for the join and settings paths. sync_molecule_participants is meant to run after
 * a roster change: it updates the conversation's and the chains' party lists, derives the device
 * tokens again and asks for members whose devices are not known yet. The helpers pick a contact's
 * verified bundles, mark a group joined and read the profile name.
 */
#include "qorvat/app/groups/group_ops.hpp"

#include <algorithm>

#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/reach/member_tokens.hpp"

namespace qorvat::app {

using groups::Id32;

// True only when the conversation's list was replaced. A change to the chains' list alone, or a
// missing roster, gives false.
bool sync_molecule_participants(AppState& app, const Id32& group) {
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  if (roster == nullptr) return false;
  const std::vector<Id32> standing = groups::chain_ids_matching(roster->records);
  std::vector<Id32> proofs;
  for (const Id32& party : standing) {
    if (const auto m = roster->records.members.find(party); m != roster->records.members.end()) {
      proofs.push_back(m->second.m_proof);
    }
  }
  bool replaced = false;
  if (const auto conv = find_conversation_by_token(app.conversations, group);
      conv && app.conversations[*conv].keyed_by_token) {
    std::vector<Id32>& list = app.conversations[*conv].participants;
    if (list != standing) {
      list = standing;
      replaced = true;
    }
  }
  // The chat layer takes the group's frames only from (and for) the parties
  // its chains list: they follow the standing members too.
  // A device that left keeps itself listed while it holds the chains: its
  // leave still goes out under them.
  if (types::FriendshipChains* chains = chains_of_friendship(app, group); chains != nullptr && chains->group) {
    std::vector<Id32> listed = standing;
    const std::optional<Id32> ours = types::party_id(app.identity, false);
    // We are put back only if the chains already listed us. The search and the insert rely on a
    // sorted list: with A and C standing and ourselves B, the result is A, B, C.
    if (ours && std::ranges::find(chains->participants, *ours) != chains->participants.end() &&
        !std::ranges::binary_search(listed, *ours)) {
      listed.insert(std::ranges::upper_bound(listed, *ours), *ours);
    }
    if (chains->participants != listed) chains->participants = std::move(listed);
  }
  sync::derive_member_device_tokens(app);
  const std::optional<Id32> own = app.identity.user_identity_seed ? identity_handle_proof(app) : std::nullopt;
  std::vector<std::array<std::uint8_t, 32>> unknown;
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  for (const Id32& proof : proofs) {
    // Without a seed, own is empty and equals no proof, so nothing is skipped here.
    if (own == proof) continue;
    // A fetch under way reports soon; asking again would start another.
    if (fold_awaited(app, proof, now)) continue;
    if (std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.identity_hash == proof; })) continue;
    if (std::ranges::any_of(app.folded_peers, [&](const FoldedPeer& p) { return p.identity == proof; })) continue;
    // Two parties may show the same proof; it is asked for once.
    if (std::ranges::find(unknown, proof) == unknown.end()) unknown.push_back(proof);
  }
  if (!unknown.empty() && app.fleet_refresh) app.fleet_refresh(std::move(unknown));
  return replaced;
}

// Two checks work together: the signature shows that the bundle's device made it, and
// contact_holds_device ties that device to the contact. An index out of range throws, so callers
// check it first. An empty result makes on_join_frame ignore the Join.
std::vector<groups::BundleRecord> verified_party_bundles(const groups::RosterRecords& records, const Id32& party,
                                                         const AppState& app, std::size_t contact) {
  std::vector<groups::BundleRecord> out;
  const types::Contact& c = app.contacts.at(contact);
  for (const auto& [key, bundle] : records.bundles) {
    if (bundle.b_party == party && contact_holds_device(c, bundle.b_device) && groups::bundle_signature_ok(bundle)) {
      out.push_back(bundle);
    }
  }
  return out;
}

// Leaving phase 0 also means that a later wrap no longer counts as the first one; it goes to
// take_join_era_again, which accepts phases 1 and 2.
void mark_molecule_joined(AppState& app, const Id32& group) {
  molecule_local_of(app, group).phase = 1;
  store_molecule_local(app, group);
}

// A name that was never set comes back as empty text, not as an error.
std::string profile_name_setting(const storage::FleetSettings* settings) {
  return setting_text(settings, settings_key::profile_name).value_or(std::string());
}

}  // namespace qorvat::app
