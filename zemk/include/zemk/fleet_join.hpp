#pragma once
// Joining a fleet: the joining device's signed join (bind) request and its
// withdrawal, a member device's listing of the pending requests with the watcher
// thread that keeps listing them, the device-add worker that puts an approved
// device on the chain, and the events these workers post to the UI thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "primitives/ed25519.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {

// How far a listed request's time may be from now: 300 seconds of ticks.
inline constexpr std::int64_t kBindRequestWindowTicks = 426'122'347'800;

// What the fleet device workers post to the UI thread.
struct FleetDeviceEvent {
  enum class Kind : std::uint8_t {
    requests = 0,   // the verified pending join requests, after every successful listing
    added = 1,      // `device` is in the fleet
    rewrapped = 2,  // the re-wrap of the fleet key is done
    failed = 3,     // adding or re-wrapping failed: `text`
  };
  Kind kind = Kind::requests;
  std::vector<BindRequest> requests;
  Key32 device{};
  std::string text;
};

// The identity key pair: its secret key is the handle seed.
primitives::Ed25519KeyPair bind_identity_key(std::span<const std::uint8_t, 32> handle_seed);

// The section "bindreq_put" of a join request at time `t`.
qxd::QxdSection bind_request_section(const DeviceSigner& signer, std::span<const std::uint8_t, 32> handle_seed,
                                     const Key32& hp, std::span<const std::uint8_t, 32> pairing_nonce,
                                     std::int64_t t);

// Posts this device's join request; returns its time. Errors: the request's
// texts, the "device_owned" refusal's explanation, "zemk bindreq_put {}: {}",
// "ZEMK transport {}".
std::expected<std::int64_t, std::string> send_bind_request(const ZemkEndpoint& endpoint, const DeviceSigner& signer,
                                                           std::span<const std::uint8_t, 32> handle_seed,
                                                           const Key32& hp,
                                                           std::span<const std::uint8_t, 32> pairing_nonce,
                                                           base::Clock& clock = base::system_clock());

// Withdraws this device's join request; a failure is only logged (the request lapses).
void withdraw_bind_request(const ZemkEndpoint& endpoint, const DeviceSigner& signer, const Key32& hp,
                           std::string_view reason, base::Clock& clock = base::system_clock());

// One listing: the pending requests under `hp` that are well formed, within
// 300 seconds of now and verify, in reply order; empty on "not_found". Errors:
// the request's texts, "zemk bindreq_list {}: {}", "ZEMK transport {}" and the
// reply check's text.
std::expected<std::vector<BindRequest>, std::string> list_bind_requests(const ZemkEndpoint& endpoint,
                                                                        const DeviceSigner& signer, const Key32& hp,
                                                                        const Key32& identity_key,
                                                                        base::Clock& clock = base::system_clock());

// The wake the service's notices send the watcher: one empty message per notice.
struct NoticeWake {};

// The service's notice stream, as far as the watcher needs it.
class BindNotices {
 public:
  virtual ~BindNotices() = default;
  // Sends one NoticeWake into `wake` per "request" notice for `hp` until the
  // returned handle is dropped; dropping it also drops `wake`.
  virtual std::shared_ptr<void> watch_requests(const Key32& hp, base::Sender<NoticeWake> wake) = 0;
};

enum class WakeWait : std::uint8_t { woken, timed_out, closed };
// Waits on the wake channel at most `timeout`.
using WakeWaiter = std::function<WakeWait(base::Receiver<NoticeWake>&, std::chrono::nanoseconds timeout)>;
// The real wait (on the machine's steady clock).
WakeWait wait_for_wake(base::Receiver<NoticeWake>& wake, std::chrono::nanoseconds timeout);

struct BindWatchState {
  base::Sender<FleetDeviceEvent> events;
  std::shared_ptr<std::atomic<bool>> stop;
  Key32 hp{};
  primitives::Ed25519KeyPair device_key;
  base::Secret<32> handle_seed;
  ZemkEndpoint endpoint;
  std::shared_ptr<BindNotices> notices;  // may be null: the watcher then lists every 4 to 8 s
  WakeWaiter wait = wait_for_wake;
  base::Clock* clock = &base::system_clock();
  // The device's full key set, when it has one: used when its Ed25519 key is device_key.
  std::optional<DeviceSigner> device_keys;
};

// The watcher thread's body: lists, posts a kind-0 event per successful listing,
// waits 4 to 8 s or for a notice, until the stop flag is set.
void watch_bind_requests(BindWatchState state);

struct AddDeviceState {
  base::Sender<FleetDeviceEvent> events;
  BindRequest request;
  DeviceSigner signer;
  Key32 hp{};
  ZemkEndpoint endpoint;
  base::Clock* clock = &base::system_clock();
};

// Appends an add op for the approved request's device (nothing when it is a
// member already) and posts kind 1 with its key, or kind 3 with the failure.
void add_fleet_device(AddDeviceState state);

}  // namespace zemk
