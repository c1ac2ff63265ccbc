#pragma once
// The steps of the network event drain and the handlers of its pass, as tables
// of named entries the drain runs in their order. An entry without a function
// has nothing to do yet; its label and place (and, for a timed drain, its
// timing) hold all the same. A kind of event without a handler is logged at
// debug level ("NET: event {}") and dropped.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

using DrainStepFn = std::function<void(AppState&, StatusCall&)>;

struct DrainStep {
  std::string_view label;  // static text
  DrainStepFn run;         // empty: nothing to do yet
  bool timed = true;       // a pre-loop drain: timed, and logged when it runs long
};

inline constexpr std::size_t kPreLoopDrains = 22;  // 21 timed, and the untimed spool recovery
inline constexpr std::size_t kPreLoopDuties = 7;
inline constexpr std::size_t kDeferredKinds = 25;
inline constexpr std::size_t kLaterKinds = 15;

struct DrainSteps {
  // Worker result channels and call housekeeping, each timed ("wave_express" … "persist_done").
  std::array<DrainStep, kPreLoopDrains> drains;
  // The untimed duties before the gate.
  std::array<DrainStep, kPreLoopDuties> duties;
  // After the gate: the Wi-Fi Direct intake appends to the pass queue, then the add-friend proofs.
  DrainStep wfd_intake;
  DrainStep add_friend_proofs;
  // After the pass, each over its work list; the last runs the later kinds.
  std::array<DrainStep, kDeferredKinds> deferred;
  // The kinds that run once per call whatever the lists hold.
  std::array<DrainStep, kLaterKinds> later;
};

// The program's tables: every label in its place.
DrainSteps program_drain_steps();

// Applies one update of the pass; the update is dropped when it returns.
using StatusHandler = std::function<void(AppState&, StatusCall&, network::status::StatusUpdate&)>;
// By the update's kind; an empty entry: the kind has no handler yet.
using StatusHandlers = std::array<StatusHandler, network::status::kStatusUpdateKinds>;

// Puts `arm` in the place of the kind it takes; the arm takes the whole
// application or only its state.
template <class T, class State>
void add_status_arm(StatusHandlers& handlers, void (*arm)(State&, StatusCall&, const T&)) {
  handlers[network::status::StatusUpdate(std::in_place_type<T>).index()] =
      [arm](AppState& app, StatusCall& call, network::status::StatusUpdate& update) {
        if (const T* u = std::get_if<T>(&update)) arm(app, call, *u);
      };
}

// Puts an arm that may take the update's bytes (move them out) in the place of
// the kind it takes.
template <class T, class State>
void add_taking_status_arm(StatusHandlers& handlers, void (*arm)(State&, StatusCall&, T&)) {
  handlers[network::status::StatusUpdate(std::in_place_type<T>).index()] =
      [arm](AppState& app, StatusCall& call, network::status::StatusUpdate& update) {
        if (T* u = std::get_if<T>(&update)) arm(app, call, *u);
      };
}

// The program's handlers, each under its kind.
StatusHandlers program_status_handlers();

// Rings the discovery service's doorbell for the contact whose handle hash is
// `target`, without waiting for it.
using DoorbellRinger = std::function<void(AppState&, const DrainKey& target)>;

// Services the deferred stage hands work to whose owners are not part of the
// program yet; an empty one drops the entry.
struct FollowUpSeams {
  // The era verdict for the friendship of the contact, and what it asks for.
  std::function<void(AppState&, std::size_t contact, const types::EraRepairTrigger&)> run_era_repair;
  // Resets the contact's chains with the nonce a sibling sent.
  std::function<void(AppState&, std::size_t contact, const DrainKey& nonce, std::uint8_t flag)> apply_chain_reset;
  // Asks the discovery service again where it sees us, one ask at a time.
  std::function<void(AppState&)> reflexive_reseed;
};

struct StatusDrainFields {
  // Updates one call took and did not apply, then those handlers queued for a
  // later pass; the next call applies them first.
  std::deque<network::status::StatusUpdate> carried_updates;
  DrainSteps drain_steps = program_drain_steps();
  // Knocks of people not added yet; never stored.
  std::deque<EarlyKnock> early_knocks;
  bool early_knocks_full_noted = false;  // the line of a full memory is written once until it has room
  // The one depart request of a sibling waiting for the user's approval.
  std::optional<DepartRequest> pending_depart;
  std::vector<FleetStamp> fleet_stamps;
  FollowUpSeams follow_up_seams;
  StatusHandlers status_handlers = program_status_handlers();
  // The doorbell (sync::spawn_doorbell unless a test stands in), and when
  // each contact (by id) was last rung.
  DoorbellRinger ring_doorbell;
  std::map<DrainKey, std::chrono::steady_clock::time_point> doorbell_rung;
};

}  // namespace qorvat::app
