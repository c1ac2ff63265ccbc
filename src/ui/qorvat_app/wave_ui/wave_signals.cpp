// A received call signal applied to the call state: an offer rings, is
// answered "busy", folds our own offer into answering theirs (glare) or is
// ignored; an answer activates our call; a decline, busy, hang-up or "taken"
// ends it. A signal about our call counts only from the call's own contact.

#include <algorithm>

#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/engine.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui::wave_ui {
namespace {

using conversation::CallSignalKind;
using logging::LogValue;

// Applies a received call signal to app.call and to the sibling_wave note. handle_wave_signal
// drops signals for an index out of range or a sibling contact, then picks a handler by kind. Two
// marks steer the handlers: from_history for a signal taken from history and from_our_side for one
// from our own devices. A call goes from Ringing or Outgoing to Active, and is dropped or ended
// from there or earlier. A signal may arrive more than once, so repeats are recognized by call id
// and answer nonce.
constexpr std::int64_t kStaleOffer = 60 * app::kOrvenSecond;
constexpr auto kFreshClockEvery = std::chrono::seconds(600);

std::int64_t now_ticks(AppState& app) { return qxd::OrvenTime::now(app.clock()); }

// The signal's device key, when it carries one the contact holds now.
std::optional<Key32> held_device(const types::Contact& contact, const WaveSignal& signal) {
  // A key the contact does not hold now is treated like no key at all, so it does not become the
  // call's peer device.
  if (!signal.dev || !app::contact_holds_device(contact, *signal.dev)) return std::nullopt;
  return *signal.dev;
}

void redraw(AppState& app) { app.needs_redraw = true; }

// The call state as a new call from the contact's offer leaves it: ringing,
// everything else empty.
void ring_from_offer(AppState& app, const types::Contact& contact, const WaveSignal& offer, const Key32& lane_key,
                     std::int64_t time, std::int64_t now) {
  // An earlier call is released before emplace puts a fresh state in its place. The glare path
  // relies on this to get rid of our own outgoing call.
  release_call(app);
  wave::WaveState& call = app.call.emplace();
  call.phase = WavePhase::Ringing;
  call.call_id = offer.id;
  call.peer_party = contact.identity_key;
  call.peer_device = held_device(contact, offer);
  call.started_at = now;
  call.offer_time = time;
  call.offer_value = offer.nonce;
  // Starts at now; on_offer moves it forward whenever the same offer is heard again while ringing.
  call.last_offer_beat = now;
  call.offer_lane_key = lane_key;
  app.call_answered = false;
  app.rung_offers.insert(time);
}

// There is room for one note, so a newer sibling call replaces an older one. on_ending clears it
// when a signal ends that call.
void set_sibling_wave(AppState& app, std::optional<Key32> device, const CallId& id, const Key32& peer) {
  app.sibling_wave = app::SiblingWave{device, id, peer};
  redraw(app);
}

// Our call and its state dropped without a row (another device took it).
void drop_call(AppState& app) {
  // Media is torn down while app.call still exists, and only then is the state reset.
  app::teardown_call_media(app);
  app.call.reset();
  app.call_answered = false;
}

void reply(AppState& app, std::size_t contact, CallSignalKind kind, const CallId& id) {
  (void)send_wave_signal(app, contact, wave_signal(kind, id), now_ticks(app));
}

// Checks run in order: ended or rejected calls, the call already held, another call in progress,
// and last a new ring. An offer from history neither rings nor draws a reply.
void on_offer(AppState& app, std::size_t index, const WaveSignal& offer, const std::optional<Key32>& lane_key,
              std::int64_t time, bool from_history) {
  const types::Contact& contact = app.contacts[index];
  if (app.ended_waves.contains(offer.id)) {
    logging::info("WAVE: late offer for an ended wave ignored (id {})", {log_text(wave_log_id(offer.id))});
    return;
  }
  // A match on either the call id or the offer time is enough to drop the offer.
  if (app.rejected_waves.contains(offer.id) || app.rejected_offer_times.contains(time)) return;
  const std::int64_t now = now_ticks(app);
  if (app.call && app.call->call_id == offer.id) {
    if (app.call->phase == WavePhase::Ringing && app.call->peer_party == contact.identity_key) {
      app.call->last_offer_beat = now;
    }
    return;
  }
  if (app.call) {
    wave::WaveState& ours = *app.call;
    // Anything but our own outgoing call to this same contact means we are engaged, and a live
    // offer gets a busy. Only two offers that cross between the same two parties count as glare.
    if (ours.peer_party != contact.identity_key || ours.phase != WavePhase::Outgoing) {
      if (!from_history) reply(app, index, CallSignalKind::busy, offer.id);
      return;
    }
    if (from_history) return;
    // Both ends compare the same two ids, so they agree without another message: the smaller id
    // wins. If ours starts with 0x9A and theirs with 0x31, we drop ours and answer; the peer makes
    // the reverse comparison and keeps its own.
    if (std::ranges::lexicographical_compare(offer.id, ours.call_id)) {
      // The secret is derived from the lane key, so without it their offer cannot be answered and
      // our own call is left as it is.
      if (!lane_key) return;
      logging::info("WAVE: glare with {} \u2014 folding our outgoing {} into answering their {}",
                    {log_text(key_log_id(contact.identity_key)), log_text(wave_log_id(ours.call_id)),
                     log_text(wave_log_id(offer.id))});
      request_fresh_clock(app);
      ring_from_offer(app, contact, offer, *lane_key, time, now);
      answer_wave(app);
      return;
    }
    logging::info("WAVE: glare with {} \u2014 our {} wins, expecting their answer to it",
                  {log_text(key_log_id(contact.identity_key)), log_text(wave_log_id(ours.call_id))});
    return;
  }
  if (from_history || !lane_key) return;
  // An offer time ahead of our clock counts as age zero, so a clock difference cannot give a
  // negative age.
  const std::int64_t age = now > time ? now - time : 0;
  // The limit itself still rings: an offer 60 seconds old goes through, one 75 seconds old only
  // leaves the log line.
  if (age > kStaleOffer) {
    logging::info("WAVE: offer {} arrived {}s stale (re-served history) \u2014 recorded, not ringing",
                  {log_text(wave_log_id(offer.id)), LogValue::of_signed(age / app::kOrvenSecond)});
    return;
  }
  request_fresh_clock(app);
  ring_from_offer(app, contact, offer, *lane_key, time, now);
  (void)notify_incoming_wave(app, index);
  // The cast holds only if the AppState passed in is part of a QorvatApp.
  static_cast<QorvatApp&>(app).set_focus(std::nullopt);
  logging::info("WAVE: RING from {} (id {})", {log_text(key_log_id(contact.identity_key)), log_text(wave_log_id(offer.id))});
  redraw(app);
}

// An offer from our own side that this device dialed or already holds is no news. Any other one
// means a sibling device is calling, which is noted for display without a call of our own.
void on_own_offer(AppState& app, std::size_t index, const WaveSignal& offer) {
  if (app.dialed_waves.contains(offer.id)) return;
  if (app.call && app.call->call_id == offer.id) return;
  set_sibling_wave(app, offer.dev, offer.id, app.contacts[index].identity_key);
}

// Our outgoing call answered: active, and media starts once the offer's lane key is held.
void activate(AppState& app, std::size_t index, const WaveSignal& answer) {
  const types::Contact& contact = app.contacts[index];
  wave::WaveState& call = *app.call;
  call.answer_nonce = answer.nonce;
  // Must be set before start_wave_media, which aims at this device. An answer without a held key
  // leaves the earlier value in place.
  if (const std::optional<Key32> device = held_device(contact, answer)) call.peer_device = device;
  call.phase = WavePhase::Active;
  call.started_at = now_ticks(app);
  app.ring_tone.reset();
  // Without the offer's lane key no secret can be derived, so the call is hung up rather than left
  // active without media.
  if (!call.offer_lane_key) {
    logging::info("WAVE: answer arrived before our offer commit capture \u2014 hanging up (basket incomplete)");
    hangup_wave(app);
    return;
  }
  std::optional<base::Secret<32>> secret =
      derive_wave_secret(app, index, *call.offer_lane_key, call.call_id, call.offer_value, answer.nonce);
  // Copied by value because call refers into app.call and cannot be relied on once media has
  // started.
  const CallId id = call.call_id;
  MediaStart started = start_wave_media(app, index, wave_short_id(id), secret, true);
  // The call may have gone or been replaced meanwhile. The spool just made is then discarded, and
  // the call now in place is left untouched.
  if (!app.call || app.call->call_id != id) {
    if (started.spool) discard_spool(app, id, *started.spool);
    return;
  }
  app.call->wave_secret = std::move(secret);
  app.call->engine = std::move(started.engine);
  app.call->engine_running = app.call->engine.has_value();
  // The call's former spool is discarded before the new one is stored, or nothing would point to
  // it any more.
  if (app.call->spool) discard_spool(app, id, *app.call->spool);
  app.call->spool = std::move(started.spool);
  logging::info("WAVE: answered by {} \u2014 active", {log_text(key_log_id(contact.identity_key))});
  redraw(app);
}

void on_answer(AppState& app, std::size_t index, const WaveSignal& answer, bool from_history, bool from_our_side) {
  const types::Contact& contact = app.contacts[index];
  if (!app.call) {
    if (from_our_side) {
      set_sibling_wave(app, answer.dev, answer.id, contact.identity_key);
      return;
    }
    if (from_history) return;
    // Only a call dialed on this device gets past this check. If it is no longer held, the peer is
    // sent a hangup, so it is not left in a call with nobody.
    if (!app.dialed_waves.contains(answer.id)) {
      logging::info("WAVE: answer for a wave this device didn't place (id {}) \u2014 ignored (sibling's copy)",
                    {log_text(wave_log_id(answer.id))});
      return;
    }
    reply(app, index, CallSignalKind::hangup, answer.id);
    return;
  }
  wave::WaveState& call = *app.call;
  if (call.call_id != answer.id || call.peer_party != contact.identity_key) return;
  if (from_our_side) {
    if (call.phase != WavePhase::Ringing) return;
    // The same nonce means this is our own answer coming back, not one from a sibling.
    if (call.answer_nonce && *call.answer_nonce == answer.nonce) return;
    logging::info("WAVE: a sibling answered \u2014 ring stops here");
    // Copied first, because drop_call destroys the state that call refers to.
    const CallId id = call.call_id;
    drop_call(app);
    set_sibling_wave(app, answer.dev, id, contact.identity_key);
    return;
  }
  switch (call.phase) {
    case WavePhase::Ringing: return;
    case WavePhase::Active:
      // The same nonce is a repeat of the answer already taken. A different one means another
      // answer came second, and it is told "taken".
      if (from_history || (call.answer_nonce && *call.answer_nonce == answer.nonce)) return;
      reply(app, index, CallSignalKind::taken, answer.id);
      return;
    case WavePhase::Outgoing: activate(app, index, answer); return;
  }
}

void on_taken(AppState& app, std::size_t index, const WaveSignal& taken) {
  // Applies only to an active call that we answered; a call we placed cannot be lost to a sibling
  // this way.
  if (!app.call || app.call->call_id != taken.id || app.call->phase != WavePhase::Active || app.call->outgoing) return;
  if (app.call->peer_party != app.contacts[index].identity_key) return;
  logging::info("WAVE: another of our devices won the answer race");
  // The flags hang on the call, so the stop is raised before the call is dropped.
  if (app.call->engine && app.call->engine->flags) app.call->engine->flags->stop.store(1);
  drop_call(app);
  set_sibling_wave(app, std::nullopt, taken.id, app.contacts[index].identity_key);
}

void on_ending(AppState& app, std::size_t index, const WaveSignal& signal, CallSignalKind kind, bool from_history,
               bool from_our_side) {
  // Comes before the checks on our own call, because a sibling's call can end while this device
  // has none.
  if (app.sibling_wave && app.sibling_wave->call_id == signal.id) {
    app.sibling_wave.reset();
    redraw(app);
  }
  if (!app.call || app.call->call_id != signal.id) return;
  const wave::WaveState& call = *app.call;
  // Only the call's own contact ends it.
  if (call.peer_party != app.contacts[index].identity_key) return;
  if (kind == CallSignalKind::hangup) {
    // The phase decides how a hangup is recorded: Active gives Answered, Ringing gives Missed,
    // Outgoing gives Declined.
    WaveOutcome outcome = WaveOutcome::Answered;
    if (call.phase == WavePhase::Ringing) outcome = WaveOutcome::Missed;
    if (call.phase == WavePhase::Outgoing) {
      if (!call.outgoing) return;
      outcome = WaveOutcome::Declined;
    }
    end_wave(app, outcome, call.offer_time);
    return;
  }
  // From our own side a decline or busy is no outcome to record: the ringing call is dropped
  // without end_wave.
  if (from_our_side) {
    if (!from_history || call.phase != WavePhase::Ringing) return;
    drop_call(app);
    redraw(app);
    return;
  }
  // Only decline and busy get this far, and from the contact they can end only a call that we
  // placed.
  if (!call.outgoing) return;
  end_wave(app, kind == CallSignalKind::busy ? WaveOutcome::Busy : WaveOutcome::Declined, call.offer_time);
}

}  // namespace

void handle_wave_signal(AppState& app, std::size_t contact, const WaveSignal& signal,
                        const std::optional<Key32>& offer_lane_key, std::int64_t time, bool from_history,
                        bool from_our_side) {
  if (contact >= app.contacts.size() || app.contacts[contact].sibling) return;
  const std::optional<CallSignalKind> kind = conversation::call_signal_kind(signal);
  if (!kind) return;
  switch (*kind) {
    case CallSignalKind::offer:
      if (from_our_side) {
        on_own_offer(app, contact, signal);
      } else {
        on_offer(app, contact, signal, offer_lane_key, time, from_history);
      }
      return;
    case CallSignalKind::answer: on_answer(app, contact, signal, from_history, from_our_side); return;
    case CallSignalKind::taken:
      if (!from_our_side) on_taken(app, contact, signal);
      return;
    // An anchor changes no call state here.
    case CallSignalKind::anchor: return;
    case CallSignalKind::decline:
    case CallSignalKind::busy:
    case CallSignalKind::hangup: on_ending(app, contact, signal, *kind, from_history, from_our_side); return;
  }
}

void handle_wave_signal_from(AppState& app, std::size_t contact, const WaveSignal& signal,
                             const app::WaveSignalSource& source) {
  // An absent lane key stays absent, which on_offer takes as a reason not to ring.
  std::optional<Key32> lane;
  if (source.lane_key) {
    lane.emplace();
    std::ranges::copy(source.lane_key->span(), lane->begin());
  }
  handle_wave_signal(app, contact, signal, lane, source.time, source.from_history, source.from_our_side);
}

void request_fresh_clock(AppState& app) {
  if (!app.clock_fit_stale) return;
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  // At most one request per 600 seconds, on the monotonic clock: after one at 100 s, a call at 650
  // s asks nothing and one at 700 s asks again.
  if (app.fresh_clock_asked_at && now - *app.fresh_clock_asked_at < kFreshClockEvery) return;
  app.fresh_clock_asked_at = now;
  logging::info("Clock: a wave is starting on a stale fit \u2014 asking vorsk for a fresh consensus");
  if (app.worker_channels) app::request_clock_consensus(app.worker_channels->clock_verdicts.tx, app.event_wake);
}

// Returns the caller's display name. The contact index must be in range, as on_offer ensures by
// having used it already.
std::string notify_incoming_wave(AppState& app, std::size_t contact) {
  // No desktop notification shows on this platform; these are its inputs.
  (void)app::setting_flag(app::loaded_settings(app), app::settings_key::ring_wave, true);
  return contact_display_name(app.contacts[contact]);
}

}  // namespace qorvat::ui::wave_ui
