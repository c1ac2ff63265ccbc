// The program's call seams: the receive path, the express drain, the offer
// capture, the drought watch, the dispatcher and the input reach the call
// code through them.

#include <algorithm>

#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/engine.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/wave_export.hpp"

namespace qorvat::ui::wave_ui {

// Plugs the call code into the app's hooks, so that other parts can start, signal and end calls
// through them. Each hook is filled only while empty, so one set beforehand stays and a second run
// changes nothing. Small lambdas adapt the arguments where the signatures differ. It has to run
// before a call's media starts: start_wave_media gets no engine while spawn_wave_engine is unset.
void fill_wave_seams(QorvatApp& app) {
  if (!app.inbound.handle_wave_signal) app.inbound.handle_wave_signal = handle_wave_signal_from;
  app::CallSeams& calls = app.call_seams;
  if (!calls.fire_express_signal) {
    calls.fire_express_signal = [](AppState& a, std::size_t contact, const app::ExpressFire& f) {
      fire_express_signal(a, contact, f.signal, f.now, f.lane_key);
    };
  }
  if (!calls.teardown_wave) {
    calls.teardown_wave = [](AppState& a) {
      // The flags are reached through the call, so the stop is raised before release_call lets go
      // of it.
      if (a.call && a.call->engine && a.call->engine->flags) a.call->engine->flags->stop.store(1);
      release_call(a);
      wave::clear_wave_slots(*a.services->network_tables().media);
    };
  }
  if (!calls.spawn_wave_engine) calls.spawn_wave_engine = start_wave_engine_thread;
  if (!app.export_wave_recording) app.export_wave_recording = wave::export_wave_recording;
  if (!calls.spawn_keep_transcode) calls.spawn_keep_transcode = spawn_call_keep;
  if (!calls.toggle_beam) calls.toggle_beam = toggle_call_beam;
  app::DroughtSeams& drought = app.drought_seams;
  if (!drought.wave_peer_candidates) {
    drought.wave_peer_candidates = [](AppState& a, std::size_t contact, const app::DrainKey& device,
                                      const std::optional<network::Ipv4Octets>& local_ip) {
      // The contact index is not checked here, so the caller must pass one in range. The ranks are
      // needed only for the sort and are then dropped.
      std::vector<app::sync::RankedAddress> ranked = device_address_candidates(a.contacts[contact], device, local_ip);
      std::ranges::stable_sort(ranked, std::greater<>{}, &app::sync::RankedAddress::rank);
      return strip_address_ranks(ranked);
    };
  }
  if (!drought.send_wave_control) {
    drought.send_wave_control = [](AppState& a, std::size_t contact, const WaveSignal& signal, std::int64_t now) {
      (void)send_wave_signal(a, contact, signal, now);
    };
  }
  if (!drought.end_wave) {
    drought.end_wave = [](AppState& a, std::uint8_t code) {
      // Ending needs the call's own offer time, so without a call there is nothing to do. The code
      // is cast as it comes and must be a WaveOutcome value.
      if (!a.call) return;
      end_wave(a, static_cast<WaveOutcome>(code), a.call->offer_time);
    };
  }
  if (!app.dispatch_seams.dial_wave) {
    app.dispatch_seams.dial_wave = [](QorvatApp& a, std::size_t contact) { dial_wave(a, contact); };
  }
  if (!app.input_seams.on_wave_action_button) app.input_seams.on_wave_action_button = on_wave_action_button;
}

}  // namespace qorvat::ui::wave_ui
