#pragma once
// The new device's side of joining an existing fleet: on a thread of its own
// it shows the pairing words, checks that this device is not bound to another
// identity, posts its join request and then waits (woken early by the
// service's notices about the handle, re-posting every 210 s) until the fleet
// chain lists this device, the user cancels, 900 s pass or the handle's fleet
// turns out to be another identity's. It touches no application state.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/network/zemk/relay/notice_listener.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::app {
struct JoinResult;
}

namespace qorvat::app::sync {

using JoinKey = std::array<std::uint8_t, 32>;

// The join's ends and timings.
inline constexpr std::chrono::seconds kJoinRepostAfter{210};
inline constexpr std::chrono::seconds kJoinGiveUpAfter{900};
inline constexpr std::string_view kJoinTimedOut = "timed out waiting to be added \xE2\x80\x94 re-enter the handle to try again";
inline constexpr std::string_view kJoinWrongFleet = "this handle's fleet is not ours \xE2\x80\x94 the chain changed hands mid-join";

// What the worker reports to the UI thread.
struct JoinWords {
  std::string words;  // the 23 pairing words
};
struct JoinBound {
  base::Secret<32> handle_seed;  // the identity's party and identity seed
  JoinKey handle_hash{};
  bool key_unwrapped = false;
  base::Secret<32> fleet_key;  // meaningful only when unwrapped
};
struct JoinFailed {
  std::string text;
};
using JoinEvent = std::variant<JoinWords, JoinBound, JoinFailed>;
// Hands one event to the UI thread; false when the UI side is gone.
using JoinEventSink = std::function<bool(JoinEvent)>;

// What the worker reaches outside itself.
struct JoinEnv {
  service_client::ZemkEndpoint endpoint;
  base::Clock* clock = &base::system_clock();  // the join's own time: the 210 s and 900 s, and its sleeps
  // Waits on the wake channel at most the given time.
  ::zemk::WakeWaiter wait = ::zemk::wait_for_wake;
  // Starts the notice listener with the wake sender, the cancel flag and the
  // handle hash; empty: no listener (the wake channel is closed at once).
  std::function<void(network::zemk::NoticeListenerState)> listen;
  // This device's stored binding.
  std::function<std::optional<network::BindingParty>()> binding;
  // The memory-hard handle hash, for a request without one.
  network::HandleHasher hash;
};

struct JoinRequest {
  JoinEventSink events;
  std::optional<base::Sender<network::status::LanBeaconRequest>> beacons;
  std::string handle;
  std::shared_ptr<const ::zemk::DeviceSigner> keys;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::uint16_t port = network::kDefaultUdpPort;
  std::optional<JoinKey> handle_hash;
  JoinEnv env;
};

// Runs the join to one of its ends. At every end the cancel flag is set, so
// the notice listener closes within one of its passes.
void join_fleet_worker(JoinRequest request);

// Wipes what the request holds of the handle and drops its channels.
void drop_join_state(JoinRequest& request);

// The launch flow's message for an event: a bound join whose fleet key was
// unwrapped is confirmed (it attests at once, and the key waits in
// `pending_fleet_key` for the attestation); one without waits for the sponsor.
JoinResult join_result_of(JoinEvent event);

// A bound join whose fleet key did not come with the bind: the sponsor's
// device confirms it by wrapping the fleet key for us, so a waiter on a thread
// of its own looks for that fan-out every kJoinConfirmEvery, at most
// kJoinConfirmLooks times.
inline constexpr std::chrono::seconds kJoinConfirmEvery{2};
inline constexpr int kJoinConfirmLooks = 450;

struct JoinConfirmWait {
  JoinKey handle_seed{};
  JoinKey handle_hash{};
  std::shared_ptr<const ::zemk::DeviceSigner> keys;  // none: nothing to look with
  service_client::ZemkEndpoint endpoint;
  base::Clock* clock = &base::system_clock();
};

// Sleeps, then looks for the fleet key wrapped for this device, until it is
// there (the key) or the last look found none (nothing; at once without keys).
std::optional<base::Secret<32>> wait_for_join_confirmation(const JoinConfirmWait& wait);

// The bound join as the waiter ends it: confirmed with the key, or failed
// with kJoinTimedOut.
JoinResult confirmed_join(JoinResult bound, std::optional<base::Secret<32>> key);

}  // namespace qorvat::app::sync
