#pragma once
// What the protocol pump's steps keep between ticks: the presence timers, the
// link colours last seen, the own-display flag the ceremony raises, and the
// add-device screen's typing state with its result channel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/app/state/network_state.hpp"
#include "qorvat/app/protocol/clutch_pickups.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::app {

struct AppState;

// The presence screens: Ready, a conversation, the Fleet page of the settings.
enum class PresenceMode : std::uint8_t { ready = 0, conversation = 1, fleet_page = 2 };

// What the typed words are matched against for one pending join request, in
// the order of `join_candidates`.
struct JoinWords {
  std::string name;                // the requesting device's two-word name
  std::vector<std::string> words;  // its pairing words, lower case (none without our seed)
};

// The pump's steps that reach the screens' state, in the order the pump runs
// them between its own (the screens' drains after the pump's, their flows
// before it), and what the handle field holds for the flows that answer it;
// the object the host drives fills them, and an empty one changes nothing.
struct PumpScreenSteps {
  std::function<bool(AppState&)> ring_tiers;
  std::function<bool(AppState&)> drains;
  std::function<bool(AppState&)> toggles;
  std::function<bool(AppState&)> flows;
  std::function<std::optional<std::string>(const AppState&)> handle_field;
};

struct ProtocolFields {
  PumpScreenSteps pump_screen_steps;
  // Presence: armed while the last tick was on a presence screen, in `presence_mode`.
  bool presence_armed = false;
  PresenceMode presence_mode = PresenceMode::ready;
  std::optional<base::Clock::Monotonic> last_network_tick;
  // The last LAN beacon asked for here, or the last tick on a presence screen.
  std::optional<base::Clock::Monotonic> last_beacon;

  // Every contact's link colour on the last tick, in contact order.
  std::vector<std::uint32_t> contact_link_colours;

  // Raised when a ceremony with one of our devices completed; the next tick grows the fan-out.
  bool newly_egged_sibling = false;
  // Device keys whose pair secret a finished ceremony will mint, and the pair
  // secrets minted since the clutch drain last took them.
  std::set<std::array<std::uint8_t, 32>> awaiting_pair_secret;
  std::vector<base::Secret<32>> minted_pair_secrets;
  // Starts a fresh round with the contact on both sides (the re-key); empty
  // until the program has one: a round that cannot go on is then only reset here.
  std::function<void(AppState&, std::size_t contact)> ceremony_rekey;

  // The ceremony pickups. The keygen start's last pass (it runs at most every
  // 250 ms), and whether the holding line of the fleet-first gate was logged.
  std::optional<base::Clock::Monotonic> keygen_gate_at;
  bool fleet_first_announced = false;
  // Takes finished key generations and sends the offers; true when the screen
  // changed. Empty: nothing is taken here.
  std::function<bool(AppState&)> check_clutch_keygens;
  // Moves ceremony ownership among our fleet's devices, for the reason given.
  std::function<void(AppState&, std::string_view reason)> reassign_ceremony_owner;
  ClutchStarters clutch_starters = program_clutch_starters();
  // A recovery of our own avatar that could not start yet, and the readers
  // waiting for a grant to our avatar.
  std::optional<std::array<std::uint8_t, 32>> pending_own_avatar_recovery;
  std::vector<std::array<std::uint8_t, 32>> pending_avatar_readers;

  // The add-device screen: the words box text last matched, the typed word
  // shown as wrong, the status line, the words of each pending request.
  std::string typed_words;
  std::optional<std::string> wrong_word;
  std::string add_device_status;
  std::vector<JoinWords> join_words;
  // The key of the device the typed words matched.
  std::optional<zemk::Key32> matched_device;
  // An attempt's device is bound; the attempt came from a listed request.
  bool device_bound = false;
  bool device_add_from_request = false;
  // What the add-device workers report.
  ResultChannel<zemk::FleetDeviceEvent> device_add_results = ResultChannel<zemk::FleetDeviceEvent>::make();
};

}  // namespace qorvat::app
