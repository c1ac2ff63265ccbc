// What each send request turns into: the signed chat frame and acknowledgement,
// prepared frames, the avatar exchange and plain transfers, each handed to the
// transfer layer toward its address, its first datagram sent at once, and the
// relay copies started.

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/status/command_loop.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/orven_time.hpp"
#include "service_client/zemk_calls.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

using logging::info;

LogValue addr_text(const SocketAddr& a) { return LogValue::of_text(a.to_text()); }

}  // namespace

// Registers the frame with the transfer state and returns the datagram to send now. send_chat and
// send_prepared take an empty result to mean that nothing goes out yet.
base::Bytes CommandLoop::transfer_first(const SocketAddr& to, base::Bytes frame, const std::optional<Key32>& device,
                                        const std::optional<Key32>& tag) {
  return transfers_->with(
      [&](pt::PtState& s) { return pt::pt_send_or_queue(s, to, std::nullopt, std::move(frame), device, tag); });
}

// The result is discarded, so a failed send is not reported to the caller.
void CommandLoop::send_datagram(base::ByteView d, const SocketAddr& to) { (void)udp::udp_send_to(*socket_, d, to); }

// Starts one task for each key; an empty list starts none.
void CommandLoop::relay_copies(RelayFrameKind kind, const base::Bytes& frame, const std::vector<Key32>& keys) {
  for (const Key32& k : keys) relay_frame_task(start_.relay, kind, frame, start_.identity, k);
}

// Signs and encodes once, then uses the same bytes for the direct path and the relays, so a
// receiver reached both ways can recognise the second copy as a twin.
void CommandLoop::send_chat(const ChatSendRequest& r) {
  // The request's own time, not the present one, goes into both the header and the digest. Sending
  // the same request again therefore keeps the timestamp on which twin detection relies.
  const auto time = static_cast<std::int64_t>(r.orven_time);
  wire::Msg m;
  m.head.timestamp = time;
  m.head.signer = own_key_;
  // The digest must cover exactly the values placed in the message below; a field changed after
  // signing would make the receiver's check fail.
  m.head.signature = start_.identity.sign(wire::chat_frame_digest(r.tok, r.lane, r.prev, r.era, time, r.data));
  info("Status: Sending CHAT_MESSAGE to {} (tok {}...) via PT",
       {addr_text(r.addr), LogValue::of_text(short_key(r.tok))});
  m.tok = r.tok;
  m.lane = r.lane;
  m.prev = r.prev;
  m.era = r.era;
  m.data = r.data;
  const base::Bytes frame = wire::to_qxd_bytes(m, *start_.clock);
  // If encoding yields nothing, the relay copies are skipped too.
  if (frame.empty()) return;
  // An unspecified address means there is no direct path, and the frame then travels by relay
  // alone.
  if (!r.addr.is_unspecified()) {
    const base::Bytes first = transfer_first(r.addr, frame, r.recipient_key, std::nullopt);
    if (!first.empty()) {
      send_datagram(first, r.addr);
      // The alternative address gets only this first datagram; the transfer itself is registered
      // toward r.addr.
      if (r.alt) send_datagram(first, *r.alt);
    }
  }
  relay_copies(RelayFrameKind::chat, frame, r.relay_keys);
}

void CommandLoop::send_ack(const AckSendRequest& r) {
  const std::int64_t now = qxd::OrvenTime::now(*start_.clock);
  const auto time = static_cast<std::int64_t>(r.orven_time);
  wire::Ack a;
  // Two times are in play: the header carries the moment of sending, while a.time names the
  // message being acknowledged. The signature covers the second, as on_ack expects.
  a.head.timestamp = now;
  a.head.signer = own_key_;
  a.head.signature = start_.identity.sign(wire::ack_digest(r.tok, time, r.hash));
  info("Status: Sending MESSAGE_ACK to {} (orven_time {}) via PT", {addr_text(r.addr), LogValue::of_signed(time)});
  a.tok = r.tok;
  a.time = time;
  a.hash = r.hash;
  const base::Bytes frame = wire::to_qxd_bytes(a, *start_.clock);
  if (frame.empty()) return;
  if (!r.addr.is_unspecified()) send_datagram(transfer_first(r.addr, frame, r.recipient_key, std::nullopt), r.addr);
  relay_copies(RelayFrameKind::ack, frame, r.relay_keys);
}

// The frame arrives already encoded, so nothing is signed here. It is copied into the transfer
// because the relay copies below still need it, and those go out under the history kind.
void CommandLoop::send_prepared(PtSendRequest r) {
  if (!r.addr.is_unspecified()) {
    const base::Bytes first = transfer_first(r.addr, r.frame, r.recipient_key, r.tag);
    if (!first.empty()) {
      send_datagram(first, r.addr);
      if (r.alt) send_datagram(first, *r.alt);
    }
  }
  relay_copies(RelayFrameKind::history, r.frame, r.relay_keys);
}

void CommandLoop::send_avatar_request(const AvatarRequestSend& r) {
  // Avatar requests have no relay copies, so without a direct address there is nothing to do.
  if (r.addr.is_unspecified()) {
    info("Status: AVATAR_REQUEST to {}... skipped — relay-only peer, no direct path (avatar falls back to the ZEMK "
         "blob fetch)",
         {LogValue::of_text(short_key(r.device_key))});
    return;
  }
  wire::AvReq m;
  m.head.timestamp = qxd::OrvenTime::now(*start_.clock);
  m.head.signer = own_key_;
  // The timestamp has to be set before this line: the provenance is derived from it, and
  // on_avatar_request recomputes it from the header to compare.
  m.head.provenance = wire::key_time_digest(own_key_, m.head.timestamp);
  m.head.signature = start_.identity.sign(m.head.provenance);
  base::Bytes msg = wire::to_qxd_bytes(m, *start_.clock);
  if (msg.empty()) return;
  info("Status: Sending AVATAR_REQUEST to {} via PT", {addr_text(r.addr)});
  send_datagram(transfer_first(r.addr, std::move(msg), r.device_key, std::nullopt), r.addr);
}

void CommandLoop::send_avatar_response(const AvatarResponseSend& r) {
  // An error reply stored in place of an avatar is never served to a peer.
  if (auto refusal = service_client::read_zemk_reply(r.avatar)) {
    info("Status: refusing to serve avatar error frame {}: {}",
         {LogValue::of_text(refusal->reason), LogValue::of_text(refusal->detail)});
    return;
  }
  if (r.addr.is_unspecified()) {
    info("Status: AVATAR_RESPONSE to {}... skipped — relay-only peer, no direct path (they fetch the blob from ZEMK "
         "instead)",
         {LogValue::of_text(short_key(r.device_key))});
    return;
  }
  wire::AvResp m;
  m.head.timestamp = qxd::OrvenTime::now(*start_.clock);
  m.head.signer = own_key_;
  // The signature covers the avatar through this hash, so the bytes sent must be the very ones
  // hashed here.
  m.head.provenance = primitives::blake3(r.avatar);
  m.head.signature = start_.identity.sign(m.head.provenance);
  m.data = r.avatar;
  base::Bytes msg = wire::to_qxd_bytes(m, *start_.clock);
  if (msg.empty()) return;
  info("Status: Sending AVATAR_RESPONSE to {} ({} bytes avatar) via PT",
       {addr_text(r.addr), LogValue::of_unsigned(r.avatar.size())});
  send_datagram(transfer_first(r.addr, std::move(msg), r.device_key, std::nullopt), r.addr);
}

// A plain transfer has no device key, tag, alternative address or relay copies. The size is logged
// before the payload is moved away.
void CommandLoop::send_transfer(PtTransferRequest r) {
  info("PT: Starting outbound transfer to {} ({} bytes)", {addr_text(r.addr), LogValue::of_unsigned(r.payload.size())});
  send_datagram(transfer_first(r.addr, std::move(r.payload), std::nullopt, std::nullopt), r.addr);
}

}  // namespace qorvat::network::status
