// The Launch screen's actions: confirm, reset, the fork's presses and the join
// by pairing words.

#include "qorvat/ui/qorvat_app/launch/launch_actions.hpp"

#include "logging/log.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using logging::info;
using text::ui_key;
using text::ui_text;

void label_attest_button(QorvatApp& app, const text::UiTextKey& key) {
  if (app.attest_button) app.attest_button->set_label(ui_text(key).to_string());
}

// The device vault's binding names another identity than the probed one.
bool bound_to_other_identity(AppState& app, const network::SessionRoots& probed) {
  // A device without a stored binding counts as free, so only a binding that names someone else
  // refuses the join.
  auto binding = network::load_binding_party(app.services->device_vault());
  return binding && network::binding_names_other(*binding, probed.party_seed, probed.handle_proof);
}

}  // namespace

std::string handle_box_text(const QorvatApp& app) {
  const auto& box = app.pair_words_box;
  return box ? box->text() : std::string();
}

void empty_handle_box(QorvatApp& app) {
  auto& box = app.attest_box();
  if (!box) return;
  box->chars.clear();
  box->advances.clear();
  box->caret = 0;
  box->anchor.reset();
  box->scroll = 0;
  box->field_stale = true;
  box->text_stale = true;
}

void focus_handle_field(QorvatApp& app) {
  auto& box = app.attest_box();
  if (!box) return;
  app.set_focus(box->hit_id());
  box->anchor = 0;
  box->caret = box->chars.size();
}

void focus_launch_handle(QorvatApp& app) {
  if (!app.attest_box()) return;
  empty_handle_box(app);
  focus_handle_field(app);
}

void request_attestation(QorvatApp& app, const network::SessionRoots& roots) {
  // Without a query channel nothing changes, so the screen cannot be left waiting in Attesting for
  // an answer.
  if (!app.lookup.query) return;
  send_query_request(app, network::AttestRoots{roots});
  show_launch(app, LaunchStatus::Attesting);
  app.set_focus(std::nullopt);
}

void confirm_attestation(QorvatApp& app) {
  // While a query is running a second press is ignored, and a revoked device cannot start one.
  if (app.screen.is_launch(LaunchStatus::Attesting) || app.screen.is_launch(LaunchStatus::Revoked)) return;
  // Once the handle is claimed, confirming goes to the pairing join and no longer probes.
  if (app.handle_claimed) {
    start_join_by_pairing(app, std::nullopt);
    return;
  }
  if (!app.attest_box()) return;
  std::string typed = handle_box_text(app);
  if (typed.empty()) return;
  if (app.screen.is_launch(LaunchStatus::ConfirmMint)) {
    label_attest_button(app, ui_key<11>());
    const bool same = app.probed_handle && *app.probed_handle == typed;
    // The answer is copied and then cleared, so one probe can back one confirmation at most.
    const bool ready = app.probe_ready;
    app.probe_ready = false;
    app.probed_handle.reset();
    // Attesting needs the very text that was probed. If "abc" was probed and the box now holds
    // "abd", the press falls through to a new probe of "abd".
    if (same && ready) {
      request_attestation(app, app.probe_result);
      return;
    }
    info("attest: confirm-press text no longer matches the probed handle \u2014 re-probing");
  }
  if (!app.lookup.query) return;
  send_query_request(app, network::Probe{std::move(typed)});
  show_launch(app, LaunchStatus::Attesting);
  app.set_focus(std::nullopt);
}

void reset_attest_to_idle(QorvatApp& app) {
  const Screen& s = app.screen;
  // Only these three states go back to Idle; a running query or a revoked screen is left as it is.
  if (!s.is_launch(LaunchStatus::ConfirmMint) && !s.is_launch(LaunchStatus::KnownHandle) &&
      !s.is_launch(LaunchStatus::Message)) {
    return;
  }
  show_launch(app, LaunchStatus::Idle);
  // The probe's answer is dropped along with the screen, so a later press cannot confirm a handle
  // from before the reset.
  app.probe_ready = false;
  app.probed_handle.reset();
  label_attest_button(app, ui_key<11>());
}

LaunchPress launch_press(QorvatApp& app, vimra::host::HitId id) {
  if (app.screen.is_launch(LaunchStatus::ConfirmMint)) {
    // While a mint awaits confirmation, a press anywhere but on the button calls it off. The press
    // still goes on, so whatever was hit reacts as usual.
    if (!app.attest_button || id != app.attest_button->hit_id()) {
      reset_attest_to_idle(app);
      app.needs_redraw = true;
    }
    return LaunchPress::goes_on;
  }
  if (!app.screen.is_launch(LaunchStatus::KnownHandle)) return LaunchPress::goes_on;
  if (id != vimra::host::kNoHit && id == app.thats_me_hit) {
    // Without a probe answer there is nothing to join with; the press is used up and the fork
    // stays on screen.
    if (!app.probe_ready) {
      app.needs_redraw = true;
      return LaunchPress::taken;
    }
    app.probe_ready = false;
    const network::SessionRoots probed = app.probe_result;
    // Checked before the handle is claimed, so a refusal leaves handle_claimed unset and the user
    // back in the field.
    if (bound_to_other_identity(app, probed)) {
      info("KnownHandle: DEVICE BUSY \u2014 bound to another identity; refusing the join");
      show_launch(app, LaunchStatus::Message, ui_text(ui_key<53>()).to_string());
      focus_handle_field(app);
      return LaunchPress::taken;
    }
    info("KnownHandle: it's-mine \u2192 pairing words (the ceremony posts NOW)");
    app.probed_handle.reset();
    // The claim stays set even if the join below returns early, so the next confirm press tries
    // pairing again instead of probing.
    app.handle_claimed = true;
    show_launch(app, LaunchStatus::Idle);
    app.pending_handle.reset();
    start_join_by_pairing(app, probed);
    return LaunchPress::taken;
  }
  if (id != vimra::host::kNoHit && id == app.not_me_hit) {
    info("KnownHandle: pick-another \u2014 back to the field");
    reset_attest_to_idle(app);
    focus_handle_field(app);
    app.needs_redraw = true;
    return LaunchPress::taken;
  }
  // A press elsewhere drops the fork but is not used up, unlike the two choices above.
  reset_attest_to_idle(app);
  app.needs_redraw = true;
  return LaunchPress::goes_on;
}

void start_join_by_pairing(QorvatApp& app, std::optional<network::SessionRoots> hint) {
  // Held results mean a join is already under way, so a second is not started over it.
  if (app.join_results || !app.attest_box()) return;
  std::string handle = handle_box_text(app);
  if (handle.empty()) return;
  // This comes before the box is emptied, so on failure the typed handle is still there for
  // another try.
  if (!snapshot_identity(app)) {
    app.join_status = ui_text(ui_key<309>()).to_string();
    return;
  }
  app.pending_handle = handle;
  app.join_status = ui_text(ui_key<307>()).to_string();
  app.set_focus(std::nullopt);
  empty_handle_box(app);
  if (!app.launch_starters.join_by_pairing) return;
  auto [tx, rx] = base::channel<JoinResult>();
  // The receiver and the cancel flag are stored before the starter runs, so the application can
  // already take results or cancel. The flag is shared with the starter, and both sides see the
  // same value.
  app.join_results.emplace(std::move(rx));
  app.join_cancel = std::make_shared<std::atomic<bool>>(false);
  app.join_reply_awaited = true;
  app.launch_starters.join_by_pairing(std::move(tx), app.join_cancel, std::move(handle), std::move(hint));
}

}  // namespace qorvat::ui
