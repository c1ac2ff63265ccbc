// The dispatch of a received molecule frame, the Offer and the Records row.
// The era wrap inside the group is in era_wrap_intake.cpp, the Join and the
// wrap that answers it in join_frames.cpp.

#include "qorvat/app/groups/frame_handling.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/member_acks.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/departures.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/group_ops.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"

namespace qorvat::app {
namespace {

using conversation::MoleculeFrameKind;
using groups::Id32;
using logging::LogValue;

// Routes received molecule frames by kind and by whether they landed in a group conversation, and
// handles the Offer and Records kinds. An offer is decoded and checked, then merged if the group
// is already held, or parked until the user consents by joining. A Records row is merged into the
// held roster; who stood before and whether the sender is a newcomer are noted ahead of the merge,
// because they can't be told afterwards. Those notes then drive the reply to a newcomer and the
// handling of departures.
const char* frame_kind_name(MoleculeFrameKind kind) {
  switch (kind) {
    case MoleculeFrameKind::Offer: return "Offer";
    case MoleculeFrameKind::Join: return "Join";
    case MoleculeFrameKind::Wrap: return "Wrap";
    case MoleculeFrameKind::Records: return "Records";
  }
  return "?";
}

// An index past the contact list gives an empty text, so handlers can log a sender without
// checking it first.
LogValue frame_contact_text(const AppState& app, std::size_t contact) {
  return contact < app.contacts.size() ? hex4(app.contacts[contact].id) : LogValue::of_text("");
}

void merge_held_offer(AppState& app, const MoleculeFrameIn& in, const Id32& g, const Id32& sponsor,
                 groups::RosterRecords records) {
  // Only a member who stands in the roster we hold tells us about it.
  if (!standing_member(app, g, sponsor)) {
    logging::info("MOLECULE: offer for held group {} from {} \u2014 the sender is not standing here; ignored",
                  {hex4(g), frame_contact_text(app, in.contact)});
    return;
  }
  // The participant sync runs just when take_molecule_records returns false, and the index is
  // written here only if that sync then changed something.
  if (!take_molecule_records(app, g, std::move(records)) && sync_molecule_participants(app, g)) {
    write_molecule_index(app, g);
  }
  logging::info("MOLECULE: offer for held group {} from {} merged as records", {hex4(g), frame_contact_text(app, in.contact)});
}

void park_offer_frame(AppState& app, const MoleculeFrameIn& in, const Id32& g, const Id32& sponsor,
                groups::RosterRecords records, const std::string& title) {
  // Counted before the records are moved into the offer.
  const std::size_t standing = groups::chain_ids_matching(records).size();
  // At most one offer per group is kept; a newer one replaces the older, whoever sent it.
  std::erase_if(app.bond_offers, [&](const groups::BondOffer& o) { return o.group_id == g; });
  app.bond_offers.push_back(groups::BondOffer{g, std::move(records), sponsor, in.row_time, false});
  // The offer is already in memory, so without storage, or when parking fails, it can still be
  // used in this run.
  if (app.storage) {
    if (auto parked = groups::park_bond_offer(app.bond_offers.back(), *app.storage, app.clock()); !parked) {
      logging::info("MOLECULE: offer park failed for {}: {}",
                    {hex4(g), LogValue::of_text(yelb::yelb_error_fmt(parked.error()))});
    }
  }
  logging::info("MOLECULE: offered \"{}\" ({}) by {} \u2014 {} standing \u2014 Join is the consent",
                {LogValue::of_text(title), hex4(g), frame_contact_text(app, in.contact), LogValue::of_unsigned(standing)});
}

// The member record a joiner makes once its join wrap opened, newer than any
// we held for it and sent in its own row: the time of that record, else none.
std::optional<std::int64_t> joined_record_time(const AppState& app, const Id32& g, const groups::RosterRecords& incoming,
                                               const Id32& sender) {
  // Must be asked before the merge, which would make the held record as new as the incoming one.
  // Example: held time 100 and incoming 120 gives 120; incoming 100 gives none; no held record
  // gives the incoming time.
  const groups::MoleculeRoster* held = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g);
  const auto m = incoming.members.find(sender);
  if (held == nullptr || m == incoming.members.end()) return std::nullopt;
  const auto h = held->records.members.find(sender);
  if (h != held->records.members.end() && h->second.m_osc >= m->second.m_osc) return std::nullopt;
  return m->second.m_osc;
}

// A joiner holds the group now: the snapshot its sponsor offered may predate
// records of ours the sponsor took later, and our rows that carried them went
// to the members standing then. Our member record and our device's newest
// bundle go to the group again (on the era the row goes out under; a cut-over
// that drops it unacknowledged queues it again for the fresh era). The device
// that vouched for the joiner sends its whole roster instead: the snapshot may
// lack a member who joined after the offer, whose rows never went to the joiner.
void tell_newcomers_our_records(AppState& app, const Id32& g, const Id32& joiner) {
  const std::optional<Id32> party = types::party_id(app.identity, false);
  const std::optional<DeviceKey> device = own_device_key(app);
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g);
  // A device whose own party no longer stands in the group has nothing to announce.
  if (!party || !device || roster == nullptr || !groups::is_standing(roster->records, *party)) return;
  const auto member = roster->records.members.find(*party);
  if (member == roster->records.members.end()) return;
  const auto vouch = roster->records.vouches.find(groups::VouchKey{.voucher = *party, .subject = joiner});
  // The signer is compared with this device, not only with our party. If another device of ours
  // signed the vouch, this one sends just its own records, so the whole roster is not sent by each
  // of our devices.
  const bool sponsor = vouch != roster->records.vouches.end() &&
                       std::ranges::any_of(vouch->second, [&](const groups::VouchRecord& v) { return v.v_signer == *device; });
  groups::RosterRecords ours;
  if (!sponsor) {
    // Our member record is always part of the short form; the bundle is added if the roster holds
    // one for this device.
    ours.insert_member(member->second);
    if (auto bundle = groups::newest_bundle_for_device(roster->records, *device)) ours.insert_bundle(std::move(*bundle));
  }
  // An encoding failure ends here without a log line, and nothing is queued.
  auto payload = groups::encode_molecule_roster(g, sponsor ? roster->records : ours, app.clock());
  if (!payload) return;
  queue_molecule_records(app, g, std::move(*payload));
  logging::info(sponsor ? "MOLECULE: a member joined {} through us \u2014 our roster goes to the group again"
                        : "MOLECULE: a member joined {} \u2014 our records go to the group again",
                {hex4(g)});
}

}  // namespace

// Takes the first id in the order chain_ids_matching gives. The answer rests on the records alone,
// so changed records can change the owner. With nobody standing there is none.
std::optional<Id32> era_owner(const groups::RosterRecords& records) {
  const std::vector<Id32> standing = groups::chain_ids_matching(records);
  if (standing.empty()) return std::nullopt;
  return standing.front();
}

void on_molecule_frame(AppState& app, const MoleculeFrameIn& in) {
  if (in.frame == nullptr) return;
  // An index outside the conversation list counts as not inside a group.
  const bool inside = in.conversation < app.conversations.size() && app.conversations[in.conversation].keyed_by_token;
  const bool friendly = in.kind == MoleculeFrameKind::Offer || in.kind == MoleculeFrameKind::Join;
  // Offer and Join belong outside a group conversation and Records inside one. Wrap is accepted in
  // both places, and the place decides which handler it gets.
  if ((friendly && inside) || (in.kind == MoleculeFrameKind::Records && !inside)) {
    logging::info("MOLECULE: {} row from {} landed {} a group conversation \u2014 ignored",
                  {LogValue::of_text(frame_kind_name(in.kind)), frame_contact_text(app, in.contact),
                   LogValue::of_text(inside ? "inside" : "outside")});
    return;
  }
  switch (in.kind) {
    case MoleculeFrameKind::Offer: on_offer_frame(app, in); return;
    case MoleculeFrameKind::Join: on_join_frame(app, in); return;
    case MoleculeFrameKind::Wrap:
      if (inside) {
        on_era_wrap_frame(app, in, app.conversations[in.conversation].token);
      } else {
        on_join_wrap_frame(app, in);
      }
      return;
    // Indexing is in range here, since a Records frame that was not inside has been turned away
    // above.
    case MoleculeFrameKind::Records: on_records_frame(app, in, app.conversations[in.conversation].token); return;
  }
}

void on_offer_frame(AppState& app, const MoleculeFrameIn& in) {
  if (in.contact >= app.contacts.size()) return;
  const LogValue c = frame_contact_text(app, in.contact);
  // An offer's sponsor is the contact it came from, not a name taken from the frame.
  const Id32 sponsor = app.contacts[in.contact].identity_key;
  if (!in.frame->records) {
    logging::info("MOLECULE: offer from {} without a roster snapshot \u2014 refused", {c});
    return;
  }
  auto decoded = groups::decode_molecule_roster(*in.frame->records);
  if (!decoded) {
    logging::info("MOLECULE: offer snapshot from {} failed verified read: {} \u2014 refused",
                  {c, LogValue::of_text(decoded.error())});
    return;
  }
  const Id32 g = decoded->molecule_id;
  // The title is read from a genesis verified against this group id, so a snapshot can't put a
  // title on an id its genesis does not match.
  const std::optional<std::string> title = groups::verified_genesis_title(decoded->records, g);
  if (!title) {
    logging::info("MOLECULE: offer from {} for {} carries no verifiable genesis \u2014 refused", {c, hex4(g)});
    return;
  }
  // Checked against the sender's own snapshot, which is all there is for a group we don't hold.
  // For a held group, merge_held_offer asks again, this time against our roster.
  if (!groups::is_standing(decoded->records, sponsor)) {
    logging::info("MOLECULE: offer from {} for {} \u2014 the sponsor is not standing in its own snapshot; refused",
                  {c, hex4(g)});
    return;
  }
  // Holding the group decides the path: a held one gains records at once, any other is only parked
  // and creates no conversation or chains here.
  if (groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g) != nullptr) {
    merge_held_offer(app, in, g, sponsor, std::move(decoded->records));
  } else {
    park_offer_frame(app, in, g, sponsor, std::move(decoded->records), *title);
  }
}

void on_records_frame(AppState& app, const MoleculeFrameIn& in, const Id32& g) {
  const LogValue c = frame_contact_text(app, in.contact);
  if (!in.frame->records) {
    logging::info("MOLECULE: records row from {} without a payload \u2014 ignored", {c});
    return;
  }
  auto decoded = groups::decode_molecule_roster(*in.frame->records);
  if (!decoded) {
    logging::info("MOLECULE: records payload from {} failed verified read: {} \u2014 ignored",
                  {c, LogValue::of_text(decoded.error())});
    return;
  }
  // The payload names its group itself; it must match the conversation it landed in, or a row sent
  // in one group could change the roster of another.
  if (decoded->molecule_id != g) {
    logging::info("MOLECULE: records payload names {} but landed in {} \u2014 ignored", {hex4(decoded->molecule_id), hex4(g)});
    return;
  }
  if (groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g) == nullptr) {
    logging::info("MOLECULE: records for unheld group {} \u2014 ignored", {hex4(g)});
    return;
  }
  // Taken before the merge, so that after_molecule_departures can compare the earlier standing
  // with the new one.
  const std::vector<Id32> before = standing_in_held(app, g);
  const Id32 sender = in.frame->sender;
  const std::optional<std::int64_t> joined = joined_record_time(app, g, decoded->records, sender);
  const bool changed = merge_molecule_records(app, g, std::move(decoded->records));
  // The sync is tried only if the merge changed nothing. If neither did anything, the row ends
  // below without a reply or a departure check, so a repeated row has no further effect.
  const bool moved = !changed && sync_molecule_participants(app, g);
  if (!changed && !moved) return;
  if (moved) write_molecule_index(app, g);
  logging::info("MOLECULE: {} roster advanced by records from {}", {hex4(g), c});
  // A newcomer is answered only if the merge really took its record: the time now held must equal
  // the one seen in the row. Our own party's rows are left out, or a device would announce itself
  // to its siblings as if someone had joined.
  if (joined && sender != types::party_id(app.identity, false)) {
    const groups::MoleculeRoster* held = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g);
    const auto m = held->records.members.find(sender);
    if (m != held->records.members.end() && m->second.m_osc == *joined) tell_newcomers_our_records(app, g, sender);
  }
  after_molecule_departures(app, g, before);
}

}  // namespace qorvat::app
