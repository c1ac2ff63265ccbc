#pragma once
// The inbox drain: once per start, for a known identity, this device asks the
// discovery service for the events waiting in the identity's inbox (the signed
// "inbox_drain" request) and reports what came back to the UI thread: the bind
// attempts, 73-byte records back to back in the wrapped `events` value.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qxd/section.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network {

// One event record: kind (0 is a bind attempt), the device, the one that
// attempted, and a big-endian u64 passed through as it came.
inline constexpr std::size_t kBindAttemptSize = 73;
struct BindAttempt {
  std::string kind;  // "bind_attempt" for kind 0, else "kind_" and the byte in decimal
  std::array<std::uint8_t, 32> device{};
  std::array<std::uint8_t, 32> attempted_by{};
  std::uint64_t value = 0;
  friend bool operator==(const BindAttempt&, const BindAttempt&) = default;
};

// Every whole record of `events`, in order; a tail shorter than a record is ignored.
std::vector<BindAttempt> parse_bind_attempts(base::ByteView events);

// The bytes of the first value of `events` (a wrapped value of encoding 'r');
// nothing when the field is absent or holds no value.
std::optional<base::Bytes> read_events_field(std::span<const qxd::QxdField> ack_fields);

using InboxDrainResult = std::expected<std::vector<BindAttempt>, service_client::ZemkError>;

// One "inbox_drain" request, its reply read as "inbox_drain_ack". A "not_member"
// refusal is an empty list. Errors: network "Build QXD: {}" / "Sign inbox_drain:
// {}" / "inbox_drain request failed: {}" / "Parse inbox_drain_ack: {}", server
// "{reason}: {detail}" for any other refusal and "Server returned {}" for a
// status outside 200 to 299.
InboxDrainResult drain_inbox(const service_client::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                             const std::array<std::uint8_t, 32>& hp, base::Clock& clock = base::system_clock());

// The thread body: drains once; a non-empty list is sent (a closed channel drops
// it), an empty one sends nothing; a failure logs "INBOX: drain failed: {}" with
// the error's display form.
void inbox_drain_main(base::Sender<std::vector<BindAttempt>> results, std::array<std::uint8_t, 32> identity,
                      ::zemk::DeviceSigner signer, service_client::ZemkEndpoint endpoint,
                      base::Clock& clock = base::system_clock());

}  // namespace qorvat::network
