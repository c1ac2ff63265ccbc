#pragma once
// The stored form of a FriendshipChains: one document whose first section
// "friendship_chains" (version 10) holds the identity, eras and markers, then one
// section "lane" per lane, one "pending" per unacknowledged message and, for a
// group, one "kem" per key set. The reader falls back field by field; only a
// document that does not verify, has another version or lacks a required field
// is refused.

#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

inline constexpr std::uint64_t kChainsCodecVersion = 10;

// The document bytes, or the builder's error text.
std::expected<base::Bytes, std::string> encode_friendship_chains(const FriendshipChains& chains,
                                                                 base::Clock& clock = base::system_clock());

// Errors: "chains failed verified read: {}", "chains: no friendship_chains section",
// "chains codec v{} refused (this build reads v{})", "chains: a {} record is missing a
// field" (friendship_chains, lane, pending, kem), "No participants found", "lane chain
// is {} bytes, not {}", "kem set {} does not fit its byte". The clock stamps a group's
// roster when it is installed.
std::expected<FriendshipChains, std::string> decode_friendship_chains(base::ByteView bytes,
                                                                      base::Clock& clock = base::system_clock());

}  // namespace qorvat::types
