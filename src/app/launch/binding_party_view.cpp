/*
 * Reads the device's binding party on the seal worker and takes the answer into the application
 * state on a later tick. The step starts one read per launch screen value, remembered in
 * binding_party_read_for, then polls the receiver without blocking; the worker's wake event brings
 * the tick that finds the answer.
 */
#include "qorvat/app/launch/binding_party_view.hpp"

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using Answer = std::optional<network::BindingParty>;

void start_read(AppState& app) {
  if (!app.binding_party_reader) {
    app.binding_party_reader = [services = app.services] { return network::load_binding_party(services->device_vault()); };
  }
  auto [tx, rx] = base::channel<Answer>();
  // A newer read replaces the receiver, so a late answer of an older one is dropped.
  app.binding_party_rx.emplace(std::move(rx));
  app.binding_party_read_for = app.screen;
  (void)qorvat::app::post_boxed_job(app.seal_worker, [read = app.binding_party_reader, tx = std::move(tx),
                                         wake = app.event_wake]() mutable {
    (void)tx.send(read());
    base::post_event(wake, kWakeForBindingParty);
  });
}

}  // namespace

void binding_party_step(AppState& app, TickPass& pass) {
  if (!app.screen.is(ScreenTag::launch)) {
    // Forgetting the mark off the launch screen makes the next visit read afresh.
    app.binding_party_read_for.reset();
  } else if (!(app.binding_party_read_for && *app.binding_party_read_for == app.screen)) {
    start_read(app);
  }
  if (!app.binding_party_rx) return;
  auto answer = app.binding_party_rx->try_recv();
  if (!answer) {
    // Empty means the read still runs, so the receiver stays; another error means no answer will
    // come.
    if (answer.error() != base::RecvError::empty) app.binding_party_rx.reset();
    return;
  }
  app.binding_party_rx.reset();
  if (*answer == app.binding_party) return;
  app.binding_party = std::move(*answer);
  if (app.screen.is(ScreenTag::launch)) ask_redraw(app, pass, kWakeForBindingParty);
}

void forget_binding_party(AppState& app) { app.binding_party_read_for.reset(); }

}  // namespace qorvat::app
