#pragma once
// The peer frames that have a parser of their own, as the events they post: the
// section name picks the one parser, which verifies the sender's signature; the
// event carries the key that signed. The direct-frame chain and the dispatch of
// completed transfers both build their events here.

#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/status_update.hpp"

namespace qorvat::network::status {

using FrameEventBuilder = std::optional<StatusUpdate> (*)(base::ByteView doc, const SocketAddr& from);

// The builder of `section`'s frames; null when no parser takes that section.
FrameEventBuilder frame_event_builder(std::string_view section);

// The key that signed the frame an event was built from (every event built here carries one).
std::optional<Key32> frame_event_signer(const StatusUpdate& event);

}  // namespace qorvat::network::status
