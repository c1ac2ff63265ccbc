#pragma once
// Where the receive task hands datagrams to the parts of the receiver that
// live elsewhere: the transfer layer (DATA packets, its control documents and
// the acknowledgement of single-datagram frames) and the handlers of pings,
// pongs, traversal probes and phonebook messages.

#include <cstddef>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/zemk_message.hpp"

namespace qorvat::network::status {

class TransferSeam {
 public:
  virtual ~TransferSeam() = default;

  // A datagram whose first byte is a lower-case ASCII letter. `relayed_by`: the
  // key that signed the relay envelope it came in (its source is then 0.0.0.0:0).
  virtual void on_data(base::ByteView datagram, const SocketAddr& from, const std::optional<wire::Key32>& relayed_by) = 0;

  struct Offer {
    bool examined = false;  // looked at as a possible control document or SPEC
    bool claimed = false;   // handled; the receive task is done with it
  };
  virtual Offer offer_document(base::ByteView datagram, const SocketAddr& from,
                               const std::optional<wire::Key32>& relayed_by) = 0;

  // A packet `device` signed at `stamp` (e6 ticks) came from `at`: the transfers
  // it announced move there when it is fresh and newer than any seen for them.
  virtual void sender_moved(const wire::Key32& device, const SocketAddr& at, std::int64_t stamp) = 0;

  // The encoded acknowledgement of a single-datagram frame whose BLAKE3 hash is
  // `hash` (index 0, stream 0); empty when it cannot be built.
  virtual base::Bytes single_packet_ack(const wire::Key32& hash) = 0;

  // Moves `device`'s queued outbound items onto a path just proved, with
  // `alternate` as their second address; returns how many moved.
  virtual std::size_t retarget_queued(const wire::Key32& device, const SocketAddr& path,
                                      const std::optional<SocketAddr>& alternate) = 0;
};

// The receive task's answer until a transfer layer is installed: DATA is
// dropped, no document is claimed and no acknowledgement is built.
class NoTransferLayer final : public TransferSeam {
 public:
  void on_data(base::ByteView, const SocketAddr&, const std::optional<wire::Key32>&) override {}
  Offer offer_document(base::ByteView, const SocketAddr&, const std::optional<wire::Key32>&) override { return {}; }
  void sender_moved(const wire::Key32&, const SocketAddr&, std::int64_t) override {}
  base::Bytes single_packet_ack(const wire::Key32&) override { return {}; }
  std::size_t retarget_queued(const wire::Key32&, const SocketAddr&, const std::optional<SocketAddr>&) override {
    return 0;
  }
};

// Pings and pongs, reflection and punches, phonebook requests and responses.
class PeerMessageSeam {
 public:
  virtual ~PeerMessageSeam() = default;
  virtual void on_message(wire::ZemkMessage message, base::ByteView datagram, const SocketAddr& from) = 0;
};

// Until their handlers exist: logs "Status: unhandled {} message from {}".
class UnhandledPeerMessages final : public PeerMessageSeam {
 public:
  void on_message(wire::ZemkMessage message, base::ByteView datagram, const SocketAddr& from) override;
};

}  // namespace qorvat::network::status
