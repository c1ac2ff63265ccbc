#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"

#include <algorithm>

#include "qorvat/types/party.hpp"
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

}  // namespace

std::string own_build_text(const network::UpdateVersion& v) {
  return "qorvat v" + network::version_text(v) + " " + std::string(kSystemWord) + " " + std::string(kArchWord);
}

std::vector<FleetPageRow> fleet_page_rows(AppState& app) {
  std::vector<FleetPageRow> rows;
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
    row.route = static_cast<std::uint8_t>(contact_address_kind(c));
    rows.push_back(std::move(row));
  }
  for (const DeviceKey& key : app.retired_devices) {
    FleetPageRow row;
    row.device = key;
    row.name = named(key);
    row.retired = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

FleetPageView fleet_page_view(AppState& app) {
  FleetPageView view;
  view.rows = fleet_page_rows(app);
  view.revoked = locked_device_keys(app);
  if (const auto& schemes = app.held_scheme_report) {
    view.floor = SignatureFloor{schemes->floor, schemes->member_count};
    for (const auto& [device, declared] : schemes->members) view.declarations.push_back({device, declared});
    view.locked_out = schemes->chain_locked;
  }
  return view;
}

}  // namespace qorvat::ui::sync
