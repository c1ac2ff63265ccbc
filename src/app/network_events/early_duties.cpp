/*
 * Takes in what background work has left for the app and settles state early in a call: a picked
 * avatar, the fleet lock set, ceremonies stuck on id mismatches, and bind attempts from the inbox.
 * Results come through receivers polled with try_recv, so a call with nothing waiting moves on.
 * The duties do not call one another; they share the app and the call, and the avatar and inbox
 * duties set call.changed when they have something new to show.
 */
#include "qorvat/app/network_events/early_duties.hpp"

#include <utility>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/attachments/avatar_pixels.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/avatars/avatar_results.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/storage/contacts.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;

// The name a bind attempt by `by` is shown with: the first contact with that
// handle hash, by its published name or else its two words.
std::optional<std::string> attempter_name(const AppState& app, const std::array<std::uint8_t, 32>& by) {
  for (const types::Contact& c : app.contacts) {
    if (c.identity_hash != by) continue;
    if (!c.published_name.empty()) return c.published_name;
    return ::zemk::pseudonym_words(c.identity_key);
  }
  return std::nullopt;
}

}  // namespace

void take_avatar_pick(AppState& app, StatusCall& call) {
  if (!app.avatar_picker_rx) return;
  auto pixels = app.avatar_picker_rx->try_recv();
  // An error other than closed keeps the receiver, so the next call asks again. Once pixels arrive
  // it is dropped, so one pick yields one avatar.
  if (!pixels) {
    if (pixels.error() == base::RecvError::closed) app.avatar_picker_rx.reset();  // the picker refused the file
    return;
  }
  app.self_avatar = avatar::Avatar{attachments::kAvatarSide, std::move(*pixels)};
  tell_screens(app.screen_signals.own_avatar_changed);
  app.needs_redraw = true;
  call.changed = true;
  app.avatar_picker_rx.reset();
  logging::info("avatar picker: display pixels installed");
  install_own_avatar_on_self_contacts(app);
}

void collect_fleet_lock_set(AppState& app, StatusCall& call) {
  call.fleet_lock_set = app.settings ? locked_device_keys(app) : std::vector<DrainKey>{};
}

void discard_wedged_ceremonies(AppState& app, StatusCall&) {
  std::vector<std::size_t> wedged;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].round.id_mismatch_count >= kWedgedMismatches) wedged.push_back(i);
  }
  for (std::size_t i : wedged) {
    types::Contact& c = app.contacts[i];
    // A contact whose chains exist falls back on them: only the round is thrown away and the state
    // returns to Complete. Without chains there is nothing to fall back on, so the ceremony starts
    // over.
    if (c.friendship_id && chains_of_friendship(app, *c.friendship_id) != nullptr) {
      logging::info("CLUTCH: {} \u2014 ceremony wedged on repeated ceremony_id mismatches; round discarded, chains kept",
                    {LogValue::of_text(short_id(c.identity_hash))});
      // The key pairs are wiped while the round still holds them, before the reset clears the
      // ceremony state.
      if (c.round.keypairs) types::zeroize_clutch_keypairs(*c.round.keypairs);
      types::reset_ceremony_state(c);
      c.round.id_mismatch_count = 0;
      c.era_prior.reset();
      c.clutch_state = types::ClutchState::Complete;
      if (app.storage) (void)storage::save_contact(c, *app.storage);
    } else {
      begin_reclutch(app, i,
                     "ceremony wedged on repeated ceremony_id mismatches \u2014 round discarded, re-keying from the "
                     "deterministic posture");
      // begin_reclutch works on the whole app, so the index is tested again. A count left at the
      // limit would have the contact picked as wedged on the next call.
      if (i < app.contacts.size()) app.contacts[i].round.id_mismatch_count = 0;
    }
  }
}

void show_bind_attempts(AppState& app, StatusCall& call) {
  if (!app.worker_channels) return;
  std::vector<std::vector<network::BindAttempt>> lists;
  // A failed drain was logged by the worker, which posts only a list that is not empty.
  while (auto drained = app.worker_channels->inbox.rx.try_recv()) lists.push_back(std::move(*drained));
  // Each list gives at most one notice. Two bind attempts and one entry of another kind make three
  // log lines and a count of 2. The name is the first that matches a contact, so it may come from
  // the second attempt when the first is by a stranger.
  for (const std::vector<network::BindAttempt>& list : lists) {
    std::uint64_t count = 0;
    std::optional<std::string> name;
    for (const network::BindAttempt& e : list) {
      logging::info("INBOX: {} \u2014 device {} attempted-by {}",
                    {LogValue::of_text(e.kind), LogValue::of_text(short_id(e.device)),
                     LogValue::of_text(short_id(e.attempted_by))});
      if (e.kind != "bind_attempt") continue;
      ++count;
      if (!name) name = attempter_name(app, e.attempted_by);
    }
    if (count == 0) continue;
    show_notice(app, text::ui_text(text::ui_key<99>(count, name)).to_string());
    call.changed = true;
  }
}

}  // namespace qorvat::app
