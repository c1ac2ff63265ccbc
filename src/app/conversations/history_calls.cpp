#include "qorvat/app/conversations/history_calls.hpp"

#include "logging/log.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/app/conversations/logged_id.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/wave_state.hpp"

namespace qorvat::app {

namespace {

using conversation::MessageRow;

constexpr std::uint8_t kRejectedElsewhere = 6;
constexpr std::uint8_t kRecordingRole = 1;
constexpr std::uint8_t kFetchHint = 9;

bool stored_here(const AppState& app, const conversation::Id32& hash) {
  return storage::blob_state(*app.services, hash) == storage::kBlobPresent;
}

void fetch(AppState& app, std::size_t contact, const conversation::Id32& hash) {
  request_attachment(app, contact, AttachRequest{app.contacts[contact].id, hash});
}

// A sibling rejected the offer one tick before the row's time: it is
// forgotten here, and stops ringing when it is the call ringing now.
void offer_rejected_elsewhere(AppState& app, std::int64_t row_time) {
  std::int64_t offer = 0;
  if (__builtin_sub_overflow(row_time, 1, &offer)) return;
  app.rung_offers.erase(offer);
  if (!app.call || app.call->offer_time != offer) return;
  if (wave::call_phase(*app.call, app.call_answered) != wave::CallPhase::ringing) return;
  logging::info("WAVE: sibling rejected {} \u2014 ring stops here", {logged_id(app.call->call_id)});
  wave::clear_wave_slots(*app.services->network_tables().media);
  app.call.reset();
  app.call_answered = false;
  app.needs_redraw = true;
}

// The hint names a recording of the conversation by its row's time.
void fetch_hinted(AppState& app, std::size_t contact, std::int64_t hinted_time) {
  const conversation::Conversation* conv = conversation_for_contact(app, contact);
  if (conv == nullptr) return;
  for (const MessageRow& r : conv->rows) {
    if (r.timestamp != hinted_time || r.deleted || !r.file) continue;
    if (stored_here(app, r.file->file_hash)) return;
    logging::info("WAVE: fetch hint from a sibling \u2014 fetching recording {}\u2026", {logged_id(r.file->file_hash)});
    fetch(app, contact, r.file->file_hash);
    return;
  }
}

}  // namespace

void take_sibling_call_rows(AppState& app, std::size_t contact, std::span<const MessageRow> changed) {
  for (const MessageRow& r : changed) {
    if (r.wave_out == kRejectedElsewhere) offer_rejected_elsewhere(app, r.timestamp);
    if (app.waves_hold && !r.deleted && r.file && r.file->file_role == kRecordingRole &&
        !stored_here(app, r.file->file_hash)) {
      logging::info("WAVE: sibling's recording {}\u2026 \u2014 fetching (waves held on this device)",
                    {logged_id(r.file->file_hash)});
      fetch(app, contact, r.file->file_hash);
    }
    if (r.ref_kind == kFetchHint) fetch_hinted(app, contact, r.ref_ts);
  }
  if (!app.inbound.handle_wave_signal) return;
  for (const MessageRow& r : changed) {
    if (r.control && r.control->tag == conversation::kCallSignalTag) {
      app.inbound.handle_wave_signal(app, contact, *r.control,
                                     WaveSignalSource{std::nullopt, r.timestamp, true, r.is_outgoing});
    }
  }
}

}  // namespace qorvat::app
