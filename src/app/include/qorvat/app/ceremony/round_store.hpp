#pragma once
// The open round of each contact kept in the vault, under the entries
// "keypairs" and "slots" of the contact's party key: written whenever the
// round moves on, deleted when it ends, read back at resume.

#include <cstddef>
#include <functional>
#include <vector>

#include "qorvat/types/contact.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {

struct AppState;

// Writes the round's two entries, deleting each the round no longer needs.
// Failures are logged; the round in memory stays as it is.
void store_round(const types::Contact& contact, yelb::DeviceVault& vault);

// Deletes both entries of the contact's party key.
void forget_stored_round(const types::Id32& party_key, yelb::DeviceVault& vault);

// The same off the UI thread: the round is encoded here and written by the
// seal worker in posting order (a later write or delete of the same round
// never lands before an earlier one). `then` runs on that thread once
// the entries are written: what must not happen before the round is on disk.
// Without the vault nothing is written and `then` runs here at once; once the
// thread has ended (the quit path) the writes and `then` run here.
void post_round_store(AppState& app, const types::Contact& contact, std::move_only_function<void()> then = {});
void post_round_forget(AppState& app, const types::Id32& party_key);
// Posted like the above and waited for: what the caller does next on the UI
// thread comes after the round is on disk and after every round write before it.
void store_round_now(AppState& app, const types::Contact& contact);
// Waits until every round write and delete posted so far is done.
void wait_for_round_writes(AppState& app);

// Ends the contact's round and deletes what was stored of it.
void reset_round(AppState& app, types::Contact& contact);

// At resume: each contact's stored round goes back into it and goes on from
// where it stood (resume_round). A contact waiting for the peer's proof whose
// round cannot be read, or an open round that cannot be read, is reset and the
// round started over through the re-key (when the program has one), never left
// waiting. How many rounds were reloaded.
std::size_t reload_rounds(AppState& app, yelb::DeviceVault& vault);

}  // namespace qorvat::app
