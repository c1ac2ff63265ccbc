#pragma once
// What this device keeps of a group beyond its rows: its local record (offers,
// mute, phase), its chains on disk, this device's bundle for the group's era,
// the rows of ours waiting to go out, and the group's end on this device once
// our leave is acknowledged.

#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

namespace qorvat::app {

struct AppState;

// A Records row of the group for the deferred group-row queue (stamped with
// the tick count); its payload absent when its document failed to encode.
void queue_molecule_records(AppState& app, const types::Id32& group, std::optional<base::Bytes> payload);

// Our Records rows the group's era cut-over dropped unacknowledged (or whose
// send it voided): each goes into the deferred group-row queue again under its
// own time and without a new row, so the pump sends it on the fresh era to the
// members standing then. Other rows are left (our messages are queued again
// from the conversation); a row already queued is not queued twice.
void requeue_dropped_records(AppState& app, const types::Id32& group, std::span<const types::PendingRow> dropped);

// The group's local record, appended in phase 1 when it has none.
groups::MoleculeLocal& molecule_local_of(AppState& app, const types::Id32& group);

// Writes the group's local record when the vault is open; a failure is logged
// and the record in memory stays as it is.
void store_molecule_local(AppState& app, const types::Id32& group);

// Hands the group's chains to the chains writer; nothing without a vault or
// without a group record.
void persist_molecule_chains(AppState& app, const types::Id32& group);

// The group moved on here (an era cut over, or a group frame acknowledged): a
// waiting phase becomes live, a bundle of this device is made for the current
// era unless the group record holds the secrets of one for that era or later
// (its key material on the seal worker; take_bundle_material publishes it),
// the chains are stored, and our rows the group could not send yet are queued
// once (not those queued or still owed to members).
void save_molecule_state(AppState& app, const types::Id32& group);

// The bundle for the material the seal worker made: its secrets join the group
// record (the newest two kept), the bundle joins the held roster (stored with
// the index) and goes to the members as a Records row; the chains are stored.
// Nothing without both signing keys, or when the group record meanwhile holds
// a bundle for its current era or later.
void take_bundle_material(AppState& app, BundleMaterial made);

// The group is over here: every record of it has its keys wiped and is dropped
// from memory, and its chains from the vault when it is open (a failure is
// logged); the member token table is derived again.
void delete_molecule_chains(AppState& app, const types::Id32& group);

}  // namespace qorvat::app
