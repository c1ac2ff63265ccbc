#include "qorvat/ui/qorvat_app/chrome_notices.hpp"

#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kNoiseSide = 64;

using vimra::host::ChromeAccent;
using vimra::host::ChromeBackdrop;

void set_accent(vimra::host::ChromeLayer& chrome, ChromeAccent accent) {
  if (chrome.accent == accent) return;
  chrome.accent = accent;
  chrome.accent_dirty = true;
}

void set_backdrop(vimra::host::ChromeLayer& chrome, std::optional<ChromeBackdrop> backdrop) {
  chrome.backdrop = std::move(backdrop);
  chrome.accent_dirty = true;
}

std::optional<ChromeBackdrop> default_backdrop(const QorvatApp& app) {
  if (!app.orb_image) return std::nullopt;
  return ChromeBackdrop{app.orb_image->pixels, app.orb_image->width, app.orb_image->height};
}

ChromeAccent default_accent(const AppState& app) {
  return app.online ? ChromeAccent{theme::kOnlineAccent, true} : ChromeAccent{theme::kOfflineAccent, false};
}

void restore_defaults(QorvatApp& app) {
  if (!app.chrome) return;
  set_backdrop(*app.chrome, default_backdrop(app));
  set_accent(*app.chrome, default_accent(app));
  app.needs_redraw = true;
}

ChromeBackdrop contact_backdrop(const types::Contact& contact) {
  if (contact.avatar && contact.avatar->size() == kAvatarBytes) {
    constexpr auto side = static_cast<std::uint32_t>(kAvatarSide);
    return ChromeBackdrop{rgb_to_canvas(*contact.avatar), side, side};
  }
  const base::Bytes noise = seeded_noise_image(noise_seed(contact.identity_hash), kNoiseSide);
  return ChromeBackdrop{rgb_to_canvas(noise), kNoiseSide, kNoiseSide};
}

bool call_connected(const QorvatApp& app) {
  return app.call && app.call->phase == wave::WavePhase::Active && !app.call_add_handle_open;
}

void call_branch(QorvatApp& app) {
  std::uint32_t colour = theme::kDefaultCallColour;
  for (const types::Contact& c : app.contacts) {
    if (c.identity_key != app.call->peer_party) continue;
    colour = link_kind_colour(contact_link_kind(c));
    break;
  }
  if (app.call_accent == colour) return;
  app.call_accent = colour;
  if (!app.chrome) return;
  if (app.chrome->backdrop) set_backdrop(*app.chrome, std::nullopt);
  set_accent(*app.chrome, ChromeAccent{colour, true});
  app.needs_redraw = true;
}

ChromeKey key_of(AppState& app, const types::Contact& contact) {
  const auto own = types::party_id(app.identity, contact.sibling);
  const bool remote = own && types::remote_participant_count(contact, *own) > 0;
  ChromeKey key;
  key.contact_id = contact.id;
  key.entry = yelb::ContactListEntry{contact.identity_signature, contact.identity_hash, contact.identity_key};
  key.colour = contact_link_colour(app.contacts, contact, remote);
  key.has_avatar = contact.avatar.has_value();
  key.lit = contact.online || !remote;
  return key;
}

void conversation_branch(QorvatApp& app) {
  if (app.call_accent) {
    app.call_accent.reset();
    app.chrome_key.reset();
    app.chrome_for_contact = false;
    restore_defaults(app);
  }
  const bool shows_contact = app.screen.is(ScreenTag::conversation) || app.screen.is(ScreenTag::contact_panel);
  const auto index = shows_contact ? current_contact_index(app) : std::nullopt;
  if (index && *index < app.contacts.size()) {
    const types::Contact& contact = app.contacts[*index];
    ChromeKey key = key_of(app, contact);
    if (app.chrome_for_contact && app.chrome_key == key) return;
    app.chrome_for_contact = true;
    const ChromeAccent accent{key.colour, key.lit};
    app.chrome_key = std::move(key);
    if (!app.chrome) return;
    set_backdrop(*app.chrome, contact_backdrop(contact));
    set_accent(*app.chrome, accent);
    app.needs_redraw = true;
    return;
  }
  if (!app.chrome_for_contact && !app.chrome_key) return;
  app.chrome_for_contact = false;
  app.chrome_key.reset();
  restore_defaults(app);
}

}  // namespace

std::vector<std::uint32_t> rgb_to_canvas(base::ByteView rgb) {
  std::vector<std::uint32_t> out(rgb.size() / 3);
  const std::uint8_t* p = rgb.data();
  for (std::uint32_t& px : out) {
    px = 0xFF000000u | (static_cast<std::uint32_t>(p[0] ^ 0xFFu) << 16) |
         (static_cast<std::uint32_t>(p[1] ^ 0xFFu) << 8) | static_cast<std::uint32_t>(p[2] ^ 0xFFu);
    p += 3;
  }
  return out;
}

void storage_notices(AppState& app, TickPass& pass) {
  const bool failing = app.services->persist_failing();
  if (failing && !app.storage_degraded) {
    app.storage_degraded = true;
    app.storage_degraded_by_tick = true;
    app.needs_redraw = true;
    ask_redraw(app, pass, redraw_code::kStorageDegraded);
  }
  if (app.storage_degraded_by_tick && !failing) {
    app.storage_degraded = false;
    app.storage_degraded_by_tick = false;
    show_notice(app, text::ui_text(text::ui_key<85>()).to_string());
    app.needs_redraw = true;
    ask_redraw(app, pass, redraw_code::kStorageRecovered);
  }
  if (yelb::vault_trouble() && !app.storage_lost_data) {
    app.storage_lost_data = true;
    app.needs_redraw = true;
    ask_redraw(app, pass, redraw_code::kStorageLostData);
  }
}

void chrome_backdrop(QorvatApp& app) {
  if (call_connected(app)) {
    call_branch(app);
  } else {
    conversation_branch(app);
  }
}

}  // namespace qorvat::ui
