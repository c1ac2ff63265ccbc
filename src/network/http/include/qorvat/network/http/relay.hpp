#pragma once
// Posting one frame to the discovery service's relay for one device, and one
// bootstrap exchange (challenge, announce, a refused stamp's time) that tells at
// which address the service saw us. The service calls live behind these seams;
// tests and the network thread's callers take them by reference.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/socket_addr.hpp"

namespace qorvat::network::http {

using DeviceKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kRelayRecipientOffline = "relay: recipient offline (frame discarded)";
inline constexpr std::string_view kRelayRecipientLockedOut = "relay: recipient is locked out";

class Relay {
 public:
  virtual ~Relay() = default;
  // Success when the service reports the frame delivered; else the error text.
  virtual std::expected<void, std::string> relay_send(const primitives::Ed25519KeyPair& identity,
                                                      const DeviceKey& recipient, base::ByteView frame) = 0;
};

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

// Test double: records every send and answers from a script (delivered when empty).
class RelayDouble final : public Relay {
 public:
  struct Sent {
    DeviceKey sender;
    DeviceKey recipient;
    base::Bytes frame;
  };
  std::expected<void, std::string> relay_send(const primitives::Ed25519KeyPair& identity, const DeviceKey& recipient,
                                              base::ByteView frame) override {
    sent.push_back({identity.public_key(), recipient, base::Bytes(frame.begin(), frame.end())});
    if (answers.empty()) return {};
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
  std::vector<Sent> sent;
  std::deque<std::expected<void, std::string>> answers;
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
