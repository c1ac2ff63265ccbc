/*
 * Words the one-line summary of a molecule and the notes for offer rows in a conversation.
 * bond_offer_notes walks the rows and sends each offer to my_offer or their_offer by its
 * direction; these match the row to held state through BondOfferInputs and choose the text.
 * Nothing is kept between calls, so a note reflects the inputs at the moment it is built.
 */
#include "qorvat/ui/qorvat_app/render/panels/molecule_line.hpp"

#include <algorithm>

#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;


BondOfferNote my_offer(const conversation::MessageRow& row, const BondOfferInputs& in) {
  BondOfferNote note{.offer_time = row.timestamp, .mine = true};
  // The row itself is not asked for its molecule. The party and exact timestamp form the key,
  // which keeps two offers to the same party apart.
  const std::pair<types::Id32, std::int64_t> offered{in.party, row.timestamp};
  const auto entry = std::ranges::find_if(in.locals, [&](const auto& l) {
    return std::ranges::find(l.second.offered, offered) != l.second.offered.end();
  });
  // Without a matching local entry the molecule is unknown, so the text is built with an empty
  // title.
  if (entry == in.locals.end()) {
    note.text = ui_text(ui_key<285>(in.name, std::string())).to_string();
    return note;
  }
  const auto group = std::ranges::find(in.molecules, entry->first, &groups::MoleculeRoster::molecule_id);
  const std::string title = group == in.molecules.end() ? std::string() : groups::held_title(group->records);
  const std::vector<types::Id32> members = in.members_of ? in.members_of(entry->first) : std::vector<types::Id32>{};
  // Joined needs both a held roster and the party among the current members. An empty members_of
  // callback counts as no members, so the note stays at offered.
  const bool joined = group != in.molecules.end() && std::ranges::find(members, in.party) != members.end();
  note.text = joined ? ui_text(ui_key<286>(in.name, title)).to_string()
                     : ui_text(ui_key<285>(in.name, title)).to_string();
  return note;
}

BondOfferNote their_offer(const conversation::MessageRow& row, const BondOfferInputs& in) {
  BondOfferNote note{.offer_time = row.timestamp, .mine = false};
  auto parked = std::ranges::find_if(
      in.offers, [&](const groups::BondOffer& o) { return o.sponsor == in.party && o.row_osc == row.timestamp; });
  // The exact offer for this row is preferred. If none matches the time, the first one from the
  // same sponsor stands in.
  if (parked == in.offers.end()) parked = std::ranges::find(in.offers, in.party, &groups::BondOffer::sponsor);
  OfferSnapshot snap;
  // Without a snapshot callback only the group id is known; the title is empty and the member
  // count 0.
  if (parked != in.offers.end()) snap = in.snapshot ? in.snapshot(*parked) : OfferSnapshot{parked->group_id, {}, 0};
  // parked is tested first because without an offer snap.group_id is only a default value, not a
  // molecule to look up.
  const bool known = parked != in.offers.end() &&
                     std::ranges::find(in.molecules, snap.group_id, &groups::MoleculeRoster::molecule_id) != in.molecules.end();
  const bool accepted = parked != in.offers.end() && parked->accepted;
  // Bound but its wrap not yet opened: the join waits (phase 0).
  const auto local = std::ranges::find(in.locals, snap.group_id, &std::pair<types::Id32, groups::MoleculeLocal>::first);
  const bool binding = accepted && !known && local != in.locals.end() && local->second.phase == 0;
  if (binding) {
    note.text = ui_text(ui_key<257>()).to_string();
  } else if (known || accepted) {
    // Tested before the ended and reclaimed flags, so an accepted offer keeps this text even if
    // the sponsor's identity ends later.
    note.text = ui_text(ui_key<282>(snap.title)).to_string();
  } else if (parked == in.offers.end() || in.identity_ended || in.name_reclaimed) {
    note.text = ui_text(ui_key<283>()).to_string();
  } else {
    note.text = ui_text(ui_key<281>(in.name, snap.title, text::format_count(snap.members))).to_string();
    // Only this branch opens the note and gives it a molecule id. The others leave both at their
    // defaults.
    note.open = true;
    note.molecule_id = snap.group_id;
  }
  return note;
}

}  // namespace

bool is_bond_offer_row(const conversation::MessageRow& row) {
  return row.control && conversation::molecule_frame_kind(*row.control) == conversation::MoleculeFrameKind::Offer;
}

OfferSnapshot roster_offer_snapshot(const groups::BondOffer& offer) {
  // The member count is the number of chain ids found in the snapshot.
  return {offer.group_id, groups::held_title(offer.snapshot), groups::chain_ids_matching(offer.snapshot).size()};
}

std::string molecule_line(const groups::MoleculeRoster& molecule, std::span<const types::Id32> members,
                          const groups::MoleculeLocal* local, const std::optional<types::Id32>& own) {
  const std::uint64_t n = own ? static_cast<std::uint64_t>(std::ranges::count_if(
                                    members, [&](const types::Id32& m) { return m != *own; }))
                              : members.size();
  std::string state;
  // A molecule without local state is treated as phase 1 and takes the default branch.
  switch (local == nullptr ? 1 : local->phase) {
    case 0: state = ui_text(ui_key<257>()).to_string(); break;
    case 2: state = ui_text(ui_key<258>()).to_string(); break;
    case 3: state = ui_text(ui_key<259>()).to_string(); break;
    // n leaves us out, so 1 is added back: us and two others give n = 2 and the text 3. With
    // nobody else a fixed text replaces the number.
    default: state = n == 0 ? ui_text(ui_key<249>()).to_string() : text::format_u64_in_base(n + 1); break;
  }
  return groups::held_title(molecule.records) + " \u00B7 " + state;
}

std::vector<BondOfferNote> bond_offer_notes(std::span<const conversation::MessageRow> rows,
                                            const BondOfferInputs& in) {
  std::vector<BondOfferNote> out;
  if (!in.is_bond_offer) return out;
  for (const conversation::MessageRow& row : rows) {
    // Rows without control data are dropped before the callback sees them. Notes keep the order of
    // their rows.
    if (!row.control || !in.is_bond_offer(row)) continue;
    out.push_back(row.is_outgoing ? my_offer(row, in) : their_offer(row, in));
  }
  return out;
}

}  // namespace qorvat::ui
