#include "qorvat/network/status/relay_tasks.hpp"

#include <boost/asio/post.hpp>

#include "logging/log.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"

namespace qorvat::network::status {

namespace {

std::string_view failure_line(RelayFrameKind kind) {
  switch (kind) {
    case RelayFrameKind::chat: return "RELAY: chat to {} failed: {}";
    case RelayFrameKind::ack: return "RELAY: ack to {} failed: {}";
    case RelayFrameKind::history: return "RELAY: history to {} failed: {}";
    case RelayFrameKind::ping: return "RELAY: ping to {} failed: {}";
    case RelayFrameKind::pong: break;
  }
  return {};
}

std::expected<void, std::string> call_relay(http::Relay* relay, const primitives::Ed25519KeyPair& identity,
                                            const Key32& device, base::ByteView frame) {
  if (!relay) return std::unexpected(std::string(kNoRelay));
  return relay->relay_send(identity, device, frame);
}

}  // namespace

void relay_frame_task(const RelayContext& relay, RelayFrameKind kind, base::Bytes frame,
                      const primitives::Ed25519KeyPair& identity, const Key32& device) {
  boost::asio::post(relay.blocking, [relay = relay.relay, kind, frame = std::move(frame), identity, device] {
    auto sent = call_relay(relay.get(), identity, device, frame);
    const std::string_view line = failure_line(kind);
    if (sent || line.empty()) return;
    logging::log_record(logging::Level::info, line,
                        {logging::LogValue::of_text(short_key(device)), logging::LogValue::of_text(sent.error())});
  });
}

void pt_relay_send_task(const RelayContext& relay, base::Bytes payload, const Key32& device, const SocketAddr& addr,
                        const primitives::Ed25519KeyPair& identity, std::shared_ptr<pt::SharedPtState> transfers) {
  boost::asio::post(relay.blocking, [relay = relay.relay, payload = std::move(payload), device, addr, identity,
                                     transfers = std::move(transfers)] {
    auto sent = call_relay(relay.get(), identity, device, payload);
    if (sent || sent.error() != http::kRelayRecipientOffline) return;
    transfers->with([&](pt::PtState& s) { pt::pt_clear_outbound(s, addr); });
  });
}

}  // namespace qorvat::network::status
