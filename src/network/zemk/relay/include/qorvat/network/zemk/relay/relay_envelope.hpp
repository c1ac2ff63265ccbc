#pragma once
// A relayed frame as the pipe receives it: the signed relay request the sender
// posted, whose first section's `payload` holds the inner frame. Only the
// signature, the signer's 32-byte key and the payload are read; the inner frame
// carries its own signature, which its receiver checks.

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"

namespace qorvat::network::zemk {

struct RelayEnvelope {
  std::array<std::uint8_t, 32> sender{};  // the key whose signature verified
  base::Bytes inner;                      // the wrapped bytes, at least one
};

// Nothing unless the document's signature verifies, its header names a 32-byte
// `ke`, and its first section holds a `payload` whose first value is wrapped
// data of at least one byte.
std::optional<RelayEnvelope> open_relay_envelope(base::ByteView message);

}  // namespace qorvat::network::zemk
