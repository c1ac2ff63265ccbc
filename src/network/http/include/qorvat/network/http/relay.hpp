#pragma once
// One bootstrap exchange (challenge, announce, a refused stamp's time) that
// tells at which address the service saw us. The service call lives behind this
// seam; its double for tests is in testing/. (The relay send is the relay
// library's.)

#include <array>
#include <cstdint>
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

}  // namespace qorvat::network::http
