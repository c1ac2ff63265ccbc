// Conversation management: clearing a conversation's rows across our fleet,
// and releasing a call's spool record.

#include <algorithm>

#include "base/durable_writes.hpp"
#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/conversations/conversation_upkeep.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using conversation::MessageRow;

// Upper bound of rows in one push to the fleet; 130 cleared rows go out as 64, 64 and 2.
constexpr std::size_t kFleetChunk = 64;

bool call_row(const MessageRow& r) { return r.wave_out != 0 || (r.control && r.control->tag == 2); }

bool recording_row(const MessageRow& r) { return r.file && r.file->file_role == kCallRecordingRole; }

// Not deleted, and not held by a stream still being written.
bool candidate(const MessageRow& r) { return !r.deleted && !r.stream_end; }

}  // namespace

// Marks rows as deleted instead of erasing them, so the deletion itself can be stored and sent to
// our other devices.
void clear_conversation_rows(AppState& app, bool waves_only) {
  auto index = current_contact_index(app);
  // Nothing happens without an open contact, or when the open one is a sibling device.
  if (!index || app.contacts[*index].sibling) return;
  conversation::Conversation* conv = materialize_conversation(app, *index);
  if (conv == nullptr) return;
  const auto matches = [&](const MessageRow& r) {
    // With waves_only false the middle test holds for every row, leaving candidate as the only
    // filter. With it true, a plain text row fails all three.
    return candidate(r) && (call_row(r) || !waves_only || recording_row(r));
  };
  std::vector<MessageRow> cleared;
  cleared.reserve(static_cast<std::size_t>(std::ranges::count_if(conv->rows, matches)));
  std::vector<conversation::Id32> blobs;
  for (MessageRow& r : conv->rows) {
    if (!matches(r)) continue;
    // The flag is set before the copy is taken, because the copies are what gets persisted and
    // pushed.
    r.deleted = true;
    if (auto blob = row_blob(r)) blobs.push_back(*blob);
    cleared.push_back(r);
  }
  if (!cleared.empty()) conv->row_digest.reset();
  const auto& hash = app.contacts[*index].identity_hash;
  // Logged before the early return, so a request that cleared nothing still leaves a line with 0
  // rows. Only the first four bytes of the identity hash are shown.
  logging::log_record(logging::Level::info,
                      "MANAGE: cleared {} row(s) ({}) with {} across our fleet \u2014 {} recording/attachment blob(s) "
                      "discarded; the friend's copy is theirs",
                      {logging::LogValue::of_unsigned(cleared.size()),
                       logging::LogValue::of_text(waves_only ? "waves" : "all history"),
                       logging::LogValue::of_text(base::to_hex(base::ByteView(hash.data(), 4))),
                       logging::LogValue::of_unsigned(blobs.size())});
  if (cleared.empty()) return;
  // The deletions go to storage first, then to the fleet, and the blobs are discarded last, after
  // the rows naming them have been handed on as deleted.
  persist_conversation_rows(app, *index, cleared);
  for (std::size_t at = 0; at < cleared.size(); at += kFleetChunk) {
    const std::size_t n = std::min(kFleetChunk, cleared.size() - at);
    push_fleet_history_for_contact(app, *index, std::span(cleared).subspan(at, n), true);
  }
  post_blob_discard(app, std::move(blobs));
  app.needs_redraw = true;
}

// Eight id bytes become 16 lowercase hex digits: 00 01 up to 07 gives
// "wave.spool.0001020304050607".
std::string spool_key(const std::array<std::uint8_t, 8>& call_id) {
  return "wave.spool." + base::to_hex(base::ByteView(call_id.data(), call_id.size()));
}

// The delete waits for a durable commit: it runs on the seal worker, counted so a
// quit waits for it.
void release_spool_entry(AppState& app, const std::array<std::uint8_t, 8>& call_id) {
  // Without a store nothing is posted. The job owns its store handle and key, so neither depends
  // on the caller's id staying alive.
  auto vault = app.services->store_for_identity();
  if (!vault) return;
  (void)qorvat::app::post_boxed_job(app.seal_worker, [vault = std::move(vault), key = spool_key(call_id),
                                         ticket = base::DurableWrites::raise(app.durable_writes)] {
    (void)vault->delete_entry(vault->named_key(key));
  });
}

}  // namespace qorvat::app
