// Ending a call: the user's hang-up tells the contact first; end_wave is the
// one place a call ends. It records the outcome as a row of the conversation
// (pushed to the siblings), stops what the call started and hands an
// answered call's spool to the keep; a spool dropped unkept leaves neither
// its file nor its register entry behind.

#include <filesystem>
#include <system_error>

#include "logging/log.hpp"
#include "base/encoding.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/beam_session.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/engine.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/wave_keep.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::ui::wave_ui {
namespace {

using logging::LogValue;

// Checked before the insert, so the set can reach 257 ids. The next end then clears it and inserts
// its own id, which leaves 1: older ids are forgotten, but the call just ended is still
// remembered.
constexpr std::size_t kEndedCap = 256;

// Only asks the engine to stop and doesn't wait. Joining or detaching its thread is left to
// whoever holds it.
void stop_engine(const wave::WaveState& call) {
  if (call.engine && call.engine->flags) call.engine->flags->stop.store(1);
}

// Layout of a register entry: 32 bytes of spool key, 32 of contact key, then 8 of time base,
// lowest byte first.
constexpr std::size_t kRegisterSize = 72;

// The call's 8 id bytes as its spool's name carries them ("wavespool-" + 16 hex digits + ".tmp").
std::array<std::uint8_t, 8> spool_id_of(const std::filesystem::path& path) {
  std::array<std::uint8_t, 8> id{};
  const std::string name = path.filename().string();
  constexpr std::string_view prefix = "wavespool-";
  // A name with another prefix, or shorter than 26 characters, yields eight zero bytes, as do
  // digits that don't decode. "wavespool-0102030405060708.tmp" yields the bytes 01 to 08.
  if (name.size() < prefix.size() + 16 || !name.starts_with(prefix)) return id;
  const auto bytes = base::from_hex(std::string_view(name).substr(prefix.size(), 16));
  if (bytes && bytes->size() == id.size()) std::ranges::copy(*bytes, id.begin());
  return id;
}

// Returns an empty function when there is no identity seed or no services. Otherwise the function
// carries its own seed and services handle, so it doesn't reach back into the app state when the
// keep calls it.
wave::BlobSave vault_blob_save(AppState& app) {
  const std::optional<Key32> seed = app::identity_seed_copy(app);
  if (!seed || !app.services) return {};
  return [services = app.services, seed = *seed](const wave::BlobHash& hash, base::ByteView bytes)
             -> std::expected<void, std::string> {
    auto saved = storage::save_blob(*services, seed, hash, bytes);
    if (!saved) return std::unexpected(saved.error());
    return {};
  };
}

}  // namespace

// Wipes the key, removes the file and queues the deletion of the register entry. The spool object
// itself stays, so the caller still has to drop it.
void discard_spool(AppState& app, const CallId& id, wave::WaveSpool& spool) {
  base::wipe(spool.key.span());
  std::error_code ec;
  // The error code form doesn't throw for a file that is missing or can't be removed, so the
  // register entry is still dealt with.
  std::filesystem::remove(spool.path, ec);
  // After the register's put, which waits on the same worker.
  if (std::shared_ptr<yelb::DeviceVault> vault = app.storage) {
    (void)app::post_boxed_job(app.seal_worker, [vault = std::move(vault), name = spool_entry_name(id)] {
      (void)vault->delete_entry(vault->named_key(name));
    });
  }
}

// Turns a spool's path and register entry into a keep job and hands it the engine's thread to
// join. An entry of another size leaves the key, contact and time at the job's defaults, but the
// job still starts.
void spawn_call_keep(AppState& app, const std::filesystem::path& path, const base::Bytes& entry,
                     std::optional<std::thread> engine) {
  wave::WaveKeepJob job;
  job.spool.path = path;
  job.engine = std::move(engine);
  if (entry.size() == kRegisterSize) {
    std::copy_n(entry.begin(), 32, job.spool.key.span().begin());
    std::copy_n(entry.begin() + 32, 32, job.call_ref.contact_key.begin());
    std::uint64_t t = 0;
    // Reads from the last byte down to the first, so the lowest byte comes first in the entry: 01
    // 02 followed by six zeros gives 0x0201, which is 513.
    for (int i = 7; i >= 0; --i) t = (t << 8) | entry[64 + static_cast<std::size_t>(i)];
    job.call_ref.time_base = static_cast<std::int64_t>(t);
  }
  job.call_ref.spool_id = spool_id_of(path);
  job.save = vault_blob_save(app);
  job.wake = app.event_wake;
  app.keep_pending = 0;
  wave::spawn_keep_transcode(app.keep_results, std::move(job));
}

// Empties the call but leaves app.call set, so callers reset or replace it. The spool is discarded
// before teardown_wave, which would forget the path and leave the file behind.
void release_call(AppState& app) {
  if (!app.call) return;
  if (app.call->spool) discard_spool(app, app.call->call_id, *app.call->spool);
  if (app.call->beam_send) wave::stop_beam_send(*app.call->beam_send, *app.beam_slots);
  teardown_wave(app.call);
}

void hangup_wave(AppState& app) {
  if (!app.call) return;
  const wave::WaveState& call = *app.call;
  logging::info("WAVE: hangup_wave (phase {}, id {})",
                {log_text(std::string(wave::wave_phase_name(call.phase))), log_text(wave_log_id(call.call_id))});
  if (const std::optional<std::size_t> contact = contact_index_by_key(app.contacts, call.peer_party)) {
    (void)send_wave_signal(app, *contact, wave_signal(conversation::CallSignalKind::hangup, call.call_id),
                           qxd::OrvenTime::now(app.clock()));
  }
  // The send may have ended the call, so it is checked again, and the reference above isn't used
  // from here on.
  if (!app.call) return;
  // Ringing becomes Declined, our own unanswered dial becomes Missed, and everything else counts
  // as Answered.
  WaveOutcome outcome = WaveOutcome::Answered;
  if (app.call->phase == WavePhase::Ringing) outcome = WaveOutcome::Declined;
  if (app.call->phase == WavePhase::Outgoing && app.call->outgoing) outcome = WaveOutcome::Missed;
  end_wave(app, outcome, app.call->offer_time);
}

// Can be called without a call: the live flags, pictures and media are still cleared, and it
// returns before any row is written. With a call, the engine is told to stop and its thread taken
// before the state holding both is released.
void end_wave(AppState& app, WaveOutcome outcome, std::int64_t offer_time) {
  wave::MediaSlots& media = *app.services->network_tables().media;
  media.set_live_call(false);
  std::uint32_t duration = 0;
  if (app.call) {
    const wave::WaveState& call = *app.call;
    if (app.ended_waves.size() > kEndedCap) app.ended_waves.clear();
    app.ended_waves.insert(call.call_id);
    logging::info("WAVE: end_wave \u2014 phase {}, outcome {} (id {})",
                  {log_text(std::string(wave::wave_phase_name(call.phase))),
                   log_text(std::string(wave::wave_outcome_name(outcome))), log_text(wave_log_id(call.call_id))});
    if (call.phase == WavePhase::Active) {
      const std::int64_t ran = qxd::OrvenTime::now(app.clock()) - call.started_at;
      // Whole seconds, rounded down, so 59.9 s gives 59. A clock that moved back gives 0, not a
      // huge unsigned number, and a call that was never Active stays at 0.
      duration = ran > 0 ? static_cast<std::uint32_t>(ran / app::kOrvenSecond) : 0;
    }
  }
  app.video_wanted = false;
  wave::CallScreenSlots& screen = app.services->call_screen();
  screen.beam_picture.put(std::nullopt);
  screen.inset_picture.put(std::nullopt);
  screen.beam_picture_generation.fetch_add(1);
  std::optional<std::thread> engine_thread;
  if (app.call && app.call->engine) {
    stop_engine(*app.call);
    if (const std::shared_ptr<wave::EngineThread>& t = app.call->engine->thread) {
      const std::scoped_lock lock(t->mu);
      // Taken out under the lock and replaced by nothing, so the thread has one owner from here
      // on. This must happen before release_call, which drops the engine handle.
      engine_thread = std::exchange(t->thread, std::nullopt);
    }
  }
  wave::publish_wave_peer_device(media, 0, Key32{});
  media.set_live_addr(std::nullopt);
  (void)media.detach_wave_media(app.engine_generation);
  static_cast<QorvatApp&>(app).call_overlay_set_aside = false;
  if (!app.call) {
    app.needs_redraw = true;
    return;
  }
  // Copied now because release_call and the reset below destroy the state they come from.
  const Key32 peer = app.call->peer_party;
  const CallId id = app.call->call_id;
  const bool outgoing = app.call->outgoing;
  std::optional<wave::WaveSpool> spool;
  // Moving the spool out keeps release_call from deleting its file. In any other phase it stays in
  // the call and is discarded there.
  if (app.call->phase == WavePhase::Active) spool = std::exchange(app.call->spool, std::nullopt);
  release_call(app);
  app.call.reset();
  app.call_answered = false;
  app.needs_redraw = true;
  // The keep joins the engine before it reads the spool; a call not kept lets it go.
  const auto detach = [&] {
    // Destroying a joinable std::thread terminates the program, so every way out below has to pass
    // the thread on or detach it.
    if (engine_thread && engine_thread->joinable()) engine_thread->detach();
  };
  const std::optional<std::size_t> contact = contact_index_by_key(app.contacts, peer);
  // Without the contact there is no conversation to hold a row, so the recording goes too.
  if (!contact) {
    if (spool) discard_spool(app, id, *spool);
    detach();
    return;
  }
  conversation::MessageRow row;
  // Based on the offer, not the end, so a long call is still placed where it began: an offer at
  // 1000 gives 1001.
  row.timestamp = offer_time + 1;
  row.is_outgoing = outgoing;
  row.notified = true;
  row.wave_out = static_cast<std::uint8_t>(outcome);
  row.wave_secs = duration;
  // A conversation that can't be loaded only skips the merge in memory; the row is still persisted
  // and pushed.
  if (conversation::Conversation* conv = app::materialize_conversation(app, *contact)) {
    conversation::merge_message_row(*conv, row);
  }
  const conversation::MessageRow rows[] = {row};
  app::persist_conversation_rows(app, *contact, rows);
  app::push_fleet_history_for_contact(app, *contact, rows, true);
  if (spool) {
    base::Bytes entry = spool_register(spool->key, peer, offer_time);
    // Without a keep the file and its entry stay for the next start's recovery.
    if (app.call_seams.spawn_keep_transcode) {
      // The seam must copy what it needs before returning, as spawn_call_keep does, because the
      // entry holds the spool key and is wiped right after. The thread moves along, so the final
      // detach finds nothing; with no seam set, that detach releases it.
      app.call_seams.spawn_keep_transcode(app, spool->path, entry, std::exchange(engine_thread, std::nullopt));
    }
    base::wipe(std::span(entry));
    base::wipe(spool->key.span());
    open_conversation(static_cast<QorvatApp&>(app), *contact);
  }
  detach();
}

}  // namespace qorvat::ui::wave_ui
