// The periodic network duties in their order, our address pushes, and the
// watch over a call whose media stopped arriving.

#include "qorvat/app/network_events/network_duties.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/network/traverse/reannounce.hpp"
#include "qorvat/app/peers/phonebook_tasks.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

namespace conv = conversation;
using logging::LogValue;

// The drought is measured in Orven time: below 5 s the call counts as healthy, from 5 s it is
// reconnecting, and from 30 s it is dropped.
constexpr std::int64_t kDroughtLine = 5 * kOrvenSecond;
constexpr std::int64_t kDroughtDrop = 30 * kOrvenSecond;
constexpr std::int64_t kProbeEvery = 2 * kOrvenSecond;

conv::ControlValue call_signal(conv::CallSignalKind kind, const std::array<std::uint8_t, 16>& id) {
  conv::ControlValue signal;
  signal.tag = conv::kCallSignalTag;
  signal.sub_kind = static_cast<std::uint8_t>(kind);
  signal.id = id;
  return signal;
}

// Gives an index, not a pointer, since the seams take the contact's position. It holds only as
// long as the contact list is not changed.
std::optional<std::size_t> call_contact(const AppState& app, const wave::WaveState& call) {
  const auto it = std::ranges::find(app.contacts, call.peer_party, &types::Contact::identity_key);
  if (it == app.contacts.end()) return std::nullopt;
  return static_cast<std::size_t>(it - app.contacts.begin());
}

// The probe targets: the peer device's ranked addresses, then where the media goes now.
std::vector<network::SocketAddr> probe_candidates(AppState& app, std::size_t contact, const wave::WaveState& call) {
  std::vector<network::SocketAddr> list;
  if (call.peer_device && app.drought_seams.wave_peer_candidates) {
    list = app.drought_seams.wave_peer_candidates(app, contact, *call.peer_device, sync::our_local_ip(app));
  }
  const std::optional<network::SocketAddr> live = wave::wave_peer_addr(*app.services->network_tables().media);
  // The live target goes last and only if it is not listed yet, so the ranked addresses are tried
  // first and no address gets two turns in a round.
  if (live && !live->is_unspecified() && std::ranges::find(list, *live) == list.end()) list.push_back(*live);
  return list;
}

// Moves the media to the next candidate and sends an anchor signal with the call's id. Once the
// engine has heard media, the target stays where it is and only the anchor goes out.
void probe(AppState& app, wave::WaveState& call, std::int64_t now, bool engine_heard) {
  const std::optional<std::size_t> contact = call_contact(app, call);
  if (contact) {
    const std::vector<network::SocketAddr> list = probe_candidates(app, *contact, call);
    if (!engine_heard && !list.empty()) {
      // The count runs on across probes and the remainder picks the turn: with three candidates,
      // counts 0, 1, 2, 3 aim at the first, second, third and first again. The list is built anew
      // for each probe, so the remainder also keeps the index in range when the list shrinks.
      const std::size_t at = call.probe_count % list.size();
      wave::set_wave_peer_addr(*app.services->network_tables().media, list[at]);
      logging::info("WAVE: reconnect probe {} of {} \u2014 media aimed at {}",
                    {LogValue::of_unsigned(at + 1), LogValue::of_unsigned(list.size()),
                     LogValue::of_addr(list[at].to_log())});
      ++call.probe_count;
    }
    if (app.call_seams.fire_express_signal) {
      app.call_seams.fire_express_signal(app, *contact,
                                         ExpressFire{call_signal(conv::CallSignalKind::anchor, call.call_id), {}, now});
    }
  }
  // Stamped even when no contact or candidate was found, so the next attempt waits its two seconds
  // in that case too.
  call.last_probe = now;
}

}  // namespace

// A seam that is set replaces the whole ending, including the teardown and the redraw request
// below.
void end_current_wave(AppState& app, std::uint8_t code) {
  if (app.drought_seams.end_wave) {
    app.drought_seams.end_wave(app, code);
    return;
  }
  if (app.call) {
    logging::info("WAVE: end_wave \u2014 phase {}, outcome {} (id {})",
                  {LogValue::of_text(std::string(wave::wave_phase_name(app.call->phase))),
                   LogValue::of_text(std::string(wave::wave_outcome_name(static_cast<wave::WaveOutcome>(code)))),
                   LogValue::of_text(call_id_hex(app.call->call_id))});
  }
  teardown_call_media(app);
  app.call.reset();
  app.call_answered = false;
  app.needs_redraw = true;
}

void address_duties(AppState& app) {
  if (const std::optional<network::SocketAddr> seen = network::traverse::reseed_observed_slot()->take()) {
    const auto& ours = app.reflexive_address;
    // This only fills a gap: a seen address is taken when we have none or a private one, and only
    // if it is public itself. A public address we already hold is left alone.
    if ((!ours || network::is_private_ip(ours->ip)) && !seen->is_unspecified() && !network::is_private_ip(seen->ip)) {
      app.reflexive_address = *seen;
      logging::info("TRAVERSE: reflexive address seeded from ZEMK's re-observation = {} (a peer echo will refine it)",
                    {LogValue::of_addr(seen->to_log())});
      // The block below picks this up in the same run, so the peer of the call gets the new
      // address without waiting a round.
      if (app.call && app.call->peer_device) app.pending_address_push = *app.call->peer_device;
    }
  }
  // The slot is emptied before the push, so one request makes one push. It holds a single device,
  // and a later request overwrites one not yet taken.
  if (const std::optional<DrainKey> device = std::exchange(app.pending_address_push, std::nullopt)) {
    peers::push_address_to_phonebook(app, {*device});
    // Everyone is pinged afresh, now.
    for (types::Contact& c : app.contacts) {
      c.last_ping_at.reset();
      c.unanswered = 0;
    }
    // Cleared together with the contacts' ping times and before the tick is run, so that the tick
    // sees no recent run and no recent ping to wait for.
    app.last_network_tick.reset();
    run_network_tick(app, std::nullopt);
  }
  if (const std::optional<DrainKey> device = app.reciprocal_push->take()) {
    peers::push_address_to_phonebook(app, {*device});
  }
}

void call_drought_watch(AppState& app, StatusCall& call) {
  if (!app.call || !wave::call_in_media(*app.call) || !app.call->engine_running) return;
  const wave::MediaSlots& media = *app.services->network_tables().media;
  const std::int64_t heard = media.media_heard_at.load();
  // Zero means no media has arrived yet, and a drought can only follow media. A call that never
  // received any is not dropped here.
  if (heard == 0) return;
  const std::int64_t engine = media.media_engine_heard_at.load();
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // The later of the two stamps counts. Media heard at 10 s and by the engine at 12 s gives, at 18
  // s, a drought of 6 s, which is past the line but far from the drop. An engine stamp of zero
  // simply loses the comparison.
  const std::int64_t drought = now - std::max(heard, engine);
  const auto seconds = [&] { return LogValue::of_unsigned(static_cast<std::uint64_t>(drought / kOrvenSecond)); };
  wave::WaveState& c = *app.call;
  // Tested before the shorter limit, since a drought of 30 s satisfies both.
  if (drought >= kDroughtDrop) {
    logging::info("WAVE: dropped \u2014 no authenticated media for {}s (id {})",
                  {seconds(), LogValue::of_text(call_id_hex(c.call_id))});
    const std::optional<std::size_t> contact = call_contact(app, c);
    if (contact && app.drought_seams.send_wave_control) {
      // The hangup has to go out before the call is ended: c refers into app.call, which ending
      // the call resets.
      app.drought_seams.send_wave_control(app, *contact, call_signal(conv::CallSignalKind::hangup, c.call_id), now);
    }
    end_current_wave(app, kWaveDropCode);
    call.changed = true;
    return;
  }
  if (drought >= kDroughtLine) {
    // The log line, the flags and the address push belong to the moment the line is crossed, and
    // later runs of the same drought only probe.
    if (!c.reconnecting) {
      logging::info("WAVE: receive drought {}s \u2014 reconnecting, anchors firing (id {})",
                    {seconds(), LogValue::of_text(call_id_hex(c.call_id))});
      c.reconnecting = true;
      c.drought = true;
      // address_duties has already run in this round, so the push goes out in the next one.
      if (c.peer_device) app.pending_address_push = *c.peer_device;
      call.changed = true;
    }
    if (now - c.last_probe >= kProbeEvery) probe(app, c, now, engine != 0);
    return;
  }
  if (c.reconnecting) {
    logging::info("WAVE: media resumed \u2014 reconnected");
    c.reconnecting = false;
    c.drought = false;
    // The next drought starts again with the best ranked candidate.
    c.probe_count = 0;
    call.changed = true;
  }
}

void periodic_network_duties(AppState& app, StatusCall& call) {
  replication_duties(app);
  fetch_watch(app);
  pigeon_duties(app, call);
  address_duties(app);
  call_drought_watch(app, call);
}

}  // namespace qorvat::app
