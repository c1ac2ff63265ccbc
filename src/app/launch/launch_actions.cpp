// The Launch screen's flows: confirm, reset, the fork's choices and the join
// by pairing words, on the handle the field holds.

#include "qorvat/app/launch/launch_actions.hpp"

#include "logging/log.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using text::ui_key;
using text::ui_text;

// The device vault's binding names another identity than the probed one.
bool bound_to_other_identity(AppState& app, const network::SessionRoots& probed) {
  // The comparison takes the public key derived from the probed seed, not the seed.
  const auto party = primitives::Ed25519KeyPair::from_seed(probed.party_seed).public_key();
  return network::device_binding_proof(app.services->device_vault(), probed.handle_proof, party);
}

}  // namespace

void select_handle_field(AppState& app) {
  tell_screens(app.screen_signals.text_field, TextField::handle, FieldAsk::select);
}

void request_attestation(AppState& app, const network::SessionRoots& roots) {
  // Leaves before the screen changes: with no query there would be no reply to end the Attesting
  // state.
  if (!app.lookup.query) return;
  send_query_request(app, network::AttestRoots{roots});
  show_launch(app, LaunchStatus::Attesting);
  tell_screens(app.screen_signals.focus_dropped);
}

// A handle takes two presses. The first sends a probe; the second, on ConfirmMint with the same
// text, attests with the probe's result. If "oak" was probed and the field now reads "oaks", the
// second press probes "oaks" instead.
void confirm_attestation(AppState& app, std::optional<std::string> field) {
  if (app.screen.is_launch(LaunchStatus::Attesting) || app.screen.is_launch(LaunchStatus::Revoked)) return;
  // A handle already claimed as the user's own goes to the pairing join, here without the probed
  // roots as a hint.
  if (app.handle_claimed) {
    start_join_by_pairing(app, std::move(field), std::nullopt);
    return;
  }
  if (!field || field->empty()) return;
  std::string typed = std::move(*field);
  if (app.screen.is_launch(LaunchStatus::ConfirmMint)) {
    tell_screens(app.screen_signals.attest_label, false);
    const bool same = app.probed_handle && *app.probed_handle == typed;
    const bool ready = app.probe_ready;
    // Both marks are cleared before the decision, so one probe result serves a single
    // confirmation.
    app.probe_ready = false;
    app.probed_handle.reset();
    if (same && ready) {
      request_attestation(app, app.probe_result);
      return;
    }
    info("attest: confirm-press text no longer matches the probed handle \u2014 re-probing");
  }
  if (!app.lookup.query) return;
  send_query_request(app, network::Probe{std::move(typed)});
  show_launch(app, LaunchStatus::Attesting);
  tell_screens(app.screen_signals.focus_dropped);
}

// Acts only on the statuses that wait for the user. An attestation under way is left alone, as is
// Idle.
void reset_attest_to_idle(AppState& app) {
  const Screen& s = app.screen;
  if (!s.is_launch(LaunchStatus::ConfirmMint) && !s.is_launch(LaunchStatus::KnownHandle) &&
      !s.is_launch(LaunchStatus::Message)) {
    return;
  }
  show_launch(app, LaunchStatus::Idle);
  app.probe_ready = false;
  app.probed_handle.reset();
  tell_screens(app.screen_signals.attest_label, false);
}

// Tells the caller whether the press was used up: taken ends it here, goes_on lets the usual
// handling follow, as for a press that merely dismisses the question.
LaunchPress launch_press(AppState& app, LaunchTarget target, std::optional<std::string> field) {
  if (app.screen.is_launch(LaunchStatus::ConfirmMint)) {
    // The attest button is spared because confirm_attestation still needs the probe that a reset
    // would drop.
    if (target != LaunchTarget::attest_button) {
      reset_attest_to_idle(app);
      app.needs_redraw = true;
    }
    return LaunchPress::goes_on;
  }
  if (!app.screen.is_launch(LaunchStatus::KnownHandle)) return LaunchPress::goes_on;
  if (target == LaunchTarget::thats_me) {
    // Without a ready probe there are no roots to join with, so the press is swallowed and the
    // question stays up.
    if (!app.probe_ready) {
      app.needs_redraw = true;
      return LaunchPress::taken;
    }
    app.probe_ready = false;
    const network::SessionRoots probed = app.probe_result;
    if (bound_to_other_identity(app, probed)) {
      info("KnownHandle: DEVICE BUSY \u2014 bound to another identity; refusing the join");
      show_launch(app, LaunchStatus::Message, ui_text(ui_key<53>()).to_string());
      select_handle_field(app);
      return LaunchPress::taken;
    }
    info("KnownHandle: it's-mine \u2192 pairing words (the ceremony posts NOW)");
    app.probed_handle.reset();
    // Set before the join starts, so that later confirm presses go to pairing even if this call
    // returns early, for instance on an empty field.
    app.handle_claimed = true;
    show_launch(app, LaunchStatus::Idle);
    app.pending_handle.reset();
    start_join_by_pairing(app, std::move(field), probed);
    return LaunchPress::taken;
  }
  if (target == LaunchTarget::not_me) {
    info("KnownHandle: pick-another \u2014 back to the field");
    reset_attest_to_idle(app);
    select_handle_field(app);
    app.needs_redraw = true;
    return LaunchPress::taken;
  }
  reset_attest_to_idle(app);
  app.needs_redraw = true;
  return LaunchPress::goes_on;
}

void start_join_by_pairing(AppState& app, std::optional<std::string> field,
                           std::optional<network::SessionRoots> hint) {
  // An existing join_results means a join is running, so a second press cannot start another one
  // beside it.
  if (app.join_results || !field || field->empty()) return;
  std::string handle = std::move(*field);
  // Joining needs the device keys; without them the user gets a status line and the field keeps
  // its text.
  if (!snapshot_identity(app)) {
    app.join_status = ui_text(ui_key<309>()).to_string();
    return;
  }
  app.pending_handle = handle;
  app.join_status = ui_text(ui_key<307>()).to_string();
  tell_screens(app.screen_signals.focus_dropped);
  // The field is emptied, so pending_handle now carries the handle being joined.
  tell_screens(app.screen_signals.text_field, TextField::handle, FieldAsk::empty);
  if (!app.launch_starters.join_by_pairing) return;
  auto [tx, rx] = base::channel<JoinResult>();
  app.join_results.emplace(std::move(rx));
  // Shared with the job: forget_identity_state raises it to cancel a join still running.
  app.join_cancel = std::make_shared<std::atomic<bool>>(false);
  app.join_reply_awaited = true;
  app.launch_starters.join_by_pairing(std::move(tx), app.join_cancel, std::move(handle), std::move(hint));
}

}  // namespace qorvat::app
