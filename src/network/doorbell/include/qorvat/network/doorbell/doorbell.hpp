#pragma once
// The doorbell: when a friend's devices stay silent and cannot be reached
// directly, the device asks the discovery service to wake them with one signed
// "ring" request. The ring changes nothing locally; its only outcome is one log
// line ("DOORBELL: rang {} — {}" or "DOORBELL: ring {} failed: {}"), and it is
// never retried here.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <thread>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "primitives/ed25519.hpp"
#include "service_client/zemk_calls.hpp"

namespace qorvat::network {

using Key32 = std::array<std::uint8_t, 32>;

inline constexpr std::chrono::milliseconds kDoorbellTimeout{10'000};
inline constexpr std::size_t kRingMessageSize = 44;
// The encoding byte of the "target" value ("r").
inline constexpr std::uint8_t kRingTargetEncoding = 0x72;

// What one ring is given: the device's Ed25519 signing secret and the identity
// hash of the contact to wake. The secret is wiped when the ring ends.
struct DoorbellRing {
  base::Secret<32> device_secret;
  Key32 target{};
};

// "ring", the target and the ring time as a little-endian signed tick count.
std::array<std::uint8_t, kRingMessageSize> ring_message(const Key32& target, std::int64_t ring_ticks);

// The signed request document: section "ring" with "target", "timestamp" and
// the message's "signature", the header created at the clock's time, carrying
// the device key and the document signature. Errors are the ring's failure
// texts ("build QXD: {}", "hash: {}", "fill hash: {}", "fill sig: {}").
std::expected<base::Bytes, std::string> build_ring_request(const primitives::Ed25519KeyPair& device,
                                                           const Key32& target, base::Clock& clock);

// One ring, start to end, on the calling thread: builds and signs the request,
// posts it under a 10-second limit and logs the outcome. Blocks for the whole
// exchange.
void ring_doorbell(const service_client::ZemkEndpoint& endpoint, DoorbellRing ring,
                   base::Clock& clock = base::system_clock());

// The ring on a thread of its own ("doorbell"); callers let it run and never
// wait for it (tests join it).
std::thread spawn_ring_doorbell(service_client::ZemkEndpoint endpoint, DoorbellRing ring);

}  // namespace qorvat::network
