#pragma once
// The transfer layer plugged into the receive task: DATA stored and
// acknowledged, control documents fed to the sending half, announcements
// admitted, and each verified transfer summarised and dispatched. The state's
// lock is released before anything is sent or posted.

#include <memory>

#include "qorvat/network/pt/state.hpp"
#include "qorvat/network/status/frame_gate.hpp"
#include "qorvat/network/status/receive_seams.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/status/status_sender.hpp"
#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::status {

class PtTransferLayer final : public TransferSeam {
 public:
  PtTransferLayer(std::shared_ptr<pt::SharedPtState> pt, std::shared_ptr<udp::DatagramSocket> socket,
                  GateTables gate, StatusSender status);

  void on_data(base::ByteView datagram, const SocketAddr& from, const std::optional<wire::Key32>& relayed_by) override;
  Offer offer_document(base::ByteView datagram, const SocketAddr& from,
                       const std::optional<wire::Key32>& relayed_by) override;
  void sender_moved(const wire::Key32& device, const SocketAddr& at, std::int64_t stamp) override;
  base::Bytes single_packet_ack(const wire::Key32& hash) override;
  std::size_t retarget_queued(const wire::Key32& device, const SocketAddr& path,
                              const std::optional<SocketAddr>& alternate) override;

 private:
  void send(base::ByteView bytes, const SocketAddr& to);

  std::shared_ptr<pt::SharedPtState> pt_;
  std::shared_ptr<udp::DatagramSocket> socket_;
  GateTables gate_;
  StatusSender status_;
};

}  // namespace qorvat::network::status
