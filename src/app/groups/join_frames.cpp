// A friend's Join of a group we hold, and the wrap that answers our own Join
// (opened on the seal worker, the join finished when the tick takes it).

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/record_verify.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/types/contact_lookup.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/era_wrap_intake.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/friend_frames.hpp"
#include "qorvat/app/groups/group_ops.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"

namespace qorvat::app {
namespace {

using groups::Id32;
using logging::LogValue;

std::int64_t join_time_now() { return network::process_time_base().now_ticks(); }

std::optional<Id32> join_own_device(const AppState& app) {
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) return keys->ed25519_public_key();
  return std::nullopt;
}

// Takes the joiner's entry out of this device's offered list of the group;
// false when this device never offered it the group (or the entry was used).
bool consume_offered_party(AppState& app, const Id32& g, const Id32& joiner) {
  groups::MoleculeLocal& local = molecule_local_of(app, g);
  const auto gone = std::erase_if(local.offered, [&](const auto& pair) { return pair.first == joiner; });
  if (gone == 0) return false;
  store_molecule_local(app, g);
  return true;
}

bool waits_for_join_wrap(AppState& app, const Id32& g) {
  const types::FriendshipChains* chains = chains_of_friendship(app, g);
  return chains != nullptr && !chains->lane_root && !chains->history_key && molecule_local_of(app, g).phase == 0;
}

// A party we know from outside the group (us, a friend) acts in the snapshot
// only under the devices we know for it.
void drop_unknown_signers(groups::RosterRecords& r, const groups::DeviceTrust& trust) {
  const auto known_elsewhere = [&](const Id32& party, const Id32& signer) {
    const std::vector<Id32> devices = trust.devices(party);
    return !devices.empty() && std::ranges::find(devices, signer) == devices.end();
  };
  if (r.genesis && known_elsewhere(r.genesis->gen_founder, r.genesis->gen_signer)) r.genesis.reset();
  if (r.title && known_elsewhere(r.title->t_party, r.title->t_signer)) r.title.reset();
  std::erase_if(r.members, [&](const auto& e) { return known_elsewhere(e.second.m_party, e.second.m_signer); });
  std::erase_if(r.leaves, [&](const auto& e) { return known_elsewhere(e.second.l_party, e.second.l_signer); });
  std::erase_if(r.bundles, [&](const auto& e) { return known_elsewhere(e.second.b_party, e.second.b_device); });
  for (auto& [key, history] : r.vouches) {
    std::erase_if(history, [&](const groups::VouchRecord& v) { return known_elsewhere(v.v_voucher, v.v_signer); });
  }
  std::erase_if(r.vouches, [](const auto& e) { return e.second.empty(); });
}

// The offer's snapshot verified into an empty roster: the sponsor's records
// under the sponsor's devices, ours under ours, another party's only under a
// device trusted for it or named by its own member record there; the rest waits.
groups::MoleculeRoster verified_join_snapshot(AppState& app, const groups::BondOffer& offer) {
  std::vector<groups::MoleculeRoster> one{groups::MoleculeRoster{offer.group_id, {}, {}}};
  const groups::DeviceTrust trust = roster_device_trust(app, offer.group_id);
  groups::RosterRecords records = offer.snapshot;
  drop_unknown_signers(records, trust);
  (void)groups::verify_molecule_records(one, 0, std::move(records), trust, join_time_now,
                                        groups::BatchSource::join_snapshot, offer.sponsor);
  return std::move(one.front());
}

void queue_joined_records(AppState& app, const Id32& g, const Id32& sponsor) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  const std::optional<Id32> party = types::party_id(app.identity, false);
  const std::optional<Id32> proof = identity_handle_proof(app);
  if (keys == nullptr || !party) return;
  groups::MoleculeRoster* held = groups::find_roster(std::span<groups::MoleculeRoster>(app.molecules), g);
  groups::RosterRecords mine;
  mine.insert_member(groups::make_member_record(*party, proof.value_or(Id32{}), profile_name_setting(loaded_settings(app)),
                                                Id32{}, sponsor, keys->ed25519(), join_time_now()));
  if (held != nullptr) {
    if (auto bundle = groups::newest_bundle_for_device(held->records, keys->ed25519_public_key())) {
      mine.insert_bundle(std::move(*bundle));
    }
  }
  auto payload = groups::encode_molecule_roster(g, mine, app.clock());
  queue_molecule_records(app, g, payload ? std::optional<base::Bytes>(std::move(*payload)) : std::nullopt);
  // Our roster holds what we tell the others.
  (void)take_molecule_records(app, g, std::move(mine));
}

// Our sponsor serves the group again when the era it sent us whole gave way
// to another of its number: taken while we are still on the era we joined at
// and from a wrap stamped after the one we joined by, so that a replayed or
// late wrap never rolls the group back.
void take_join_era_again(AppState& app, const JoinWrapOpened& o, std::size_t contact) {
  const Id32& g = o.group;
  types::FriendshipChains* chains = chains_of_friendship(app, g);
  const auto joined = std::ranges::find(app.join_wraps_taken, g, &JoinWrapTaken::group);
  const bool sponsor = joined != app.join_wraps_taken.end() && app.contacts[contact].id == joined->sponsor;
  const std::uint8_t phase = molecule_local_of(app, g).phase;
  const bool on_join_era = chains != nullptr && chains->lane_root && !chains->retired && (phase == 1 || phase == 2) &&
                           o.era >= chains->era_index && o.lineage == chains->era_lineage;
  if (!sponsor || !on_join_era || o.row_time <= joined->row_time) {
    logging::info("MOLECULE: join wrap for {} while already joined \u2014 ignored", {hex4(g)});
    return;
  }
  if (!o.secret || o.secret->size() != 64) {
    logging::info("MOLECULE: join wrap for {} while already joined does not open to an era \u2014 ignored", {hex4(g)});
    return;
  }
  const base::SecretBytes& opened = *o.secret;
  types::PendingEra served;
  served.index = o.era;
  served.root = types::Key32(std::span<const std::uint8_t, 32>(opened.data(), 32));
  served.history_key = types::Key32(std::span<const std::uint8_t, 32>(opened.data() + 32, 32));
  served.tag = types::era_tag_of_key(served.root.span());
  if (served.root == *chains->lane_root) {
    logging::info("MOLECULE: join wrap for {} while already joined \u2014 ignored", {hex4(g)});
    return;
  }
  joined->row_time = o.row_time;
  chains->pending = std::move(served);
  const std::size_t pendings = chains->pending_rows.size();
  const auto cut = types::rotate_era(*chains, network::process_time_base(), app.clock());
  if (!cut) return;
  logging::info("MOLECULE: {} served again at era {} by its sponsor \u2014 the era we joined at gave way; {} "
                "pending(s) re-serve on the kept lane",
                {hex4(g), LogValue::of_unsigned(o.era), LogValue::of_unsigned(pendings)});
  requeue_dropped_records(app, g, cut->dropped);
  save_molecule_state(app, g);
}

// The opened join wrap against the group and the offer as they are now.
void finish_join_wrap(AppState& app, const JoinWrapOpened& o) {
  const LogValue c = hex4(o.sponsor);
  const Id32& g = o.group;
  const std::optional<std::size_t> contact = types::contact_index_by_id(app.contacts, o.sponsor);
  if (!contact) {
    logging::info("MOLECULE: wrap from {} for {} \u2014 the sponsor is no longer a contact; dropped", {c, hex4(g)});
    return;
  }
  const Id32& sponsor = app.contacts[*contact].identity_key;
  const auto at = std::ranges::find_if(app.bond_offers, [&](const groups::BondOffer& offer) {
    return offer.group_id == g && offer.sponsor == sponsor && offer.accepted;
  });
  if (at == app.bond_offers.end()) {
    logging::info("MOLECULE: wrap from {} but no parked offer from them \u2014 ignored", {c});
    return;
  }
  const groups::BondOffer taken = *at;
  // A replayed or late wrap never rolls a joined group back to its join era.
  if (!waits_for_join_wrap(app, g)) {
    take_join_era_again(app, o, *contact);
    return;
  }
  if (!o.secret) {
    logging::info("MOLECULE: wrap from {} for {} does not open against our bundle \u2014 ignored", {c, hex4(g)});
    return;
  }
  const base::SecretBytes& opened = *o.secret;
  if (opened.size() != 64) {
    logging::info("MOLECULE: join wrap for {} must carry the era whole (got {} bytes) \u2014 ignored",
                  {hex4(g), LogValue::of_unsigned(opened.size())});
    return;
  }
  groups::MoleculeRoster roster = verified_join_snapshot(app, taken);
  if (!groups::is_standing(roster.records, taken.sponsor)) {
    logging::info("MOLECULE: join wrap for {} \u2014 the sponsor does not stand in its verified snapshot; ignored",
                  {hex4(g)});
    return;
  }
  types::FriendshipChains& current = *chains_of_friendship(app, g);
  const types::Key32 lane_root(std::span<const std::uint8_t, 32>(opened.data(), 32));
  const types::Key32 history_key(std::span<const std::uint8_t, 32>(opened.data() + 32, 32));
  std::vector<types::KemSet> secrets = std::move(current.kem_sets);
  current.kem_sets.clear();
  const std::vector<Id32> members = groups::chain_ids_matching(roster.records);
  types::FriendshipChains joined = groups::new_molecule(g, members, lane_root, history_key, o.era, o.lineage, join_time_now());
  joined.kem_sets = std::move(secrets);
  groups::remove_molecule(app.friendships, g);
  app.friendships.emplace_back(g, std::move(joined));
  if (std::ranges::find(app.conversations, g, &conversation::Conversation::token) == app.conversations.end()) {
    app.conversations.push_back(groups::new_group_conversation(g, members));
  }
  groups::remove_held_roster(app.molecules, g);
  app.molecules.push_back(std::move(roster));
  // The records the sponsor's answer added (our vouch): the group row that
  // spreads them went out under an era we may never hold.
  if (o.records) {
    if (auto added = groups::decode_molecule_roster(*o.records); added && added->molecule_id == g) {
      (void)take_molecule_records(app, g, std::move(added->records));
    }
  }
  std::erase_if(app.join_wraps_taken, [&](const JoinWrapTaken& t) { return t.group == g; });
  app.join_wraps_taken.push_back(JoinWrapTaken{g, o.sponsor, o.row_time});
  mark_molecule_joined(app, g);
  (void)sync_molecule_participants(app, g);
  write_molecule_index(app, g);
  persist_molecule_chains(app, g);
  if (app.identity.user_identity_seed && join_own_device(app)) queue_joined_records(app, g, taken.sponsor);
  logging::info("MOLECULE: joined \"{}\" ({}) via {} at era {}",
                {LogValue::of_text(groups::held_title(taken.snapshot)), hex4(g), c, LogValue::of_unsigned(o.era)});
}

}  // namespace

void on_join_frame(AppState& app, const MoleculeFrameIn& in) {
  if (in.contact >= app.contacts.size()) return;
  const types::Contact& contact = app.contacts[in.contact];
  const LogValue c = hex4(contact.id);
  const Id32 joiner = contact.identity_key;
  if (!in.frame->records) {
    logging::info("MOLECULE: join from {} without records \u2014 ignored", {c});
    return;
  }
  auto decoded = groups::decode_molecule_roster(*in.frame->records);
  if (!decoded) {
    logging::info("MOLECULE: join records from {} failed verified read: {} \u2014 ignored",
                  {c, LogValue::of_text(decoded.error())});
    return;
  }
  const Id32 g = decoded->molecule_id;
  if (groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g) == nullptr) {
    logging::info("MOLECULE: join from {} for {} \u2014 we do not hold that group; ignored", {c, hex4(g)});
    return;
  }
  const auto m = decoded->records.members.find(joiner);
  if (m == decoded->records.members.end()) {
    logging::info("MOLECULE: join from {} carries no member record for the sender \u2014 ignored", {c});
    return;
  }
  if (!contact_holds_device(contact, m->second.m_signer) || !groups::member_signature_ok(m->second)) {
    logging::info("MOLECULE: join from {} \u2014 member record not signed by one of their folded devices; ignored", {c});
    return;
  }
  const std::vector<groups::BundleRecord> bundles = verified_party_bundles(decoded->records, joiner, app, in.contact);
  if (bundles.empty()) {
    logging::info("MOLECULE: join from {} carries no verifiable bundle \u2014 ignored", {c});
    return;
  }
  const std::optional<Id32> party = types::party_id(app.identity, contact.sibling);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!party || keys == nullptr || !app.identity.user_identity_seed) return;
  if (!standing_member(app, g, *party)) {
    logging::info("MOLECULE: join from {} for {} \u2014 we are not standing; cannot vouch", {c, hex4(g)});
    return;
  }
  // Only the friend this device offered the group to, and only once.
  if (!consume_offered_party(app, g, joiner)) {
    logging::info("MOLECULE: join from {} for {} \u2014 not offered from this device; ignored", {c, hex4(g)});
    return;
  }
  const groups::VouchRecord vouch = groups::make_vouch_record(*party, joiner, keys->ed25519(), join_time_now());
  groups::RosterRecords delta;
  groups::MoleculeRoster* held = groups::find_roster(std::span<groups::MoleculeRoster>(app.molecules), g);
  for (groups::RosterRecords* r : {&delta, &held->records}) {
    r->insert_member(m->second);
    for (const groups::BundleRecord& b : bundles) r->insert_bundle(b);
    r->insert_vouch(vouch);
  }
  (void)sync_molecule_participants(app, g);
  write_molecule_index(app, g);
  held = groups::find_roster(std::span<groups::MoleculeRoster>(app.molecules), g);
  const bool from_genesis = held->records.genesis && held->records.genesis->gen_from_genesis;
  const bool stands = groups::is_standing(held->records, joiner);
  auto payload = groups::encode_molecule_roster(g, delta, app.clock());
  const std::optional<base::Bytes> delta_document =
      payload ? std::optional<base::Bytes>(*payload) : std::optional<base::Bytes>();
  queue_molecule_records(app, g, payload ? std::move(*payload) : base::Bytes{});
  // A member record older than the joiner's leave does not make it stand: no keys.
  if (!stands) {
    logging::info("MOLECULE: join from {} for {} \u2014 the joiner does not stand after the merge; no keys sent",
                  {c, hex4(g)});
    return;
  }
  // The joiner gets the era the members go on in: a from-join group moves to
  // a new one, a from-genesis group serves the current one whole.
  MintJoiner answer{in.contact, bundles, delta_document};
  if (from_genesis) {
    serve_molecule_era(app, g, std::move(answer));
  } else {
    mint_molecule_era(app, g, std::move(answer));
  }
}

void on_join_wrap_frame(AppState& app, const MoleculeFrameIn& in) {
  const LogValue c = in.contact < app.contacts.size() ? hex4(app.contacts[in.contact].id) : LogValue::of_text("");
  if (!in.frame->wrap || in.era_keys == nullptr) {
    logging::info("MOLECULE: wrap from {} without its typed fields \u2014 ignored", {c});
    return;
  }
  const conversation::GroupWrap& w = *in.frame->wrap;
  const std::optional<Id32> device = join_own_device(app);
  if (!device || *device != w.recipient) return;
  // The sponsor's accepted offer whose group record holds the bundle the wrap names.
  const auto names_bundle = [&](const groups::BondOffer& o) {
    const types::FriendshipChains* chains = chains_of_friendship(app, o.group_id);
    return chains != nullptr && std::ranges::any_of(chains->kem_sets, [&](const types::KemSet& s) {
             return s.bundle_id == w.bundle;
           });
  };
  const groups::BondOffer* offer = nullptr;
  if (in.contact < app.contacts.size()) {
    const Id32& sponsor = app.contacts[in.contact].identity_key;
    const auto at = std::ranges::find_if(app.bond_offers, [&](const groups::BondOffer& o) {
      return o.sponsor == sponsor && o.accepted && names_bundle(o);
    });
    if (at != app.bond_offers.end()) offer = &*at;
  }
  if (offer == nullptr) {
    logging::info("MOLECULE: wrap from {} but no parked offer from them \u2014 ignored", {c});
    return;
  }
  const Id32 g = offer->group_id;
  // The decapsulations run on the seal worker; the tick finishes the join.
  app.join_wrap_opens.push_back(g);
  JoinWrapOpened opened{.group = g,
                        .sponsor = app.contacts[in.contact].id,
                        .era = w.era,
                        .lineage = w.lineage,
                        .records = in.frame->records,
                        .row_time = in.row_time};
  post_wrap_open(app, std::move(opened), chains_of_friendship(app, g), w, *in.era_keys, *device);
}

void take_join_wrap_opened(AppState& app, JoinWrapOpened opened) {
  forget_wrap_open(app.join_wrap_opens, opened.group);
  finish_join_wrap(app, opened);
  settle_after_wrap(app, opened.group);
}

}  // namespace qorvat::app
