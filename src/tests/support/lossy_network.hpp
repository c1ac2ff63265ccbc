#pragma once
// The program's own network thread kept to this process (isolated_network.hpp)
// on a socket that loses, repeats or reorders datagrams by the test's rules,
// optionally stamping what it receives by a clock of the test's.

#include <functional>
#include <memory>

#include "isolated_network.hpp"
#include "qorvat/network/pt/testing/lossy_socket.hpp"
#include "qorvat/network/status/peer_socket.hpp"

namespace qorvat::testing {

using LossyRules = std::function<void(network::pt::testing::LossySocket&)>;

// The bound peer socket whose thread handle is a LossySocket set up by `rules`.
class LossyPeerSocket final : public network::status::PeerSocket {
 public:
  LossyPeerSocket(base::UniqueFd fd, LossyRules rules, std::uint64_t seed)
      : inner_(std::move(fd)), rules_(std::move(rules)), seed_(seed) {}
  std::optional<std::size_t> request_receive_buffer(std::size_t bytes) override {
    return inner_.request_receive_buffer(bytes);
  }
  std::expected<std::shared_ptr<network::udp::DatagramSocket>, network::status::SocketSetupError> register_duplicate(
      boost::asio::io_context& io) override {
    auto handle = inner_.register_duplicate(io);
    if (!handle) return std::unexpected(handle.error());
    auto held = std::make_shared<Held>(std::move(*handle), seed_);
    if (rules_) rules_(held->lossy);
    return std::shared_ptr<network::udp::DatagramSocket>(held, &held->lossy);
  }
  std::optional<std::uint16_t> local_port() override { return inner_.local_port(); }

 private:
  struct Held {
    Held(std::shared_ptr<network::udp::DatagramSocket> socket, std::uint64_t seed)
        : inner(std::move(socket)), lossy(*inner, seed) {}
    std::shared_ptr<network::udp::DatagramSocket> inner;
    network::pt::testing::LossySocket lossy;
  };
  network::status::FdPeerSocket inner_;
  LossyRules rules_;
  std::uint64_t seed_;
};

inline ui::NetworkStarter lossy_network_starter(LossyRules rules, base::Clock* clock = nullptr,
                                                std::uint64_t seed = 0x10557) {
  return [rules = std::move(rules), clock, seed](network::status::NetworkStart start, base::UniqueFd socket) {
    isolate(start);
    if (clock) start.clock = clock;
    return network::status::start_network_thread(
        std::move(start), std::make_shared<LossyPeerSocket>(std::move(socket), rules, seed));
  };
}

}  // namespace qorvat::testing
