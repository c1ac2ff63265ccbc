#pragma once
// The Fleet page's view of this identity's devices: this device first, then
// each sibling device we hold a key of, then the retired devices whose
// hardware is not released yet; the signature declarations and floor when the
// fleet chain gives them; the devices locked by the fleet's lock markers and
// those the chain locked out. Also the page's state the row actions leave:
// the two-tap arms and which device the open rename and departure boxes
// belong to (a sibling's departure request is the application's).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvat/network/updates/update_config.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/driver/two_tap_arm.hpp"
#include "qorvat/app/fleet/fleet_schemes.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::sync {

using DeviceKey = std::array<std::uint8_t, 32>;

// How a device is reached: 0 LAN, 1 Direct, 2 WAN, 3 Relay, 4 none.
inline constexpr std::uint8_t kRouteNone = 4;

struct FleetPageRow {
  std::string name;
  std::string note;
  DeviceKey device{};
  bool this_device = false;
  bool online = false;
  bool retired = false;
  std::uint8_t route = kRouteNone;
  std::string build;  // "qorvat v1.2.3 linux x86_64" or whatever the device told
  friend bool operator==(const FleetPageRow&, const FleetPageRow&) = default;
};

struct SignatureDeclaration {
  DeviceKey device{};
  std::uint16_t schemes = 0;
};

struct SignatureFloor {
  std::uint16_t schemes = 0;
  std::uint64_t devices = 0;
};

struct FleetPageView {
  std::vector<FleetPageRow> rows;
  // Present once the fleet chain's signature state is known.
  std::optional<SignatureFloor> floor;
  std::vector<SignatureDeclaration> declarations;
  std::vector<DeviceKey> revoked;     // locked by the fleet's lock markers
  std::vector<DeviceKey> locked_out;  // locked out on the fleet chain
};

struct FleetPageFields {
  // Rebuilt by the render's pre stage while the Fleet page shows.
  FleetPageView view;
  TwoTapArm<DeviceKey> revoke_armed, reinstate_armed, departure_armed, release_armed;
  // The device the open rename box and departure words box belong to.
  std::optional<DeviceKey> name_box_device, words_box_device;
};

// This device's build as the page shows it: the program word, "v" with the
// version numbers, the system and the architecture.
std::string own_build_text(const network::UpdateVersion& version);

// The step (0 to 11) the pair's ceremony is at, its mark in the display base
// ("3/12", or the middle dot and the dozenal digits), and a sibling row's
// detail: "secured" once the ceremony is complete and the pair secret stored,
// else the mark and the step's text (its lines joined by " · "), with "secure
// link pending" while no pair secret is stored.
std::uint8_t ceremony_step(const types::Contact& c);
std::string step_mark(std::uint8_t step);
std::string secure_link_detail(const types::Contact& c, bool linked);

// Logs one line per row when the rows' devices, online flags or tiers differ
// from the rows logged last, and keeps these rows as the last logged.
void log_row_changes(AppState& app, std::span<const FleetPageRow> rows);

// The rows, in display order; none without a live session. The secure-link
// flags come from the application's cache, looked up in the vault only for a
// device it lacks.
std::vector<FleetPageRow> fleet_page_rows(AppState& app);

// The rows with the lock state, and the signature floor, declarations and
// chain-locked devices of our fleet's newest scheme report (none before one).
FleetPageView fleet_page_view(AppState& app);

}  // namespace qorvat::ui::sync
