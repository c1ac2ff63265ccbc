#pragma once
// The discovery service's notice: one WebSocket message holding a document
// whose first section "pair_evt" names a handle by its hash (`hp`, 32 bytes)
// and what happened to it (`k`, a text such as "request" or "offline").

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::network::zemk {

struct PairEvent {
  std::string k;
  std::array<std::uint8_t, 32> hp{};
};

// Nothing unless the document verifies (its provenance hash, and a signature
// when it has one), its first section is "pair_evt", the first `k` field's first
// value is a text and the first `hp` field's first value an hP of 32 bytes.
std::optional<PairEvent> parse_pair_event(base::ByteView message);

}  // namespace qorvat::network::zemk
