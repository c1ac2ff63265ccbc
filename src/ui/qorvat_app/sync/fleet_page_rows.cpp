/*
 * Builds the rows and the surrounding view of the fleet page from the app state. Rows come in a
 * fixed order: this device, then the sibling contacts that are not retired, then the retired
 * devices. Each sibling's note joins the stored pair secret, looked up through a cache in
 * app.secure_links, with the step its ceremony has reached. Building the rows also logs them, but
 * only when the marks kept in app.fleet_rows_logged differ, so calling it repeatedly does not fill
 * the log.
 */
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"

namespace qorvat::ui::sync {
namespace {

#if defined(__linux__)
constexpr std::string_view kSystemWord = "linux";
#elif defined(__APPLE__)
constexpr std::string_view kSystemWord = "macos";
#elif defined(_WIN32)
constexpr std::string_view kSystemWord = "windows";
#else
constexpr std::string_view kSystemWord = "unknown";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArchWord = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kArchWord = "aarch64";
#else
constexpr std::string_view kArchWord = "unknown";
#endif

// The value every row's two-word name is derived with: the identity's public
// key, as the sibling devices' contact records carry it.
DeviceKey name_value(AppState& app) { return types::party_id(app.identity, false).value_or(DeviceKey{}); }

// The number after the slash in step_mark. ceremony_step returns 0 to 11, so a complete ceremony
// reads 11/12 in base ten.
constexpr std::uint32_t kCeremonySteps = 12;

// Four bytes give eight hex digits, enough to tell devices apart in a log line without printing
// whole keys.
std::string key_prefix_hex(const DeviceKey& key) { return base::to_hex(base::ByteView(key).first(4)); }

// Whether the pair secret with `device` is stored: looked up once per device,
// and only with the vault open and this device's keys.
bool secure_link(AppState& app, const DeviceKey& device) {
  if (const auto held = app.secure_links.find(device); held != app.secure_links.end()) return held->second;
  const ::zemk::DeviceSigner* keys = app.services->device_keys();
  // This early false is not cached, so the lookup is made once the storage and keys are there.
  // Past this point either answer is kept, and nothing here renews it.
  if (!app.storage || keys == nullptr) return false;
  const bool stored = app::fanout_pair_address(keys->ed25519_public_key(), device, *app.storage).has_value();
  app.secure_links.emplace(device, stored);
  return stored;
}

std::string row_tier_word(std::uint8_t tier) {
  switch (tier) {
    case 0: return text::ui_text(text::ui_key<326>()).to_string();
    case 1: return text::ui_text(text::ui_key<328>()).to_string();
    case 2: return text::ui_text(text::ui_key<327>()).to_string();
    case 3: return text::ui_text(text::ui_key<329>()).to_string();
    default: return "none";
  }
}

std::string log_tier_word(std::uint8_t tier) { return tier == kRouteNone ? "offline" : row_tier_word(tier); }

}  // namespace

// The tests run from the most advanced state down, and the first match wins. With our offer sent
// and theirs held, a running completion must be seen before the final return, or it would show 7
// instead of 8. Likewise a key generation in flight hides the offer flags.
std::uint8_t ceremony_step(const types::Contact& c) {
  const types::CeremonyRound& round = c.round;
  if (c.clutch_state == types::ClutchState::Complete) return 11;
  if (c.clutch_state == types::ClutchState::AwaitingProof) return round.early_proof_held ? 10 : 9;
  if (c.keygen_in_flight) {
    const std::uint8_t stage = c.keygen_handle ? c.keygen_handle->stage.load() : 0;
    // Capped at 3 because 4 already means that our offer has not been sent; a stage of 5 would
    // otherwise read as waiting for the peer's. A missing handle counts as stage 0.
    return std::min<std::uint8_t>(stage, 3);
  }
  if (round.completion_running) return 8;
  if (round.encap_in_flight) return 6;
  if (!round.offer_sent) return 4;
  if (!round.their_offer_provenance) return 5;
  return 7;
}

std::string step_mark(std::uint8_t step) {
  // Bases 10 and 16 show a fraction, such as 4/12 for step 4 in base ten. Other bases show the
  // step alone after a dot.
  if (text::display_base() == 10 || text::display_base() == 16) {
    return text::format_u32_in_base(step) + "/" + text::format_u32_in_base(kCeremonySteps);
  }
  return "·" + text::format_u32_in_base(step);
}

std::string secure_link_detail(const types::Contact& c, bool linked) {
  // The short text needs both the stored secret and a complete ceremony. If only the secret is
  // there, the bare progress is returned; without the secret, the progress is wrapped in another
  // text, even for a complete ceremony.
  if (linked && c.clutch_state == types::ClutchState::Complete) return text::ui_text(text::ui_key<175>()).to_string();
  const std::uint8_t step = ceremony_step(c);
  std::string progress = step_mark(step) + " · ";
  const text::UiText words = text::ui_text(text::ui_key<174>(step));
  for (char ch : words.view()) {
    // The step texts may hold line breaks; they become separators so that the note stays on one
    // line.
    if (ch == '\n') {
      progress += " · ";
    } else {
      progress.push_back(ch);
    }
  }
  if (linked) return progress;
  return text::ui_text(text::ui_key<333>(progress)).to_string();
}

std::string own_build_text(const network::UpdateVersion& v) {
  return "qorvat v" + network::version_text(v) + " " + std::string(kSystemWord) + " " + std::string(kArchWord);
}

std::vector<FleetPageRow> fleet_page_rows(AppState& app) {
  std::vector<FleetPageRow> rows;
  // Without a live session the page is empty, and the logged marks are left as they were.
  if (!app.live_session) return rows;
  const storage::FleetSettings* settings = app.settings ? &*app.settings : nullptr;
  const DeviceKey value = name_value(app);
  const auto named = [&](const DeviceKey& key) { return fleet_device_name(key, value, settings); };

  if (const ::zemk::DeviceSigner* keys = app.services->device_keys()) {
    FleetPageRow own;
    own.device = keys->ed25519_public_key();
    own.name = named(own.device);
    own.this_device = true;
    own.online = true;
    own.build = own_build_text(app.build_version);
    rows.push_back(std::move(own));
  }
  const auto retired = [&](const DeviceKey& key) { return std::ranges::find(app.retired_devices, key) != app.retired_devices.end(); };
  for (const types::Contact& c : app.contacts) {
    // A retired sibling is listed once, among the retired rows.
    if (!c.sibling || !c.pubkey || retired(*c.pubkey)) continue;
    FleetPageRow row;
    row.device = *c.pubkey;
    row.name = named(row.device);
    row.online = c.online;
    // The number is read back by row_tier_word and log_tier_word, so the address kinds must keep
    // matching their cases.
    row.route = static_cast<std::uint8_t>(contact_address_kind(c));
    row.note = secure_link_detail(c, secure_link(app, row.device));
    rows.push_back(std::move(row));
  }
  for (const DeviceKey& key : app.retired_devices) {
    FleetPageRow row;
    row.device = key;
    row.name = named(key);
    row.retired = true;
    rows.push_back(std::move(row));
  }
  log_row_changes(app, rows);
  return rows;
}

// A mark holds the device, its online flag and its tier word. A change in just a name, a note or a
// build therefore logs nothing, while one differing mark, or a new row order, logs the whole list
// again.
void log_row_changes(AppState& app, std::span<const FleetPageRow> rows) {
  std::vector<app::FleetRowMark> marks;
  marks.reserve(rows.size());
  for (const FleetPageRow& r : rows) marks.push_back({r.device, r.online, log_tier_word(r.route)});
  if (app.fleet_rows_logged == marks) return;
  for (const FleetPageRow& r : rows) {
    std::string contact;
    // Own and retired rows may have no contact, in which case the contact part of the line stays
    // empty. A contact without a public key matches no row.
    const auto held = std::ranges::find_if(app.contacts, [&](const types::Contact& c) { return c.pubkey == r.device; });
    if (held != app.contacts.end()) {
      std::string endpoints = "[";
      for (const types::ContactDevice& d : held->devices) {
        // The opening bracket already makes the size 1, so the first endpoint gets no comma.
        if (endpoints.size() > 1) endpoints += ", ";
        endpoints += "(\"" + key_prefix_hex(d.device_key) + "\", " + (d.flag_a ? "true" : "false") + ")";
      }
      endpoints += "]";
      contact = " — row is_online " + std::string(held->online ? "true" : "false") + " clutch " +
                std::string(types::clutch_state_name(held->clutch_state)) + " validated " +
                (held->validated_path && held->validated_path->at ? "true" : "false") + " endpoints " + endpoints;
    }
    logging::info("FLEET PAGE: {} \"{}\" — {}{}{} tier \"{}\"{}",
                  {logging::LogValue::of_text(key_prefix_hex(r.device)), logging::LogValue::of_text(r.name),
                   logging::LogValue::of_text(r.online ? "online" : "offline"),
                   logging::LogValue::of_text(r.this_device ? " (this device)" : ""),
                   logging::LogValue::of_text(r.retired ? " (retired)" : ""),
                   logging::LogValue::of_text(row_tier_word(r.route)), logging::LogValue::of_text(contact)});
  }
  // Stored only after the loop, as the new baseline for the next comparison.
  app.fleet_rows_logged = std::move(marks);
}

FleetPageView fleet_page_view(AppState& app) {
  FleetPageView view;
  view.rows = fleet_page_rows(app);
  view.revoked = locked_device_keys(app);
  // The floor, the declarations and the chain lock come from this report alone. Without one they
  // keep their defaults, while the rows and revoked keys are still filled in.
  if (const auto& schemes = app.held_scheme_report) {
    view.floor = SignatureFloor{schemes->floor, schemes->member_count};
    for (const auto& [device, declared] : schemes->members) view.declarations.push_back({device, declared});
    view.locked_out = schemes->chain_locked;
  }
  return view;
}

}  // namespace qorvat::ui::sync
