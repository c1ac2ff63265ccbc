// The query worker's answers: refusals, probe verdicts and errors; a success
// goes on to the attestation.

#include "qorvat/app/launch/query_results.hpp"

#include <algorithm>
#include <string>

#include "logging/log.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/attestation.hpp"
#include "qorvat/app/launch/launch_actions.hpp"
#include "qorvat/app/app_state.hpp"
#include "zove/words.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using text::ui_key;
using text::ui_text;

void error(std::string_view message, std::initializer_list<LogValue> values) {
  logging::log_record(logging::Level::error, message, values);
}

// A locked device loses its attestation whatever screen is showing, and a secret waiting in
// add_secret_slot goes with it.
void device_locked(AppState& app) {
  error("attestation refused: this device is fleet-locked", {});
  deattest(app);
  // The wipe has to precede the reset: once the optional is empty there is no span left to
  // overwrite.
  if (app.add_secret_slot) base::wipe(app.add_secret_slot->span());
  app.add_secret_slot.reset();
  show_launch(app, LaunchStatus::Revoked);
  tell_screens(app.screen_signals.launch_handle_wanted);
}

void claimed(AppState& app, const network::Claimed& c) {
  // The words are made from the device key's bytes in reverse order, so a key 01 02 ... 20 is read
  // as 20 ... 02 01. The record is const, hence the copy.
  network::Key32 reversed = c.record.device_key;
  std::reverse(reversed.begin(), reversed.end());
  const std::string words = zove::words_from_bytes(reversed);
  std::string shown = ui_text(ui_key<52>(words)).to_string();
  // Logged before the text is moved into show_launch, after which its content can't be relied on.
  error("attestation rejected: {}", {LogValue::of_text(shown)});
  deattest(app);
  show_launch(app, LaunchStatus::Message, std::move(shown));
  select_handle_field(app);
}

void failed(AppState& app, const network::Failed& f, bool on_launch, std::optional<std::string> field) {
  const std::string& text = f.text;
  error("attestation error: {}", {LogValue::of_text(text)});
  // Away from the launch screen a failure is just logged: no deattest, no message and no join.
  if (!on_launch) {
    logging::info("UI: background refresh failed (network); staying on local session");
    return;
  }
  // handle_claimed keeps this from looping: a further not_in_fleet failure with the mark still set
  // falls through and shows its text as a message.
  if (f.kind == network::FailedKind::not_in_fleet && !app.handle_claimed) {
    app.handle_claimed = true;
    show_launch(app, LaunchStatus::Idle);
    // Cleared before the join starts, because the start records the joining handle here itself.
    app.pending_handle.reset();
    start_join_by_pairing(app, std::move(field), std::nullopt);
    return;
  }
  if (f.kind == network::FailedKind::device_owned) {
    logging::info("attest: refused \u2014 hardware branded to another identity ({})", {LogValue::of_text(text)});
    show_launch(app, LaunchStatus::Message, ui_text(ui_key<208>()).to_string());
  } else {
    show_launch(app, LaunchStatus::Message, text);
  }
  select_handle_field(app);
}

void probed(AppState& app, const network::Probed& p, std::optional<std::string> field) {
  switch (p.verdict) {
    // The roots are held until the user confirms again; probed_handle keeps the text they were
    // probed for, so that confirm can be matched to it.
    case network::ProbeVerdict::Fresh:
      app.probe_result = p.roots;
      app.probe_ready = true;
      app.probed_handle = std::move(field);
      show_launch(app, LaunchStatus::ConfirmMint);
      tell_screens(app.screen_signals.attest_label, true);
      return;
    // A member needs no second confirm, so the probe's roots go straight to attestation.
    case network::ProbeVerdict::Member:
      request_attestation(app, p.roots);
      return;
    // The roots wait for the user's choice on the fork. Unlike Fresh, this leaves probed_handle as
    // it was.
    case network::ProbeVerdict::JoinOurs:
      logging::info("attest: handle already has a fleet \u2192 KnownHandle fork");
      app.probe_result = p.roots;
      app.probe_ready = true;
      show_launch(app, LaunchStatus::KnownHandle);
      return;
    case network::ProbeVerdict::Taken:
      show_launch(app, LaunchStatus::Message, ui_text(ui_key<51>()).to_string());
      select_handle_field(app);
      return;
    case network::ProbeVerdict::DeviceBusy:
      show_launch(app, LaunchStatus::Message, ui_text(ui_key<53>()).to_string());
      select_handle_field(app);
      return;
  }
}

}  // namespace

void on_query_result(AppState& app, network::QueryResult result, std::optional<std::string> field) {
  // Read once before the dispatch, because the handlers change the screen.
  const bool on_launch = app.screen.is(ScreenTag::launch);
  // An attestation that lands or is refused is where a join by pairing words ends.
  if (!std::holds_alternative<network::Probed>(result)) app.join_reply_awaited = false;
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, network::DeviceLocked>) {
          device_locked(app);
        } else if constexpr (std::is_same_v<R, network::Claimed>) {
          claimed(app, r);
        } else if constexpr (std::is_same_v<R, network::Failed>) {
          failed(app, r, on_launch, std::move(field));
        } else if constexpr (std::is_same_v<R, network::Probed>) {
          // A probe verdict that arrives away from the launch screen is dropped.
          if (on_launch) probed(app, r, std::move(field));
        } else {
          // An answer without a load changes nothing beyond the join mark cleared above.
          if (r.load) on_attested(app, *r.load, on_launch);
        }
      },
      result);
}

}  // namespace qorvat::app
