#pragma once
// The one-shot relay sends the network thread starts and never awaits: each is
// a task on the thread's runtime that posts one frame for one device through
// the service relay, logs a failure in its own words and ends. Each owns copies
// of the frame and the device's keys, and wipes its copy of the signing seed
// when it ends. The request is signed on the executor for blocking work, so a
// slow signature never holds up the runtime.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/pt/state.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qxd/signer.hpp"

namespace qorvat::network::status {

struct RelayContext {
  std::shared_ptr<zemk::Relay> relay;     // null: every send fails with kNoRelay
  boost::asio::any_io_executor runtime;   // where the tasks run (the network thread's)
  boost::asio::any_io_executor blocking;  // where requests are signed; empty: the runtime
  // The device's whole key set, when it holds the signing key: its
  // post-quantum schemes add eggs to every relay request.
  std::shared_ptr<const qxd::DeviceKeys> device_keys;
};

inline constexpr std::string_view kNoRelay = "relay: no relay service";

// One relay send, awaited (its request is signed on the relay's blocking
// executor); success or why the relay did not deliver it.
boost::asio::awaitable<zemk::RelayOutcome> relay_send_awaited(
    const RelayContext& relay, const primitives::Ed25519KeyPair& identity, const Key32& device, base::ByteView frame);

// Which frame a relay task carries; names its failure line: "RELAY: chat to {}
// failed: {}" (and ack, history, ping, reply), "PHONEBOOK: push answer failed:
// {}"; a silent copy logs nothing.
enum class RelayFrameKind { chat, ack, history, ping, silent, reply, phonebook_answer, pong = silent };

void relay_frame_task(const RelayContext& relay, RelayFrameKind kind, base::Bytes frame,
                      const primitives::Ed25519KeyPair& identity, const Key32& device);

inline void relay_ack_task(const RelayContext& r, base::Bytes f, const primitives::Ed25519KeyPair& id, const Key32& d) {
  relay_frame_task(r, RelayFrameKind::ack, std::move(f), id, d);
}
inline void relay_history_task(const RelayContext& r, base::Bytes f, const primitives::Ed25519KeyPair& id,
                               const Key32& d) {
  relay_frame_task(r, RelayFrameKind::history, std::move(f), id, d);
}
inline void relay_chat_task(const RelayContext& r, base::Bytes f, const primitives::Ed25519KeyPair& id,
                            const Key32& d) {
  relay_frame_task(r, RelayFrameKind::chat, std::move(f), id, d);
}
inline void relay_ping_task(const RelayContext& r, base::Bytes f, const primitives::Ed25519KeyPair& id,
                            const Key32& d) {
  relay_frame_task(r, RelayFrameKind::ping, std::move(f), id, d);
}
inline void relay_silent_task(const RelayContext& r, base::Bytes f, const primitives::Ed25519KeyPair& id,
                              const Key32& d) {
  relay_frame_task(r, RelayFrameKind::silent, std::move(f), id, d);
}
inline void relay_reply_task(const RelayContext& r, base::Bytes f, const primitives::Ed25519KeyPair& id,
                             const Key32& d) {
  relay_frame_task(r, RelayFrameKind::reply, std::move(f), id, d);
}
inline void phonebook_push_answer_task(const RelayContext& r, base::Bytes f, const primitives::Ed25519KeyPair& id,
                                       const Key32& d) {
  relay_frame_task(r, RelayFrameKind::phonebook_answer, std::move(f), id, d);
}

// A transfer's whole payload through the relay: "PT: Relay send succeeded" on
// success; when the relay reports the recipient offline, every outbound
// transfer to `addr` is dropped with its line; any other failure is logged.
void pt_relay_send_task(const RelayContext& relay, base::Bytes payload, const Key32& device, const SocketAddr& addr,
                        const primitives::Ed25519KeyPair& identity, std::shared_ptr<pt::SharedPtState> transfers);

}  // namespace qorvat::network::status
