#pragma once
// A contact's ceremony round as it is stored, so an open round survives a
// restart: our key pairs with the round's opening time, and the slots with the
// offers' provenances, the round's id, the queued KEM response, and the eggs
// and early-proof state. Worker flags and instants are never stored. The
// encodings hold secrets: callers wipe them after use.

#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::types {

// None when the round holds no key pairs.
std::optional<base::Bytes> encode_round_keypairs(const CeremonyRound& round);
std::optional<base::Bytes> encode_round_slots(const CeremonyRound& round);

// Fill `round` from the stored bytes; a malformed or truncated encoding is an
// error and leaves `round` unchanged.
std::expected<void, std::string> decode_round_keypairs(base::ByteView bytes, CeremonyRound& round);
std::expected<void, std::string> decode_round_slots(base::ByteView bytes, CeremonyRound& round);

}  // namespace qorvat::types
