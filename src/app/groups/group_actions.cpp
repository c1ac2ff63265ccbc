// Offering, binding, leaving, renaming and the local toggles, and the seams
// the screens press them through.

#include "qorvat/app/groups/group_actions.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/friend_frames.hpp"
#include "qorvat/app/groups/group_ops.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/reach/member_tokens.hpp"

namespace qorvat::app {
namespace {

using conversation::MoleculeFrameKind;
using groups::Id32;
using logging::LogValue;

// Dates the signed records (member, bundle, leave, title). The frames that carry them are stamped
// by post_stamp instead, which follows the friendship's own order.
std::int64_t action_time_now() { return network::process_time_base().now_ticks(); }

// Points into app.molecules, or is null when the group is not held. Adding or removing a roster
// can leave the pointer dangling, so look it up again after such a change.
groups::MoleculeRoster* action_roster(AppState& app, const Id32& group) {
  return groups::find_roster(std::span<groups::MoleculeRoster>(app.molecules), group);
}

LogValue offer_sent_text(bool sent) { return LogValue::of_text(sent ? "sent" : "NOT sent \u2014 the next edge retries"); }

// A molecule frame for one friend: no body, our party as its sender, the document as its payload.
ChatMessage molecule_friend_frame(MoleculeFrameKind kind, const Id32& sender, base::Bytes payload, std::int64_t time) {
  ChatMessage m;
  m.timestamp = time;
  // The block is optional and must exist before its fields are set. No wrap is put in it:
  // receivers of these frames read the document from records.
  m.group = conversation::GroupBlock{};
  m.group->sender = sender;
  m.group->records = std::move(payload);
  m.control = conversation::molecule_frame_control(kind);
  return m;
}

// The document of one record set without genesis, for a Records row.
std::optional<base::Bytes> single_records_document(AppState& app, const Id32& group, const groups::RosterRecords& only) {
  auto document = groups::encode_molecule_roster(group, only, app.clock());
  if (!document) return std::nullopt;
  return std::move(*document);
}

// The pointer is into app.bond_offers and lasts only as long as that list is unchanged, which is
// why bind_target copies the offer out.
const groups::BondOffer* parked_offer_of(const AppState& app, const Id32& group) {
  const auto at = std::ranges::find(app.bond_offers, group, &groups::BondOffer::group_id);
  return at == app.bond_offers.end() ? nullptr : &*at;
}

}  // namespace

// Remembers that this device offered the group to the party. When the party's Join arrives,
// on_join_frame uses the entry up, and a Join without one is ignored.
void note_molecule_offer(AppState& app, const Id32& group, const Id32& party, std::int64_t time) {
  groups::MoleculeLocal& local = molecule_local_of(app, group);
  // Drops an earlier entry first, so a repeated offer leaves one entry with the newer time and
  // permits one Join, not two.
  std::erase_if(local.offered, [&](const auto& pair) { return pair.first == party; });
  local.offered.emplace_back(party, time);
  store_molecule_local(app, group);
}

void offer_molecule(AppState& app, const Id32& group, std::size_t contact) {
  if (contact >= app.contacts.size()) return;
  if (app.contacts[contact].sibling) {
    logging::info("MOLECULE: a sibling is already every group we are \u2014 offer refused");
    return;
  }
  const std::optional<Id32> party = types::party_id(app.identity, false);
  if (!party) return;
  groups::MoleculeRoster* roster = action_roster(app, group);
  if (roster == nullptr) {
    logging::info("MOLECULE: no roster for {} \u2014 cannot offer", {hex4(group)});
    return;
  }
  if (!groups::is_standing(roster->records, *party)) {
    logging::info("MOLECULE: not standing in {} \u2014 cannot offer", {hex4(group)});
    return;
  }
  // Encoded before the conversation is touched: if it fails, no offer row appears for a frame that
  // was never made.
  auto snapshot = groups::encode_molecule_roster(group, roster->records, app.clock());
  if (!snapshot) {
    logging::info("MOLECULE: roster snapshot for {} failed to encode: {}", {hex4(group), LogValue::of_text(snapshot.error())});
    return;
  }
  // One stamp serves the row, the frame and the offered entry, so the three agree on when the
  // offer was made.
  const std::int64_t t = post_stamp(app);
  if (conversation::Conversation* conv = materialize_conversation(app, contact)) {
    conversation::MessageRow row;
    row.timestamp = t;
    row.is_outgoing = true;
    row.notified = true;
    row.control = conversation::molecule_frame_control(MoleculeFrameKind::Offer);
    conversation::merge_message_row(*conv, std::move(row));
  }
  persist_conversation_rows(app, contact, {});
  const bool sent = send_molecule_frame(app, contact, molecule_friend_frame(MoleculeFrameKind::Offer, *party, std::move(*snapshot), t));
  // Noted even when the send failed, because the held frame may still reach the friend later and
  // their Join must then find the entry. The key is the contact's identity_key, the same value
  // on_join_frame looks up.
  note_molecule_offer(app, group, app.contacts[contact].identity_key, t);
  logging::info("MOLECULE: offer for {} {} to {}", {hex4(group), offer_sent_text(sent), hex4(app.contacts[contact].id)});
}

namespace {

// Whom a bind of the group's parked offer goes to: a copy of the offer and the
// sponsor's contact, or none after the refusal's line (silent without keys).
struct BindTarget {
  groups::BondOffer offer;
  std::size_t contact = 0;
  Id32 party{};
};

// Runs twice for one bind: at the press, and again in finish_join, since the offer, the contacts
// or the keys may have changed while the worker was busy.
std::optional<BindTarget> bind_target(AppState& app, const Id32& group) {
  const groups::BondOffer* parked = parked_offer_of(app, group);
  if (parked == nullptr) {
    logging::info("MOLECULE: join of {} \u2014 no parked offer", {hex4(group)});
    return std::nullopt;
  }
  BindTarget t{*parked, 0, {}};
  // A group whose keys we hold is joined; its record is never replaced by a keyless one.
  const types::FriendshipChains* held = chains_of_friendship(app, group);
  // Accepted alone does not count as joined. After a Join went out, the offer is accepted but
  // there is neither a roster nor a lane_root until the wrap opens, so the user can press again
  // and send a new Join.
  if ((t.offer.accepted && action_roster(app, group) != nullptr) || (held != nullptr && held->lane_root)) {
    logging::info("MOLECULE: join of {} \u2014 already joined", {hex4(group)});
    return std::nullopt;
  }
  const auto sponsor = std::ranges::find_if(app.contacts, [&](const types::Contact& c) {
    return c.identity_key == t.offer.sponsor && !c.sibling;
  });
  if (sponsor == app.contacts.end()) {
    logging::info("MOLECULE: join of {} \u2014 the sponsor is no longer a contact; offer expired", {hex4(group)});
    return std::nullopt;
  }
  // An index, good only while app.contacts keeps its order, so it is used at once and not carried
  // across the worker's job.
  t.contact = static_cast<std::size_t>(sponsor - app.contacts.begin());
  const std::optional<Id32> party = types::party_id(app.identity, false);
  if (app.services->device_keys() == nullptr || !app.identity.user_identity_seed || !party) return std::nullopt;
  t.party = *party;
  return t;
}

// Changes the offers in memory only. finish_join writes them to storage once the Join is made, so
// a bind cut short leaves no accepted mark behind.
void set_offers_accepted(AppState& app, const Id32& group, bool accepted) {
  for (groups::BondOffer& o : app.bond_offers) {
    if (o.group_id == group) o.accepted = accepted;
  }
}

// The bind was not made: the offer and the phase as they were before the press.
void put_back(AppState& app, const JoinDraft& draft) {
  set_offers_accepted(app, draft.group, draft.was_accepted);
  // A draft without a phase means the group had no local entry before the press. The entry made by
  // the press is then removed, not just reset.
  if (draft.phase) {
    molecule_local_of(app, draft.group).phase = *draft.phase;
  } else {
    std::erase_if(app.molecule_locals, [&](const auto& l) { return l.first == draft.group; });
  }
}

}  // namespace

// First half of a bind: marks the group as binding and has the worker make the key pairs.
// finish_join does the rest with the result. app.joinings holds one draft per bind under way, so a
// second press meanwhile does nothing.
void join_molecule(AppState& app, const Id32& group) {
  // A bind of this group is being made.
  if (std::ranges::find(app.joinings, group, &JoinDraft::group) != app.joinings.end()) return;
  const std::optional<BindTarget> target = bind_target(app, group);
  if (!target) return;
  // The state is saved before the lines below overwrite it; put_back restores from this draft. The
  // phase is looked up with a plain find, because molecule_local_of would create the entry whose
  // absence matters.
  JoinDraft draft{group, target->offer.accepted, std::nullopt};
  if (const auto local = std::ranges::find(app.molecule_locals, group, &std::pair<Id32, groups::MoleculeLocal>::first);
      local != app.molecule_locals.end()) {
    draft.phase = local->second.phase;
  }
  // "binding…" from the press on; stored once the Join is made.
  set_offers_accepted(app, group, true);
  molecule_local_of(app, group).phase = 0;
  app.joinings.push_back(draft);
  // The post-quantum key pairs of our bundle take the worker.
  post_molecule_job(app, [group]() -> MoleculeJobResult {
    return BundleMaterial{group, 0, crypto::clutch::generate_era_ephemerals(0, 0), BundleUse::join};
  });
}

// Second half of a bind, run with the worker's key material. It signs our member and bundle
// records, sets up a chain record without keys, sends the Join to the sponsor and stores the
// result. The group becomes usable only when the sponsor's wrap opens.
void finish_join(AppState& app, BundleMaterial made) {
  const Id32 group = made.group;
  const auto at = std::ranges::find(app.joinings, group, &JoinDraft::group);
  if (at == app.joinings.end()) return;
  // Copied before the erase, which would leave a reference into the list dangling.
  const JoinDraft draft = *at;
  app.joinings.erase(at);
  // As before the press while the checks run: an offer accepted by the press alone is no join.
  put_back(app, draft);
  // Must follow put_back. With the press's accepted mark still set, a group whose roster we hold
  // would be refused here as already joined.
  const std::optional<BindTarget> target = bind_target(app, group);
  if (!target) return;
  const groups::BondOffer& offer = target->offer;
  const std::size_t contact = target->contact;
  const Id32& party = target->party;
  const zemk::DeviceSigner* keys = app.services->device_keys();
  const std::string name = profile_name_setting(loaded_settings(app));
  const types::EraEphemeral& material = made.material;
  groups::BundleRecord bundle = groups::make_bundle_record(party, 0, material, keys->ed25519(), action_time_now());
  groups::MemberRecord member = groups::make_member_record(party, identity_handle_proof(app).value_or(Id32{}), name,
                                                           Id32{}, offer.sponsor, keys->ed25519(), action_time_now());
  const Id32 lineage = offer.snapshot.genesis ? offer.snapshot.genesis->molecule_id : Id32{};
  types::FriendshipChains chains = groups::new_molecule(group, groups::chain_ids_matching(offer.snapshot), types::Key32{},
                                                        types::Key32{}, 0, lineage, action_time_now());
  // No keys until the wrap opens: the pump holds our sends ("no root held").
  chains.lane_root.reset();
  chains.history_key.reset();
  // The secrets that match the bundle's public keys. on_join_wrap_frame finds the group by this
  // set's bundle id, so without it the sponsor's answer would match no offer.
  types::push_kem_set(chains, groups::make_bundle_secrets(material, 0));
  // Clears out an older record of the group first, so that lookups by group id meet only the new
  // one.
  delete_molecule_chains(app, group);
  app.friendships.emplace_back(group, std::move(chains));

  // The sponsor needs both records: on_join_frame ignores a Join without a member record for the
  // sender, or without a bundle it can verify.
  groups::RosterRecords join_records;
  join_records.insert_member(std::move(member));
  join_records.insert_bundle(std::move(bundle));
  auto document = groups::encode_molecule_roster(group, join_records, app.clock());
  if (!document) {
    logging::info("MOLECULE: join records for {} failed to encode: {}", {hex4(group), LogValue::of_text(document.error())});
    return;
  }
  // A frame the friendship cannot carry now is held and goes out on its next edge.
  const bool sent = send_molecule_frame(
      app, contact, molecule_friend_frame(MoleculeFrameKind::Join, party, std::move(*document), post_stamp(app)));
  // Phase 0, together with the missing lane_root and history_key, is what waits_for_join_wrap
  // tests before a first wrap is accepted.
  clear_molecule_phase(app, group);
  persist_molecule_chains(app, group);
  for (groups::BondOffer& o : app.bond_offers) {
    if (o.group_id != group) continue;
    // put_back has undone the press's mark, so it is set again here, now that the Join exists, and
    // stored. finish_join_wrap considers only accepted offers.
    o.accepted = true;
    if (app.storage) (void)groups::encode_bond_offer(o, *app.storage, app.clock());
  }
  logging::info("MOLECULE: join of {} {} to {} \u2014 waiting for the wrap",
                {hex4(group), offer_sent_text(sent), hex4(app.contacts[contact].id)});
}

// Returns false with nothing changed when the seed, party, device keys or roster are missing.
// Otherwise our leave is in the roster at once, and the chains stay for a while if others still
// stand.
bool leave_molecule(AppState& app, const Id32& group) {
  if (!app.identity.user_identity_seed) return false;
  const std::optional<Id32> party = types::party_id(app.identity, false);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!party || keys == nullptr) return false;
  groups::MoleculeRoster* roster = action_roster(app, group);
  if (roster == nullptr) return false;
  // Dated as peers judge it (the program time), and after our own member record.
  std::int64_t osc = action_time_now();
  if (const auto m = roster->records.members.find(*party); m != roster->records.members.end()) {
    // With the clock at 500 and a member record dated 700, the leave is dated 701. Dated 500, it
    // would be older than the membership it is meant to end.
    osc = std::max(osc, m->second.m_osc + 1);
  }
  groups::LeaveRecord leave{*party, osc, {}, keys->ed25519_public_key()};
  leave.l_sig = groups::sign_record_message(keys->ed25519(), groups::leave_record_message(leave));
  // Read before our leave goes in, so we are still in the list; alone is true when nobody but us
  // stands, and also for an empty list.
  const std::vector<Id32> standing = groups::chain_ids_matching(roster->records);
  const bool alone = std::ranges::all_of(standing, [&](const Id32& p) { return p == *party; });
  groups::RosterRecords only;
  only.insert_leave(leave);
  // Made from a set holding just the leave, and before the record is moved into the roster below.
  std::optional<base::Bytes> document = single_records_document(app, group, only);
  roster->records.insert_leave(std::move(leave));
  (void)sync_molecule_participants(app, group);
  write_molecule_index(app, group);
  molecule_local_of(app, group).phase = 3;
  store_molecule_local(app, group);
  // With nobody left to acknowledge the leave, waiting would keep the root for good, so the chains
  // go now. Otherwise they are still needed to carry the leave record out.
  if (alone) {
    delete_molecule_chains(app, group);
    logging::info("MOLECULE: left {} \u2014 alone, root zeroized at once", {hex4(group)});
  } else {
    queue_molecule_records(app, group, std::move(document));
    logging::info("MOLECULE: leaving {} \u2014 leave record posted; the root dies on its first ACK", {hex4(group)});
  }
  // sync_molecule_participants already derived the tokens, but before the chains could be deleted,
  // so they are derived once more from the final state.
  sync::derive_member_device_tokens(app);
  return true;
}

// Surrounding white space is cut off, and a title that is empty after that changes nothing.
void rename_molecule(AppState& app, const Id32& group, std::string_view typed) {
  const std::string title(base::trim_white_space(typed));
  if (title.empty() || !app.identity.user_identity_seed) return;
  const std::optional<Id32> party = types::party_id(app.identity, false);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!party || keys == nullptr) return;
  groups::MoleculeRoster* roster = action_roster(app, group);
  if (roster == nullptr) return;
  groups::TitleRecord record{*party, title, action_time_now(), {}, keys->ed25519_public_key()};
  record.t_sig = groups::sign_record_message(keys->ed25519(), groups::title_record_message(record));
  // The later title wins and a tie goes to the one held: against a title dated 900, ours dated 900
  // or 850 is dropped without a log line, and neither the roster nor the queue changes.
  if (roster->records.title && roster->records.title->t_osc >= record.t_osc) return;
  // Copied here because the record is moved into the outgoing set just below.
  roster->records.title = record;
  write_molecule_index(app, group);
  groups::RosterRecords only;
  only.title = std::move(record);
  queue_molecule_records(app, group, single_records_document(app, group, only));
  logging::info("MOLECULE: {} renamed \"{}\"", {hex4(group), LogValue::of_text(title)});
}

// Touches our local entry alone; no record is signed or queued for the other members.
void toggle_molecule_muted(AppState& app, const Id32& group) {
  groups::MoleculeLocal& local = molecule_local_of(app, group);
  local.muted = !local.muted;
  store_molecule_local(app, group);
}

void clear_molecule_phase(AppState& app, const Id32& group) {
  molecule_local_of(app, group).phase = 0;
  store_molecule_local(app, group);
}


}  // namespace qorvat::app
