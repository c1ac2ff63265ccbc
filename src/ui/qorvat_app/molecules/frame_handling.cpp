// The dispatch of a received molecule frame, the Offer, the era wrap inside
// the group and the Records row. The Join and the wrap that answers it are in
// join_frames.cpp.

#include "qorvat/ui/qorvat_app/molecules/frame_handling.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/member_acks.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/log_ids.hpp"
#include "qorvat/ui/qorvat_app/messaging/lookups.hpp"
#include "qorvat/ui/qorvat_app/messaging/row_persist.hpp"
#include "qorvat/ui/qorvat_app/molecule_state.hpp"
#include "qorvat/ui/qorvat_app/molecules/era_mint.hpp"
#include "qorvat/ui/qorvat_app/molecules/group_ops.hpp"
#include "qorvat/ui/qorvat_app/molecules/roster_trust.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using conversation::MoleculeFrameKind;
using groups::Id32;
using logging::LogValue;

// The fallback after the switch covers a value that is none of the named kinds.
const char* frame_kind_name(MoleculeFrameKind kind) {
  switch (kind) {
    case MoleculeFrameKind::Offer: return "Offer";
    case MoleculeFrameKind::Join: return "Join";
    case MoleculeFrameKind::Wrap: return "Wrap";
    case MoleculeFrameKind::Records: return "Records";
  }
  return "?";
}

// An index out of range gives an empty text, so log lines can use it without checking first.
LogValue frame_contact_text(const QorvatApp& app, std::size_t contact) {
  return contact < app.contacts.size() ? hex4(app.contacts[contact].id) : LogValue::of_text("");
}

void merge_held_offer(QorvatApp& app, const MoleculeFrameIn& in, const Id32& g, const Id32& sponsor,
                 groups::RosterRecords records) {
  // Only a member who stands in the roster we hold tells us about it.
  if (!standing_member(app, g, sponsor)) {
    logging::info("MOLECULE: offer for held group {} from {} \u2014 the sender is not standing here; ignored",
                  {hex4(g), frame_contact_text(app, in.contact)});
    return;
  }
  // The participant sync runs only when the merge reports no change, and the index is written here
  // only when that sync did change something.
  if (!take_molecule_records(app, g, std::move(records)) && sync_molecule_participants(app, g)) {
    write_molecule_index(app, g);
  }
  logging::info("MOLECULE: offer for held group {} from {} merged as records", {hex4(g), frame_contact_text(app, in.contact)});
}

void park_offer_frame(QorvatApp& app, const MoleculeFrameIn& in, const Id32& g, const Id32& sponsor,
                groups::RosterRecords records, const std::string& title) {
  // Counted here because the records are moved into the offer two steps later.
  const std::size_t standing = groups::chain_ids_matching(records).size();
  // At most one offer is kept per group; a newer one replaces the older, whoever sent it.
  std::erase_if(app.bond_offers, [&](const groups::BondOffer& o) { return o.group_id == g; });
  app.bond_offers.push_back(groups::BondOffer{g, std::move(records), sponsor, in.row_time, false});
  if (app.storage) {
    // A failed write is only logged. The offer stays in memory and can still be answered during
    // this run.
    if (auto parked = groups::park_bond_offer(app.bond_offers.back(), *app.storage, app.clock()); !parked) {
      logging::info("MOLECULE: offer park failed for {}: {}",
                    {hex4(g), LogValue::of_text(yelb::yelb_error_fmt(parked.error()))});
    }
  }
  logging::info("MOLECULE: offered \"{}\" ({}) by {} \u2014 {} standing \u2014 Join is the consent",
                {LogValue::of_text(title), hex4(g), frame_contact_text(app, in.contact), LogValue::of_unsigned(standing)});
}

// Empty while no device keys are available; the wrap handler then drops the frame.
std::optional<Id32> handler_own_device(const QorvatApp& app) {
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) return keys->ed25519_public_key();
  return std::nullopt;
}

// The standing members of the held roster, ascending; none without one.
std::vector<Id32> standing_in_held(const QorvatApp& app, const Id32& g) {
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g);
  return roster == nullptr ? std::vector<Id32>{} : groups::chain_ids_matching(roster->records);
}

// The devices the held records name for the standing members (member record
// signers and bundle devices), ascending.
std::vector<Id32> standing_devices(const groups::RosterRecords& records, const std::vector<Id32>& standing) {
  std::vector<Id32> out;
  for (const Id32& p : standing) {
    if (const auto m = records.members.find(p); m != records.members.end()) out.push_back(m->second.m_signer);
  }
  for (const groups::BundleRecord* b : groups::standing_member_bundles(records)) out.push_back(b->b_device);
  std::ranges::sort(out);
  out.erase(std::ranges::unique(out).begin(), out.end());
  return out;
}

// Our rows of the group that every remaining device has acknowledged are delivered.
void release_departed_rows(QorvatApp& app, const Id32& g, const groups::RosterRecords& records, const std::vector<Id32>& after) {
  types::FriendshipChains* chains = chains_of_friendship(app, g);
  if (chains == nullptr) return;
  const std::vector<Id32> devices = standing_devices(records, after);
  const std::vector<std::int64_t> times = groups::release_acknowledged_rows(*chains, devices, app.clock());
  if (times.empty()) return;
  const auto conv = std::ranges::find(app.conversations, g, &conversation::Conversation::token);
  if (conv == app.conversations.end()) return;
  for (conversation::MessageRow& row : conv->rows) {
    // The released times come from the chains, so they are matched to the shown rows by timestamp,
    // and only outgoing rows may be marked.
    if (row.is_outgoing && std::ranges::find(times, row.timestamp) != times.end()) row.delivered = true;
  }
  persist_conversation_by_token(app, g);
}

}  // namespace

// The owner is the first standing member, the same rule `on_group_cadence` applies. Members with
// equal rosters thus name the same owner without exchanging a message. If A, B and C stand and A
// leaves, B becomes the owner.
std::optional<Id32> era_owner(const groups::RosterRecords& records) {
  const std::vector<Id32> standing = groups::chain_ids_matching(records);
  if (standing.empty()) return std::nullopt;
  return standing.front();
}

// Routes a frame by its kind and by where it landed. Offers and joins belong in a contact's
// conversation, records in a group's, and a wrap may arrive in either: inside it moves members to
// the next era, outside it answers a join.
void on_molecule_frame(QorvatApp& app, const MoleculeFrameIn& in) {
  if (in.frame == nullptr) return;
  // An index out of range counts as outside, so the branches that index the conversations below
  // run only with a valid one.
  const bool inside = in.conversation < app.conversations.size() && app.conversations[in.conversation].keyed_by_token;
  const bool friendly = in.kind == MoleculeFrameKind::Offer || in.kind == MoleculeFrameKind::Join;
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
    // The check above has already turned away records outside a group, so the index is valid here.
    case MoleculeFrameKind::Records: on_records_frame(app, in, app.conversations[in.conversation].token); return;
  }
}

// Checks the snapshot from the outside in: it must decode, carry a genesis that verifies for its
// id, and list the sender as standing. Only then does it touch any state. An offer for a group we
// hold is merged as records; one for an unknown group is parked and joins nothing by itself.
void on_offer_frame(QorvatApp& app, const MoleculeFrameIn& in) {
  if (in.contact >= app.contacts.size()) return;
  const LogValue c = frame_contact_text(app, in.contact);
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
  const std::optional<std::string> title = groups::verified_genesis_title(decoded->records, g);
  if (!title) {
    logging::info("MOLECULE: offer from {} for {} carries no verifiable genesis \u2014 refused", {c, hex4(g)});
    return;
  }
  if (!groups::is_standing(decoded->records, sponsor)) {
    logging::info("MOLECULE: offer from {} for {} \u2014 the sponsor is not standing in its own snapshot; refused",
                  {c, hex4(g)});
    return;
  }
  // Decides by the group id inside the snapshot, not by anything the sender says beside it.
  if (groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g) != nullptr) {
    merge_held_offer(app, in, g, sponsor, std::move(decoded->records));
  } else {
    park_offer_frame(app, in, g, sponsor, std::move(decoded->records), *title);
  }
}

// The receiving end of `mint_molecule_era`: opens the fresh secret and derives the same keys from
// the root and history key held here. The result is installed as pending, and the current era
// stays in use for now.
void on_era_wrap_frame(QorvatApp& app, const MoleculeFrameIn& in, const Id32& g) {
  const std::optional<Id32> own = handler_own_device(app);
  // A mint queues one wrap per device, so wraps for other devices are normal here and end without
  // a log line.
  if (!in.frame->wrap || in.era_keys == nullptr || !own || *own != in.frame->wrap->recipient) return;
  const conversation::GroupWrap& w = *in.frame->wrap;
  types::FriendshipChains* chains = chains_of_friendship(app, g);
  const types::EraKeyMaterial kem{in.era_keys->mlkem, in.era_keys->x25519, in.era_keys->hqc};
  std::optional<base::SecretBytes> opened;
  if (chains != nullptr) {
    // Tries the key sets from the back of the list and stops at the first that opens the wrap.
    for (auto it = chains->kem_sets.rbegin(); it != chains->kem_sets.rend() && !opened; ++it) {
      opened = groups::open_molecule_wrap(*it, w.bundle, kem, *own, w.era, w.nonce, w.wrapped);
    }
  }
  if (!opened || !chains->lane_root || !chains->history_key) {
    logging::info("MOLECULE: wrap for era {} in {} does not open against our bundle \u2014 ignored",
                  {LogValue::of_unsigned(w.era), hex4(g)});
    return;
  }
  // The keys build on the current root, so only the direct successor can be derived: holding era
  // 4, a wrap for 5 is taken, while 6 would need the root of 5. The payload must be exactly 32
  // bytes, as the fixed-size span below reads that many.
  if (w.era != chains->era_index + 1 || opened->size() != 32) {
    logging::info(
        "MOLECULE: wrap for era {} in {} while we hold {} \u2014 not the next era; ignored (re-serve carries the one "
        "we need)",
        {LogValue::of_unsigned(w.era), hex4(g), LogValue::of_unsigned(chains->era_index)});
    return;
  }
  const Id32 token = types::molecule_token_key(g);
  // These arguments must equal the minter's, with the wrap's nonce standing for its salt. A
  // difference raises no error here; it just yields keys that nobody else has.
  const Id32 transcript = crypto::clutch::era_transcript_hash(token, w.era, w.nonce, types::kEraFullSet,
                                                              types::EraKeyMaterial{}, types::EraKeyMaterial{});
  types::EraKeys keys = crypto::clutch::derive_era_keys(g, w.era, chains->lane_root->span(), chains->history_key,
                                                        std::span<const std::uint8_t, 32>(opened->data(), 32), transcript);
  types::PendingEra pending;
  pending.index = w.era;
  // The tag is computed before the root is moved away on the next line.
  pending.tag = types::era_tag_of_key(keys.lane_root.span());
  pending.root = std::move(keys.lane_root);
  pending.history_key = std::move(keys.history_key);
  (void)types::set_pending_era(*chains, std::move(pending), app.clock());
  persist_molecule_chains(app, g);
  logging::info(
      "MOLECULE: era {} for {} installed as pending \u2014 cutover on the first frame tagged with it or our next send",
      {LogValue::of_unsigned(w.era), hex4(g)});
}

// Merges a roster snapshot into a group we hold and follows up when members have left. Their
// departure can complete rows that waited on them, and calls for an era whose keys they do not
// get.
void on_records_frame(QorvatApp& app, const MoleculeFrameIn& in, const Id32& g) {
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
  // The id in the payload must match the conversation it came through, so a row in one group
  // cannot change another's roster.
  if (decoded->molecule_id != g) {
    logging::info("MOLECULE: records payload names {} but landed in {} \u2014 ignored", {hex4(decoded->molecule_id), hex4(g)});
    return;
  }
  if (groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g) == nullptr) {
    logging::info("MOLECULE: records for unheld group {} \u2014 ignored", {hex4(g)});
    return;
  }
  // Must be read before the merge, which overwrites the roster this list comes from.
  const std::vector<Id32> before = standing_in_held(app, g);
  const bool changed = take_molecule_records(app, g, std::move(decoded->records));
  const bool moved = !changed && sync_molecule_participants(app, g);
  if (!changed && !moved) return;
  if (moved) write_molecule_index(app, g);
  logging::info("MOLECULE: {} roster advanced by records from {}", {hex4(g), c});
  const std::vector<Id32> after = standing_in_held(app, g);
  std::vector<Id32> departed;
  for (const Id32& p : before) {
    // Relies on the ascending order of `after`. With A, B and C before and A, C and D after, only
    // B is departed; the newcomer D plays no part in this step.
    if (!std::ranges::binary_search(after, p)) departed.push_back(p);
  }
  // Changes that only add members end here; they start no new era from this handler.
  if (departed.empty()) return;
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g);
  release_departed_rows(app, g, roster->records, after);
  const std::optional<Id32> owner = era_owner(roster->records);
  // The test for an owner matters: with no owner and no party id of our own, two empty values
  // would compare equal and we would take the role.
  const bool ours = owner && owner == types::party_id(app.identity, false);
  for (const Id32& p : departed) {
    if (ours) {
      logging::info("MOLECULE: {} left {} \u2014 {} standing remain; minting the next era",
                    {hex4(p), hex4(g), LogValue::of_unsigned(after.size())});
    } else {
      logging::info("MOLECULE: {} left {} \u2014 {} standing remain; the era owner {} mints the next era",
                    {hex4(p), hex4(g), LogValue::of_unsigned(after.size()),
                     owner ? hex4(*owner) : LogValue::of_text("(none)")});
    }
  }
  // One member mints, so every member cuts over to the same era.
  if (ours) mint_molecule_era(app, g);
}

}  // namespace qorvat::ui
