#pragma once
// The send pipeline: one row of a conversation becomes a chain encryption job
// on the braid worker. It holds the row (returns false, nothing changed but a
// freshly minted lane) while the friendship has four plain messages
// unacknowledged, while another encryption of the friendship runs, without
// chains, without a lane to send on, or when the package cannot be built. A
// row already pending is left to the retransmission sweep (true, no job). The
// job's result is committed by the drain, which sends the frame once the
// chains are stored. Every random draw goes through the messaging seams'
// random source.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"

namespace qorvat::app {

struct AppState;

// Plain rows in flight per friendship before the next one waits for an acknowledgement.
inline constexpr std::size_t kInFlightWindow = 4;
// Received rows the weave looks back over, newest first.
inline constexpr std::size_t kWeaveLookback = 256;

// The references a message weaves in: up to two received rows, oldest first.
struct WeavePick {
  std::vector<std::int64_t> stamps;
  std::vector<base::Bytes> inputs;  // the lane advance's inputs, one per stamp
};

// Picks the weave references among the conversation's newest received rows
// that carry no control (two at random when there are more); `braid` 2 or more
// hashes each reference's key bytes with its stamp.
WeavePick pick_weave(const conversation::Conversation& conversation, std::uint8_t braid, const MessagingSeams& seams);

// The pad: its length the smallest of three random bytes, then that many bytes.
base::Bytes draw_pad(const MessagingSeams& seams);

// Sends the row of `message.timestamp` in conversation `token` (the
// conversation table's key) on the chains of `friendship` to `routes`; the
// frame carries the chains' own token. A sibling conversation weaves nothing in.
bool send_message_now(AppState& app, const types::Id32& friendship, const types::Id32& token,
                      std::vector<BraidRoute> routes, bool sibling, const ChatMessage& message);

}  // namespace qorvat::app
