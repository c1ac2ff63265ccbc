#pragma once
// What the user does with groups: founding one from the name typed while "New
// atom" is on, offering a held group to a friend, binding into a group a
// friend offered (the Join), leaving, renaming, muting. Each returns silently
// without the identity or device signing key.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qorvat/groups/records.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

namespace qorvat::app {

struct AppState;

// Founds a group named by the trimmed `typed` text of the shared name field
// (nothing when it is blank, or while a founding is being made). The founder's bundle
// key material is made on the seal worker; finish_founding, on a later tick,
// builds and stores the group and opens its conversation. Until then the
// name stays in the field with the founding flag set.
void found_molecule(AppState& app, std::string_view typed);

// The founding the material was made for: its records, group record, roster,
// conversation and local state stored, "MOLECULE: atom "{}" ({}) founded —
// {} history", and the screen told it was founded. Nothing when the signing
// keys went meanwhile.
void finish_founding(AppState& app, BundleMaterial made);

// Offers the held group to the friend at `contact`: the offer row in its
// conversation, the Offer frame over the friendship, the offered party noted.
void offer_molecule(AppState& app, const groups::Id32& group, std::size_t contact);

// Binds into the group of a parked offer: our records go to its sponsor as
// the Join; the group waits (phase 0, no keys) until the sponsor's wrap opens.
// Our bundle's key material is made on the seal worker and finish_join sends
// the Join on a later tick; meanwhile the offer reads "binding…" (accepted and
// phase 0 in memory, stored once the Join is made). A second press while the
// bind is being made does nothing.
void join_molecule(AppState& app, const groups::Id32& group);

// The bind the material was made for: the refusals of join_molecule checked
// again (the offer and phase put back as they were when one holds), then the
// group record without keys, the Join, phase 0 and the offer accepted, stored.
void finish_join(AppState& app, BundleMaterial made);

// The group's local record lists `party` once, offered at `time`, newest last.
void note_molecule_offer(AppState& app, const groups::Id32& group, const groups::Id32& party, std::int64_t time);

// Signs and posts our leave; true when it was posted or the group dropped.
bool leave_molecule(AppState& app, const groups::Id32& group);

// A title record of the trimmed text, unless a held title is as new or newer.
void rename_molecule(AppState& app, const groups::Id32& group, std::string_view title);

void toggle_molecule_muted(AppState& app, const groups::Id32& group);
void clear_molecule_phase(AppState& app, const groups::Id32& group);

}  // namespace qorvat::app
