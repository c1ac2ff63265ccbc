// Replication of the files friends' conversations show and this device lacks,
// and the watch over their fetches from the fleet.

#include <chrono>

#include "logging/log.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using Monotonic = base::Clock::Monotonic;

constexpr auto kAskEvery = std::chrono::seconds(20);
// A fetch is asked for while its count is 0 to 7; a count of 8 ends it.
constexpr std::uint8_t kAsksAtMost = 8;

// 20 s or more, in whole seconds, after `then`; an instant ahead of now never counts.
bool twenty_seconds_after(Monotonic then, Monotonic now) {
  // The order check comes first because a later `then` would give a negative difference. The cast
  // drops fractions, so 19.9 s counts as 19 and is not yet due.
  return then <= now && std::chrono::duration_cast<std::chrono::seconds>(now - then) >= kAskEvery;
}

std::string short_hash(const Hash32& h) { return sync::pigeon_short(h); }

// Puts the hash on the fetch table unless it is already asked for or held.
bool note_missing(AppState& app, const Hash32& hash, const Hash32& contact_id, Monotonic at) {
  // The set keeps hashes whose fetch has already left the table, so both are checked. A hash shown
  // in two rows is therefore counted once.
  if (app.blob_fetch_set.contains(hash) || app.blob_fetches.contains(hash)) return false;
  // A non-zero state of whatever kind keeps the file off the table, while fetch_watch ends a fetch
  // only on the lowest bit or a stored manifest.
  if (storage::blob_state(*app.services, hash) != 0) return false;
  app.blob_fetch_set.insert(hash);
  // The time of the scan stands in as the last ask, so with a count of 0 the first real ask falls
  // due 20 s later.
  app.blob_fetches.emplace(hash, BlobFetch{at, contact_id, 0});
  return true;
}

void scan_for_missing_files(AppState& app) {
  const Monotonic at = app.clock().monotonic_now();
  std::uint64_t missing = 0;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].sibling) continue;
    const conversation::Conversation* conv = conversation_for_contact(app, i);
    if (conv == nullptr) continue;
    const Hash32 contact_id = app.contacts[i].id;
    for (const conversation::MessageRow& row : conv->rows) {
      if (row.deleted || !row.file) continue;
      const conversation::RowFile& f = *row.file;
      // A call recording is wanted only while waves_hold is set, but the head of its row is noted
      // either way. Each true result adds 1 to the count.
      if (f.file_role != kCallRecordingRole || app.waves_hold) missing += note_missing(app, f.file_hash, contact_id, at);
      if (f.file_head) missing += note_missing(app, *f.file_head, contact_id, at);
    }
  }
  if (missing > 0) {
    logging::info("REPLICATE: {} file(s) not on this device \u2014 fetching each from the fleet, one device at a time",
                  {LogValue::of_unsigned(missing)});
  }
}

}  // namespace

void replication_duties(AppState& app) {
  std::uint64_t rows = 0;
  for (const conversation::Conversation& c : app.conversations) rows += c.rows.size();
  // Only the total over all conversations is compared: going from 40 rows to 41 makes a scan due,
  // while an edit that leaves 40 does not.
  if (rows != app.replication_rows_seen) {
    app.replication_rows_seen = rows;
    app.replication_due = true;
  }
  const bool wanted = app.replication_forced || app.replication_due;
  app.replication_forced = false;
  app.replication_due = false;
  if (wanted && app.services->device_keys() != nullptr) scan_for_missing_files(app);
}

void fetch_watch(AppState& app) {
  if (app.blob_fetches.empty()) return;
  const Monotonic now = app.clock().monotonic_now();
  // Due entries are copied out first, because the loop below erases from blob_fetches and would
  // otherwise invalidate the iteration.
  std::vector<std::pair<Hash32, BlobFetch>> due;
  for (const auto& [hash, fetch] : app.blob_fetches) {
    if (twenty_seconds_after(fetch.last_ask, now)) due.emplace_back(hash, fetch);
  }
  for (const auto& [hash, fetch] : due) {
    if ((storage::blob_state(*app.services, hash) & 1) != 0) {
      app.blob_fetches.erase(hash);
      continue;
    }
    // A stored manifest: the chunked transfer owns the file now.
    if (storage::load_blob_manifest(*app.services, hash)) {
      app.blob_fetches.erase(hash);
      continue;
    }
    std::optional<std::size_t> contact;
    // The contact is found again by its id, since its index may have shifted or the contact may be
    // gone since the file was noted.
    for (std::size_t i = 0; i < app.contacts.size() && !contact; ++i) {
      if (app.contacts[i].id == fetch.contact_id) contact = i;
    }
    if (!contact || fetch.asks >= kAsksAtMost) {
      logging::info("attach: fetch of {}\u2026 let go after {} asks \u2014 nobody answered, or its contact was removed",
                    {LogValue::of_text(short_hash(hash)), LogValue::of_unsigned(fetch.asks)});
      app.blob_fetches.erase(hash);  // it stays in the fetch set: not picked up again this run
      continue;
    }
    if (fetch.asks == 0) {
      logging::info("attach: replicating {}\u2026 \u2014 first ask", {LogValue::of_text(short_hash(hash))});
    } else {
      logging::info("attach: fetch of {}\u2026 unanswered for {}s \u2014 asking again ({} of {})",
                    {LogValue::of_text(short_hash(hash)), LogValue::of_unsigned(20),
                     LogValue::of_unsigned(fetch.asks + 1u), LogValue::of_unsigned(kAsksAtMost)});
    }
    // The count before this ask is passed along, so the first request carries 0. Neither the count
    // nor the time of the last ask is changed in this loop.
    request_attachment(app, *contact, AttachRequest{fetch.contact_id, hash, fetch.asks});
  }
}

}  // namespace qorvat::app
