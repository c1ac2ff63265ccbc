#pragma once
// A relayed frame as the pipe receives it: the signed relay request the sender
// posted, whose first section's `payload` holds the inner frame. The inner frame
// carries its own signature, which its receiver checks; the envelope counts only
// when a device we know (a contact's, or one a group lists) signed it for this
// device, and not long ago.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "base/bytes.hpp"

namespace qorvat::network::zemk {

struct RelayEnvelope {
  std::array<std::uint8_t, 32> sender{};     // the key whose signature verified
  std::array<std::uint8_t, 32> recipient{};  // the `recipient` it names; zero when none
  std::int64_t created = 0;                  // the header's creation time as ticks; 0 when none
  base::Bytes inner;                         // the wrapped bytes, at least one
};

// Nothing unless the document's signature verifies, its header names a 32-byte
// `ke`, and its first section holds a `payload` whose first value is wrapped
// data of at least one byte.
std::optional<RelayEnvelope> open_relay_envelope(base::ByteView message);

// How far an envelope's creation time may be from now, either way.
inline constexpr std::chrono::minutes kRelayFreshness{5};

// What an envelope must meet to be taken.
struct RelayAdmission {
  std::array<std::uint8_t, 32> own_key{};
  std::function<bool(const std::array<std::uint8_t, 32>&)> is_known;
  std::int64_t now_ticks = 0;  // OrvenTime ticks
};

enum class RelayRefusalKind : std::uint8_t { malformed, stranger, not_for_us, stale, bad_signature };
struct RelayRefusal {
  RelayRefusalKind kind;
  std::string_view text;  // for the log line
};

// The checks in order of cost: the envelope's shape, a known `ke` (a table
// lookup), the `recipient` this device, the creation time within
// kRelayFreshness of now, and only then the signature.
std::expected<RelayEnvelope, RelayRefusal> open_relay_envelope_for(base::ByteView message,
                                                                   const RelayAdmission& admission);

}  // namespace qorvat::network::zemk
