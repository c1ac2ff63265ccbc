#pragma once
// An attestation's success taken in on the UI thread: the identity installed
// (session, binding marker, storage handle), armed fleet operations finished or
// discarded, the fleet's background work started, the loaded tables merged
// without duplicates, and the Ready screen when the user came from Launch.

#include "qorvat/network/handle_query/attested_load.hpp"

namespace qorvat::app {

struct AppState;

// `from_launch`: the Launch screen was shown when the result arrived.
void on_attested(AppState& app, const network::AttestedLoad& load, bool from_launch);

// The merges of an attestation's tables, in this order: contacts (none whose
// handle hash a non-sibling contact already has; of two loaded ones with one
// hash the first), friendships and conversations (by id and token), groups and
// their local states (by group id), booted rows (a newer stamp replaces), bond
// offers (by group id). Each kind that grew is logged and followed up.
void merge_attested_tables(AppState& app, const network::AttestedLoad& load);

}  // namespace qorvat::app
