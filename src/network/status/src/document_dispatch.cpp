// The document dispatch: datagram messages by kind, and the handlers of chat
// frames, message acknowledgements and the avatar exchange.

#include <algorithm>
#include <cstring>
#include <string>
#include <variant>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/status/udp_receiver.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

// No log line carries more than this many of a peer's raw bytes.
constexpr std::size_t kMaxDumpBytes = 256;

using logging::info;

// Two lower-case hex digits a byte, separated by spaces; past the cap, " ...".
std::string hex_dump(base::ByteView d) {
  // At most n bytes are shown: a 300-byte datagram gives 256 pairs, which is 767 characters with
  // the spaces, and then " ..." makes 771.
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::size_t n = std::min(d.size(), kMaxDumpBytes);
  std::string out;
  // Three characters a byte, less the space the first one lacks, plus four for the tail: at n =
  // 256 this reserves 772, so the string never has to grow.
  out.reserve(n * 3 + 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += kDigits[d[i] >> 4];
    out += kDigits[d[i] & 15];
  }
  if (d.size() > n) out += " ...";
  return out;
}

LogValue addr_text_value(const SocketAddr& a) { return LogValue::of_text(a.to_text()); }

// True for the seven kinds that dispatch_document only logs: a datagram of such a kind is neither
// acknowledged nor posted.
template <class T>
constexpr bool kServiceKind =
    std::is_same_v<T, wire::ZemkType0> || std::is_same_v<T, wire::ZemkType1> || std::is_same_v<T, wire::ZemkType2> ||
    std::is_same_v<T, wire::ZemkType3> || std::is_same_v<T, wire::ZemkType4> || std::is_same_v<T, wire::ZemkType5> ||
    std::is_same_v<T, wire::ZemkType6>;

// The first eight bytes of a key or hash. Twins are compared by these prefixes, which keeps an
// entry small.
std::array<std::uint8_t, 8> prefix8(const Key32& k) {
  std::array<std::uint8_t, 8> p;
  std::memcpy(p.data(), k.data(), 8);
  return p;
}

}  // namespace

// Decodes once and routes by type. The raw bytes d travel along with the decoded message because
// the rate check and the acknowledgement work on the datagram itself, even after parts of the
// message have been moved out.
void UdpReceiver::dispatch_document(base::ByteView d, const SocketAddr& from) {
  auto message = wire::from_qxd_bytes(d);
  if (!message) {
    // The limit on this line is keyed by address without the port, so a host that changes ports
    // still shares one allowance. A refused entry skips the hex dump as well.
    if (!refusals_.admit("Status: Parse error", from.ip.normalized().to_text(), s_.clock->monotonic_now())) return;
    info("Status: Parse error: {} (len={}, hex: {})",
         {LogValue::of_text(message.error().text), LogValue::of_unsigned(d.size()), LogValue::of_text(hex_dump(d))});
    return;
  }
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        // Each handler looks the sender up, then checks the signature, and the
        // datagram is acknowledged only when both held.
        if constexpr (std::is_same_v<T, wire::Msg>) {
          on_chat(std::move(m), d, from);
        } else if constexpr (std::is_same_v<T, wire::Ack>) {
          on_ack(m, d, from);
        } else if constexpr (std::is_same_v<T, wire::AvReq>) {
          on_avatar_request(m, d, from);
        } else if constexpr (std::is_same_v<T, wire::AvResp>) {
          on_avatar_response(std::move(m), d, from);
        } else if constexpr (kServiceKind<T>) {
          info("Status: Unknown message type received");
        } else {
          // What is left, such as ping, pong and punch, goes to the peer_messages object with no
          // sender lookup, rate check or acknowledgement made here.
          s_.peer_messages->on_message(std::move(m), d, from);
        }
      },
      *message);
}

// The order matters: the cheap lookup comes before the signature check, and the rate is charged
// only after the signature holds, so a forged frame can't spend the named signer's tokens.
void UdpReceiver::on_chat(wire::Msg msg, base::ByteView d, const SocketAddr& from) {
  const Key32& signer = msg.head.signer;
  // A signer who is no contact may still write if the roster for this message's tok lists it.
  // Others are dropped without a log line.
  if (!s_.contact_pubkeys->contains(signer) && !s_.rosters->lists(msg.tok, signer)) return;
  if (!chat_frame_verifies(msg)) return;
  if (!within_rate(d, signer)) return;
  // Acknowledged before the twin check, so a repeated frame is answered again although it is not
  // posted again.
  acknowledge(d, from);

  const auto now = s_.clock->monotonic_now();
  // Entries leave once they are kTwinWindow old; one stamped later than now is kept.
  std::erase_if(twins_, [&](const Twin& t) { return t.at <= now && now - t.at >= kTwinWindow; });
  // A twin has the same tok, timestamp and data. Lane, prev and era are not compared, so the same
  // data and time under another lane still counts as a twin.
  const Twin twin{prefix8(msg.tok), msg.head.timestamp, prefix8(primitives::blake3(msg.data)), now};
  const bool seen = std::any_of(twins_.begin(), twins_.end(), [&](const Twin& t) {
    return t.tok == twin.tok && t.time == twin.time && t.data == twin.data;
  });
  if (seen) {
    info("Status: collapsed twin chat frame (orven_time {}) from {}",
         {LogValue::of_signed(msg.head.timestamp), addr_text_value(from)});
    return;
  }
  // Only a first arrival is recorded. A repeat does not renew the entry, so the window runs from
  // the first frame.
  twins_.push_back(twin);
  s_.ping_failures->forget(signer);
  post(Online{signer, true, from, {}});
  // signer refers into msg, so this move has to come after its last use.
  post(chat_message_event(std::move(msg), from));
}

// Accepts the same senders as on_chat, with the roster chosen by ack.tok. The signature covers
// tok, time and hash, where time is that of the acknowledged message and not the header's own
// timestamp.
void UdpReceiver::on_ack(const wire::Ack& ack, base::ByteView d, const SocketAddr& from) {
  if (!s_.contact_pubkeys->contains(ack.head.signer) && !s_.rosters->lists(ack.tok, ack.head.signer)) return;
  info("Status: MESSAGE_ACK received from {} (orven_time {})", {addr_text_value(from), LogValue::of_signed(ack.time)});
  if (!ed25519_verify32(wire::ack_digest(ack.tok, ack.time, ack.hash), ack.head.signer, ack.head.signature)) {
    info("  -> REJECTED (bad signature)");
    return;
  }
  if (!within_rate(d, ack.head.signer)) return;
  acknowledge(d, from);
  post(MessageAck{ack.tok, ack.hash, static_cast<std::uint64_t>(ack.time), ack.head.signer});
}

// Contacts only: being listed in a roster is not enough for the avatar exchange.
void UdpReceiver::on_avatar_request(const wire::AvReq& req, base::ByteView d, const SocketAddr& from) {
  if (!s_.contact_pubkeys->contains(req.head.signer)) return;
  info("Status: AVATAR_REQUEST received from {}", {addr_text_value(from)});
  // The signature covers only the provenance, so the provenance is first recomputed from signer
  // and timestamp. Without that, a valid pair could be carried over to a different timestamp.
  if (wire::key_time_digest(req.head.signer, req.head.timestamp) != req.head.provenance ||
      !ed25519_verify32(req.head.provenance, req.head.signer, req.head.signature)) {
    info("  -> REJECTED (bad signature)");
    return;
  }
  if (!within_rate(d, req.head.signer)) return;
  acknowledge(d, from);
  post(AvatarRequestReceived{from, req.head.signer});
}

// Verification needs the avatar bytes in place, so the data is moved into the event only at the
// end.
void UdpReceiver::on_avatar_response(wire::AvResp resp, base::ByteView d, const SocketAddr& from) {
  if (!s_.contact_pubkeys->contains(resp.head.signer)) return;
  info("Status: AVATAR_RESPONSE received from {} ({} bytes avatar)",
       {addr_text_value(from), LogValue::of_unsigned(resp.data.size())});
  if (!avatar_response_verifies(resp)) {
    info("  -> REJECTED (bad signature)");
    return;
  }
  if (!within_rate(d, resp.head.signer)) return;
  acknowledge(d, from);
  post(AvatarReceived{std::move(resp.data), from, resp.head.signer});
}

// The false turns off the freshness and repeat checks, leaving the sender's token bucket to
// decide. Repeated chat frames therefore get through to the twin check in on_chat.
bool UdpReceiver::within_rate(base::ByteView d, const Key32& signer) {
  const GateTables tables = s_.gate_tables();
  return posted(take_frame(tables.gate(), d, signer, qxd::OrvenTime::now(*s_.clock), s_.clock->monotonic_now(), false));
}

void UnhandledPeerMessages::on_message(wire::ZemkMessage message, base::ByteView, const SocketAddr& from) {
  // Indexed by the variant's alternative, so the names must follow its order: index 7 is "ping".
  // The assertion below catches a wrong count but not a wrong order.
  static constexpr std::string_view kNames[] = {"zemk", "zemk", "zemk", "zemk", "zemk", "zemk", "zemk",
                                                "ping", "pong", "msg", "ack", "pb_req", "pb_resp", "av_req",
                                                "av_resp", "reflect", "reflect_resp", "punch", "punch_ack"};
  static_assert(std::size(kNames) == std::variant_size_v<wire::ZemkMessage>);
  info("Status: unhandled {} message from {}",
       {LogValue::of_text(std::string(kNames[message.index()])), addr_text_value(from)});
}

}  // namespace qorvat::network::status
