#pragma once
// What the receive path records for every chat frame it takes in: the hash a
// lane expects next, the time and hash of its last received message, its ident
// bytes, the weave, and the buffer of frames that came ahead of their
// predecessor. A label without a lane changes nothing beyond the stated stamps.

#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

// None when `prev` is what the lane expects (its last received hash, else its
// anchor); otherwise the expected value. A label without a lane gives 32 zero
// bytes: always a mismatch.
std::optional<Id32> check_prev_hash(const FriendshipChains& chains, const Id32& label, const Id32& prev);

// True when the lane has received a message at or after `time`.
bool received_since(const FriendshipChains& chains, const Id32& label, std::int64_t time);

// True when the last message the lane received was stamped `time`.
bool received_at(const FriendshipChains& chains, const Id32& label, std::int64_t time);

// Sets the lane's last received time; mutated_osc is not stamped.
void set_last_received_time(FriendshipChains& chains, const Id32& label, std::int64_t time);
// Stamps mutated_osc (also for a label without a lane), then sets the hash.
void set_last_received_hash(FriendshipChains& chains, const Id32& label, const Id32& hash,
                            base::Clock& clock = base::system_clock());
// Stamps mutated_osc (also for a label without a lane), then replaces the
// lane's ident bytes.
void set_last_ident(FriendshipChains& chains, const Id32& label, base::ByteView ident,
                    base::Clock& clock = base::system_clock());

// last_received_weave = BLAKE3 of "QORVAT_WEAVE_v", the byte 1, the time (8
// bytes), msg_hp and data; last_incorporated_hp = msg_hp; stamps mutated_osc.
void record_weave(FriendshipChains& chains, std::int64_t time, const Id32& msg_hp, base::ByteView data,
                  base::Clock& clock = base::system_clock());

// Holds the frame back unless one of the same label and time already waits;
// past 256 entries the oldest goes.
void buffer_gap_frame(FriendshipChains& chains, GapEntry entry);

}  // namespace qorvat::types
