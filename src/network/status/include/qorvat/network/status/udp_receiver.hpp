#pragma once
// The receive path of one datagram on the device's port, replies included:
// classification, call media, express signals, the transfer layer, LAN
// beacons, the direct-frame chain and the document dispatch. The receive task
// feeds it from the socket and the relay inject queue; it holds the task-local
// state (the twin chat list) and shared handles to everything else.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "logging/refusal_log.hpp"
#include "qorvat/network/status/status_checker.hpp"

namespace qorvat::network::status {

// A chat frame that arrives again within this long is a twin and is dropped.
inline constexpr std::chrono::seconds kTwinWindow{2};

class UdpReceiver {
 public:
  explicit UdpReceiver(StatusChecker state) : s_(std::move(state)) {}

  // Handles one datagram completely; the label the away log prints for it.
  // `relayed_by`: the contact's key that signed the relay envelope it came in.
  std::string_view handle(base::ByteView datagram, const SocketAddr& from, base::Clock::Monotonic arrival,
                          const std::optional<Key32>& relayed_by = std::nullopt);

  // The dedicated parser of the datagram's section, when it has one: true when
  // that parser accepted the frame (it is then acknowledged and posted) or when
  // its sender may not send it (dropped unanswered, before any verification).
  bool run_direct_frame_chain(base::ByteView datagram, const SocketAddr& from);
  // Everything the chain did not take: decoded as a datagram message.
  void dispatch_document(base::ByteView datagram, const SocketAddr& from);

  StatusChecker& state() { return s_; }

 private:
  struct Twin {
    std::array<std::uint8_t, 8> tok{};
    std::int64_t time = 0;
    std::array<std::uint8_t, 8> data{};
    base::Clock::Monotonic at;
  };

  void post(StatusUpdate event) { send_wake_event(s_.status, std::move(event)); }
  // The transfer layer's acknowledgement of the whole datagram, sent back to
  // its source; a failed send is ignored.
  void acknowledge(base::ByteView datagram, const SocketAddr& to);
  // Whether a verified datagram message of `signer` is within the sender's rate (and counts it).
  bool within_rate(base::ByteView datagram, const Key32& signer);
  // Each takes `datagram` from a contact (or, for chat frames and their
  // acknowledgements, a device the frame's group lists) whose signature holds,
  // and only then acknowledges it.
  void on_chat(wire::Msg msg, base::ByteView datagram, const SocketAddr& from);
  void on_ack(const wire::Ack& ack, base::ByteView datagram, const SocketAddr& from);
  void on_avatar_request(const wire::AvReq& req, base::ByteView datagram, const SocketAddr& from);
  void on_avatar_response(wire::AvResp resp, base::ByteView datagram, const SocketAddr& from);

  StatusChecker s_;
  std::vector<Twin> twins_;
  logging::RefusalLog refusals_;
};

}  // namespace qorvat::network::status
