#pragma once
// One bootstrap exchange (challenge, announce, a refused stamp's time) that
// tells at which address the service saw us. The service call lives behind this
// seam; tests and the network thread's callers take it by reference. (The relay
// send is the relay library's.)

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::http {

struct BootstrapOutcome {
  std::optional<SocketAddr> observed;  // where the service saw us
  std::optional<std::string> error;    // only without an observation

  friend bool operator==(const BootstrapOutcome&, const BootstrapOutcome&) = default;
};

class Bootstrap {
 public:
  virtual ~Bootstrap() = default;
  virtual BootstrapOutcome bootstrap_step(const primitives::Ed25519KeyPair& identity, std::uint16_t udp_port) = 0;
};

// Test double: records the ports asked for and answers from a script (an error when empty).
class BootstrapDouble final : public Bootstrap {
 public:
  BootstrapOutcome bootstrap_step(const primitives::Ed25519KeyPair&, std::uint16_t udp_port) override {
    ports.push_back(udp_port);
    if (outcomes.empty()) return {std::nullopt, std::string("bootstrap: no answer scripted")};
    auto outcome = std::move(outcomes.front());
    outcomes.pop_front();
    return outcome;
  }
  std::vector<std::uint16_t> ports;
  std::deque<BootstrapOutcome> outcomes;
};

}  // namespace qorvat::network::http
