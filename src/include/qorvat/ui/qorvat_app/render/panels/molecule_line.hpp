#pragma once
// The one-line caption of an open group conversation ("Hiking · 3") and the
// notes that describe the bond offers among a contact's rows, both rebuilt by
// every frame before anything is drawn.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/groups/bond_offers.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"

namespace qorvat::ui {

// "{title} · {state}": the state by the group's local phase (none counts as
// a member): "binding…", "atom" alone or the member count with us,
// "catching up…", "you left". `members` is the group's member set; ours is
// left out of the count when we have an identity.
std::string molecule_line(const groups::MoleculeRoster& molecule, std::span<const types::Id32> members,
                          const groups::MoleculeLocal* local, const std::optional<types::Id32>& own);

// What a bond offer's snapshot tells of the offered group.
struct OfferSnapshot {
  types::Id32 group_id{};
  std::string title;  // its title, else its fallback name, else empty
  std::uint64_t members = 0;
};
using OfferSnapshotReader = std::function<OfferSnapshot(const groups::BondOffer&)>;
// The offer's group as its snapshot names it: its held title and standing
// members.
OfferSnapshot roster_offer_snapshot(const groups::BondOffer& offer);

// A row that is a bond offer: its control marks an offer frame.
bool is_bond_offer_row(const conversation::MessageRow& row);

struct BondOfferNote {
  std::string text;
  std::int64_t offer_time = 0;
  bool mine = false;
  bool open = false;  // "Bind" can still accept it
  types::Id32 molecule_id{};  // meaningful while open
  friend bool operator==(const BondOfferNote&, const BondOfferNote&) = default;
};

// What the notes read besides the contact's rows.
struct BondOfferInputs {
  std::string name;  // the contact as the notes call it
  types::Id32 party{};
  bool identity_ended = false;
  bool name_reclaimed = false;
  std::span<const groups::MoleculeRoster> molecules;
  // The member set of a group by id (empty when unknown).
  std::function<std::vector<types::Id32>(const types::Id32&)> members_of;
  std::span<const std::pair<types::Id32, groups::MoleculeLocal>> locals;
  std::span<const groups::BondOffer> offers;
  OfferSnapshotReader snapshot;
  BondOfferTest is_bond_offer;
};

// One note per bond-offer row of `rows`, in row order.
std::vector<BondOfferNote> bond_offer_notes(std::span<const conversation::MessageRow> rows,
                                            const BondOfferInputs& in);

}  // namespace qorvat::ui
