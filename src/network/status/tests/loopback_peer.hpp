#pragma once
// A device of the loopback tests: its identity, a UDP socket of its own on
// 127.0.0.1, the receive tables pointing at it, the channel its events arrive
// on and a recording relay.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"

namespace qorvat::network::status::testing {

struct LoopbackPeer {
  LoopbackPeer(boost::asio::io_context& io, base::ManualClock& clock, std::uint8_t seed)
      : identity(primitives::Ed25519KeyPair::from_seed(base::testing::filled(seed))) {
    auto bound = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
    EXPECT_TRUE(bound);
    if (bound) socket = std::shared_ptr<udp::DatagramSocket>(std::move(*bound));
    auto [tx, rx] = base::channel<StatusUpdate>();
    events.emplace(std::move(rx));
    tables.status = StatusSender{std::move(tx), nullptr};
    tables.socket = socket;
    tables.clock = &clock;
    tables.own_key = identity.public_key();
    tables.local_ip = std::make_shared<FixedLocalIp>();
  }

  Key32 key() const { return identity.public_key(); }
  SocketAddr addr() const { return socket->local_addr(); }

  primitives::Ed25519KeyPair identity;
  std::shared_ptr<udp::DatagramSocket> socket;
  StatusChecker tables;
  std::shared_ptr<zemk::RelayDouble> relay = std::make_shared<zemk::RelayDouble>();
  std::optional<base::Receiver<StatusUpdate>> events;
  std::shared_ptr<UdpReceiveTask> task;
};

}  // namespace qorvat::network::status::testing
