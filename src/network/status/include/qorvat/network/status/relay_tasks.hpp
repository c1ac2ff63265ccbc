#pragma once
// The one-shot relay sends the network thread starts and never awaits: each
// posts one frame for one device through the service relay and ends. The relay
// call blocks, so it runs on the executor given for blocking work, never on the
// loop's own thread; each task owns copies of the frame, the key and the signing
// identity (whose seed is wiped when the task ends).

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/http/relay.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/pt/state.hpp"

namespace qorvat::network::status {

struct RelayContext {
  std::shared_ptr<http::Relay> relay;     // null: every send fails with kNoRelay
  boost::asio::any_io_executor blocking;  // where the relay call runs
};

inline constexpr std::string_view kNoRelay = "relay: no relay service";

// Which frame a relay copy carries; names the failure line ("RELAY: chat to {}
// failed: {}" and so on; a pushed pong's copy logs nothing).
enum class RelayFrameKind { chat, ack, history, ping, pong };

void relay_frame_task(const RelayContext& relay, RelayFrameKind kind, base::Bytes frame,
                      const primitives::Ed25519KeyPair& identity, const Key32& device);

// A transfer's whole payload through the relay; when the relay reports the
// recipient offline, every outbound transfer to `addr` is dropped.
void pt_relay_send_task(const RelayContext& relay, base::Bytes payload, const Key32& device, const SocketAddr& addr,
                        const primitives::Ed25519KeyPair& identity, std::shared_ptr<pt::SharedPtState> transfers);

}  // namespace qorvat::network::status
