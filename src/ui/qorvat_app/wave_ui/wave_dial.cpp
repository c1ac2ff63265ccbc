// The user's side of a call: dialing a contact, answering a ringing call, and
// the clicks on the call screen's buttons.

#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/app/lifecycle/network_startup.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui::wave_ui {
namespace {

using conversation::CallSignalKind;
using logging::LogValue;

// Without a device signer this is empty, and the offer or answer goes out with its device key
// unset instead of being held back.
std::optional<Key32> own_device_key(const AppState& app) {
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) return keys->ed25519_public_key();
  return std::nullopt;
}

// No reflexive address of our own, or only a LAN-scoped one.
bool reflexive_wanting(const AppState& app) {
  return !app.reflexive_address || lan_scope_of_addr(*app.reflexive_address);
}

// The task's thread is told to stop and then detached, not joined, so this doesn't wait for it.
// The running flag drops at once, even if the thread is still finishing its last step.
void stop_pending_audio(AppState& app) {
  release_task_handle(app.pending_audio_task);
  app.audio_task_running = false;
}

std::string phase_text(const std::optional<wave::WaveState>& call) {
  if (!call) return "None";
  return "Some(" + std::string(wave::wave_phase_name(call->phase)) + ")";
}

// Empty without a call, and an empty optional equals no phase. One comparison such as
// phase_of(app) == WavePhase::Ringing therefore also proves that app.call is set, which the button
// handler relies on before it dereferences the call.
std::optional<WavePhase> phase_of(const AppState& app) {
  if (!app.call) return std::nullopt;
  return app.call->phase;
}

// Needs a call in place, which the caller's phase check ensures. The call still ends here when the
// contact is no longer listed; only the signal is left out.
void decline_ringing(AppState& app) {
  const wave::WaveState& call = *app.call;
  if (const std::optional<std::size_t> contact = contact_index_by_key(app.contacts, call.peer_party)) {
    (void)send_wave_signal(app, *contact, wave_signal(CallSignalKind::decline, call.call_id),
                           qxd::OrvenTime::now(app.clock()));
  }
  // Looked up afresh instead of through the reference above, so a call that went away during the
  // send isn't ended a second time.
  if (app.call) end_wave(app, WaveOutcome::Declined, app.call->offer_time);
}

// Unlike decline_ringing, this sends the caller nothing. The id and offer time are noted before
// end_wave, because the reference to the call is dead once end_wave has reset it.
void reject_silently(AppState& app) {
  const wave::WaveState& call = *app.call;
  app.rejected_waves.insert(call.call_id);
  app.rejected_offer_times.insert(call.offer_time);
  logging::info("WAVE: rejected {} silently (fleet-wide stop, no signal)", {log_text(wave_log_id(call.call_id))});
  end_wave(app, WaveOutcome::Rejected, call.offer_time);
}

}  // namespace

// Builds the Outgoing call first and sends the offer second, so a failed send has to undo the
// state set up here. Refused dials (a call in place, a bad index, a sibling row, an offline
// contact) return before any call state is touched.
void dial_wave(AppState& app, std::size_t index) {
  if (app.call) {
    logging::info("WAVE: already in a wave");
    return;
  }
  // Runs ahead of the index and contact checks, so a dial refused below can still start a reseed.
  if (reflexive_wanting(app)) app::spawn_reflexive_reseed(app);
  if (index >= app.contacts.size()) return;
  const types::Contact& contact = app.contacts[index];
  if (contact.sibling) {
    logging::info("WAVE: sibling rows have no wave plane (v1)");
    return;
  }
  if (!contact.online) {
    logging::info("WAVE: contact offline \u2014 v1 rings online devices only");
    return;
  }
  const bool has_party = types::party_id(app.identity, false).has_value();
  CallId id{};
  // The nonce goes out in the offer and is also kept as the call's offer_value. It is one of the
  // two nonces a call's secret is derived from, so both places must hold the same bytes.
  Key32 nonce{};
  primitives::random_bytes(id);
  primitives::random_bytes(nonce);
  WaveSignal offer = wave_signal(CallSignalKind::offer, id);
  offer.nonce = nonce;
  offer.dev = own_device_key(app);
  const bool ringback = app::setting_flag(app::loaded_settings(app), app::settings_key::ring_wave, true);
  static_cast<QorvatApp&>(app).call_overlay_set_aside = false;
  stop_pending_audio(app);
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  app.dialed_waves.insert(id);
  request_fresh_clock(app);
  // Has to come before the emplace, which would destroy an older state without deleting its spool
  // file. With no call in place it does nothing.
  release_call(app);
  wave::WaveState& call = app.call.emplace();
  call.phase = WavePhase::Outgoing;
  call.call_id = id;
  call.peer_party = contact.identity_key;
  // One reading of the clock serves all three times and the send below. end_wave later builds the
  // conversation row's timestamp from offer_time.
  call.started_at = call.offer_time = call.last_offer_beat = now;
  call.offer_value = nonce;
  // hangup_wave reads this: giving up while still Outgoing counts as Missed only when it is set.
  call.outgoing = true;
  call.origin = true;
  call.beam_requested = app.video_wanted;
  app.call_answered = false;
  if (!send_wave_signal(app, index, offer, now)) {
    logging::info("WAVE: offer send failed (no lane) \u2014 not dialing");
    // The undo skips end_wave on purpose of effect: no row is written and the id doesn't join
    // ended_waves. Only the call state and the dialed id are taken back.
    teardown_wave(app.call);
    app.call.reset();
    app.dialed_waves.erase(id);
    return;
  }
  if (has_party) {
    if (ringback) {
      logging::info("WAVE: ringback \u2014 audio session refused, waving silently");
      app.ring_tone.reset();
    }
    // The path only decides the wording of the log line; the offer has already gone out either
    // way.
    if (app::sync::has_validated_path(app.contacts[index])) {
      logging::info("WAVE: dialing {} (id {})", {log_text(key_log_id(contact.identity_key)), log_text(wave_log_id(id))});
    } else {
      logging::info(
          "WAVE: dialing {} (id {}) \u2014 NO validated direct path; media waits on a punch or the peer's first packet "
          "(relay media does not exist yet)",
          {log_text(key_log_id(contact.identity_key)), log_text(wave_log_id(id))});
    }
  } else {
    logging::info("WAVE: no party id for the answering side \u2014 dialing without ringback");
  }
  app.needs_redraw = true;
}

// Sends the answer first, then derives the secret and starts the media, and writes the results
// into the call last. The ids and nonces are copied out beforehand, because app.call may no longer
// be the same call after those steps.
void answer_wave(AppState& app) {
  if (!app.call || app.call->phase != WavePhase::Ringing) return;
  const CallId id = app.call->call_id;
  const Key32 offer_nonce = app.call->offer_value;
  const std::optional<std::size_t> contact = contact_index_by_key(app.contacts, app.call->peer_party);
  if (!contact) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // The lane key is an input to the call's secret, so without it the call is declined and recorded
  // as Declined.
  if (!app.call->offer_lane_key) {
    logging::info("WAVE: answering without the offer lane key \u2014 declining instead (basket incomplete)");
    (void)send_wave_signal(app, *contact, wave_signal(CallSignalKind::decline, id), now);
    if (app.call) end_wave(app, WaveOutcome::Declined, app.call->offer_time);
    return;
  }
  const Key32 lane_key = *app.call->offer_lane_key;
  Key32 answer_nonce{};
  primitives::random_bytes(answer_nonce);
  WaveSignal answer = wave_signal(CallSignalKind::answer, id);
  answer.nonce = answer_nonce;
  answer.dev = own_device_key(app);
  // A failed send leaves the call Ringing and its pending audio running, so the user can press
  // again. The next try draws a new answer nonce.
  if (!send_wave_signal(app, *contact, answer, now)) {
    logging::info("WAVE: answer send failed \u2014 the friendship can't carry a frame right now (ceremony in progress?)");
    app::show_notice(app, text::ui_text(text::ui_key<636>(contact_display_name(app.contacts[*contact]))).to_string());
    app.needs_redraw = true;
    return;
  }
  stop_pending_audio(app);
  static_cast<QorvatApp&>(app).call_overlay_set_aside = false;
  std::optional<base::Secret<32>> secret = derive_wave_secret(app, *contact, lane_key, id, offer_nonce, answer_nonce);
  MediaStart started = start_wave_media(app, *contact, wave_short_id(id), secret, false);
  // The id is compared again so that the secret, engine and spool can't land in a different call.
  // If the call is gone, the new spool's file and register entry are removed below.
  if (app.call && app.call->call_id == id) {
    wave::WaveState& call = *app.call;
    call.answer_nonce = answer_nonce;
    call.wave_secret = std::move(secret);
    call.phase = WavePhase::Active;
    // end_wave counts the duration from here, so ringing time is left out: offered at 0 s,
    // answered at 12 s and ended at 72 s gives 60 seconds.
    call.started_at = qxd::OrvenTime::now(app.clock());
    call.engine = std::move(started.engine);
    // The call is Active even when the media start returned no engine; this flag tells the two
    // cases apart.
    call.engine_running = call.engine.has_value();
    // Assigning over an older spool would drop only its state in memory, so its file and register
    // entry are removed first.
    if (call.spool) discard_spool(app, id, *call.spool);
    call.spool = std::move(started.spool);
    app.ring_tone.reset();
    app.call_answered = true;
  } else if (started.spool) {
    discard_spool(app, id, *started.spool);
  }
  logging::info("WAVE: answered (id {})", {log_text(wave_log_id(id))});
  app.needs_redraw = true;
}

// The checks are separate, not an else-if chain, so each press is consumed even when the phase
// makes it do nothing. The phase is read anew for each button: if answer and decline were both
// pressed, a successful answer makes the call Active and the decline has no effect.
bool on_wave_action_button(QorvatApp& app) {
  const auto clicked = [](std::optional<vimra::widgets::Button>& b) { return b && b->take_press(); };
  bool any = false;
  if (clicked(app.beam_back_button)) {
    any = true;
    if (phase_of(app) == WavePhase::Ringing) {
      // The same button means opposite things: on an incoming beam it answers with voice only, on
      // a plain wave it asks for video too.
      if (app.call->beam_requested) {
        logging::info("WAVE: answered with Wave back on an incoming beam \u2014 voice only from here");
      } else {
        // Set before answer_wave, so the wish for video is already in place while the media
        // starts. end_wave clears it.
        app.video_wanted = true;
        logging::info("BEAM: answered a wave with Beam back \u2014 the camera follows the engine");
      }
      answer_wave(app);
    }
  }
  if (clicked(app.speaker_button)) any = true;
  if (clicked(app.beam_button)) {
    any = true;
    // The toggle is an optional hook; when it is unset the press is still consumed.
    if (phase_of(app) == WavePhase::Active && app.call_seams.toggle_beam) app.call_seams.toggle_beam(app);
  }
  if (clicked(app.wave_reply_button)) {
    any = true;
    logging::info("WAVE: action button clicked (phase {})", {log_text(phase_text(app.call))});
    if (phase_of(app) == WavePhase::Ringing) {
      answer_wave(app);
    } else if (app.call) {
      // In any phase but Ringing this button hangs up, so it also cancels a call still being
      // dialed.
      hangup_wave(app);
    }
  }
  if (clicked(app.decline_button)) {
    any = true;
    if (phase_of(app) == WavePhase::Ringing) decline_ringing(app);
  }
  if (clicked(app.reject_button)) {
    any = true;
    if (phase_of(app) == WavePhase::Ringing) reject_silently(app);
  }
  if (clicked(app.wave_button)) {
    any = true;
    if (!app.call) {
      if (const std::optional<std::size_t> contact = app::current_contact_index(app)) dial_wave(app, *contact);
    }
  }
  if (clicked(app.add_handle_button)) {
    any = true;
    logging::info("WAVE: add-handle tapped (stub \u2014 multi-party is a follow-up)");
  }
  if (clicked(app.back_to_contact_button)) {
    any = true;
    const std::optional<WavePhase> phase = phase_of(app);
    // A ringing call can't be set aside. For the other two phases the call goes on behind the
    // conversation, and the flag is cleared by the next dial, answer or end.
    if (phase == WavePhase::Outgoing || phase == WavePhase::Active) {
      app.call_overlay_set_aside = true;
      if (const std::optional<std::size_t> contact = contact_index_by_key(app.contacts, app.call->peer_party)) {
        open_conversation(app, *contact);
      }
    }
  }
  if (any) app.needs_redraw = true;
  return any;
}

}  // namespace qorvat::ui::wave_ui
