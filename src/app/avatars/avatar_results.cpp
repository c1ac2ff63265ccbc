/*
 * Drains the avatar reports sent by the workers and installs their names and pixels. A report with
 * a peer updates that contact; one without is our own and updates the settings and
 * app.self_avatar. Each installed change sets call.changed, and new pixels also signal the
 * screens.
 */
#include "qorvat/app/avatars/avatar_results.hpp"

#include <string>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;

// Skips sibling contacts. The pointer leads into app.contacts, so it must not be kept across a
// change to that list.
types::Contact* peer_contact(AppState& app, const std::array<std::uint8_t, 32>& peer) {
  for (types::Contact& c : app.contacts) {
    if (!c.sibling && c.identity_key == peer) return &c;
  }
  return nullptr;
}

void install_name(AppState& app, StatusCall& call, const AvatarReport& r) {
  if (!r.name || r.name->empty()) return;
  if (r.peer) {
    types::Contact* c = peer_contact(app, *r.peer);
    // A repeated name ends here, so it neither flags the contact nor marks the call as changed.
    if (c == nullptr || c->published_name == *r.name) return;
    c->published_name = *r.name;
    c->name_changed = true;
    call.changed = true;
    return;
  }
  if (app.settings) {
    if (auto held = app.settings->get("profile.name")) {
      // A name already set wins; the recovered one only fills a gap.
      if (auto text = (*held)->as_string(); text && !text->empty()) return;
    }
  }
  logging::info("Avatar: preferred name recovered from the wall blob (\"{}\") \u2014 restoring into fstate",
                {LogValue::of_text(*r.name)});
  (void)set_setting(app, "profile.name", qxd::QxdType::x(*r.name));
  profile_name(app);
  call.changed = true;
}

void install_pixels(AppState& app, StatusCall& call, AvatarReport& r) {
  if (!r.pixels) return;
  if (r.peer) {
    types::Contact* c = peer_contact(app, *r.peer);
    if (c == nullptr) return;
    // The render converts the colours when it scales the picture.
    c->avatar = std::move(r.pixels->rgb);
    // Which contacts' avatars the vault holds is looked up again.
    app.avatar_presence_cache.clear();
    tell_screens(app.screen_signals.contact_avatar_changed, c->id);
    logging::info("Avatar: installed peer avatar for {}", {LogValue::of_text(short_id(c->identity_key))});
    call.changed = true;
    return;
  }
  app.self_avatar = std::move(*r.pixels);
  tell_screens(app.screen_signals.own_avatar_changed);
  logging::info("Avatar: own avatar installed (async vault load / recovery)");
  // Must follow the assignment of self_avatar, which is what this call copies from.
  install_own_avatar_on_self_contacts(app);
  call.changed = true;
}

}  // namespace

// Covers the non-sibling contacts with no remote participant. When self_avatar is empty their
// pictures are cleared, so the call fits removal as well as installation.
void install_own_avatar_on_self_contacts(AppState& app) {
  if (!app.identity.user_identity_seed) return;
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  if (!own) return;
  for (types::Contact& c : app.contacts) {
    if (c.sibling || types::remote_participant_count(c, *own) != 0) continue;
    if (app.self_avatar) {
      c.avatar = app.self_avatar->rgb;
    } else {
      c.avatar.reset();
    }
    tell_screens(app.screen_signals.contact_avatar_changed, c.id);
  }
}

void take_avatar_results(AppState& app, StatusCall& call) {
  if (!app.worker_channels) return;
  // Runs until the channel is empty, since several reports may be waiting by the time of one call.
  while (auto received = app.worker_channels->avatars.rx.try_recv()) {
    AvatarReport& r = *received;
    install_name(app, call, r);
    // Our own lookup found nothing: no pixels, and a name that is missing or "". The seed is then
    // recorded as looked up; a report with just a name does not count.
    const bool empty_own = !r.peer && !r.pixels && (!r.name || r.name->empty());
    install_pixels(app, call, r);
    if (empty_own && app.identity.user_identity_seed) {
      app.own_avatar_looked_up = *app.identity.user_identity_seed;
    }
  }
}

}  // namespace qorvat::app
