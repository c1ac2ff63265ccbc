#pragma once
// What this device keeps of a group beyond its chains and rows: its local
// record (offers, mute, phase), and the group's end on this device once our
// leave is acknowledged.

#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::ui {

class QorvatApp;

// The group's local record, appended in phase 1 when it has none.
groups::MoleculeLocal& molecule_local_of(QorvatApp& app, const types::Id32& group);

// Writes the group's local record when the vault is open; a failure is logged
// and the record in memory stays as it is.
void store_molecule_local(QorvatApp& app, const types::Id32& group);

// Stores the group's local record and its chains after the group moved on
// (an era cut over): the record when the vault is open (a failure is logged),
// the chains through the durable chains gate.
void save_molecule_state(QorvatApp& app, const types::Id32& group);

// The group is over here: its chains' keys are wiped and the record dropped
// from memory and from the vault.
void delete_molecule_chains(QorvatApp& app, const types::Id32& group);

}  // namespace qorvat::ui
