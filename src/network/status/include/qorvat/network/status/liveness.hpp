#pragma once
// Peer liveness: the pings the command loop sent and still waits on, the punch
// probes it sent, and the pass that, once per cycle, counts the late pings per
// device and reports a device offline at its third late pass in a row.

#include <chrono>
#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/status/shared_lists.hpp"

namespace qorvat::network::status {

// A ping sent and not yet answered; the UDP receiver matches a pong by `hash`.
struct PendingPing {
  base::Clock::Monotonic sent_at;
  SocketAddr addr;  // the address pinged
  Key32 device_key{};
  Key32 hash{};
  bool timed_out = false;
  friend bool operator==(const PendingPing&, const PendingPing&) = default;
};

// A punch probe sent: `id` is the probe's hash, `value` the device's key,
// `addr` the candidate probed, `at` when.
using PunchRecord = ProbeEntry;

using PendingPings = LockedList<PendingPing>;
using PunchRecords = LockedList<PunchRecord>;

inline constexpr std::chrono::seconds kPunchRecordLife{3};
inline constexpr std::chrono::seconds kPingLate{5};
inline constexpr std::chrono::seconds kPingForgotten{90};
inline constexpr std::uint8_t kOfflineAfter = 3;

// Whether `at` is `age` or more before `now` in whole seconds of the monotonic
// clock; an instant later than `now` has age zero.
bool aged(base::Clock::Monotonic at, base::Clock::Monotonic now, std::chrono::seconds age);

// Signs a probe toward `target`, records it among `punches` as sent to `device`
// now, and returns the datagram to send.
base::Bytes record_probe_toward(const primitives::Ed25519KeyPair& identity, const Key32& own_key, const Key32& device,
                                const SocketAddr& target, base::Clock& clock, PunchRecords& punches);

// One pass at `now`: punch records of 3 s go; each device with a ping late for
// the first time (5 s) counts once, logged "Status: TIMEOUT (n/3) ..." below 3
// and "... marked offline" at 3, when its count is removed; late pings are
// marked timed out and those of 90 s go. Returns the devices marked offline, in
// key order, for the caller to report after the locks are released.
std::vector<Key32> liveness_pass(PendingPings& pending, PunchRecords& punches, PingFailures& timeout_counts,
                                 base::Clock::Monotonic now);

}  // namespace qorvat::network::status
