#pragma once
// This device's outward-facing IPv4 address: the local address of a UDP socket
// bound to 0.0.0.0:0 and connected to 1.1.1.1:80 (connecting sends nothing).

#include <optional>

#include "qorvat/network/socket_addr.hpp"

namespace qorvat::network::http {

class LocalIp {
 public:
  virtual ~LocalIp() = default;
  // None when the host has no route or the socket calls fail.
  virtual std::optional<Ipv4Octets> local_ip() = 0;
};

// The host's sockets.
class SystemLocalIp final : public LocalIp {
 public:
  std::optional<Ipv4Octets> local_ip() override;
};

// Test double: answers with the address it holds and counts the questions.
class FixedLocalIp final : public LocalIp {
 public:
  explicit FixedLocalIp(std::optional<Ipv4Octets> address = std::nullopt) : address_(address) {}
  std::optional<Ipv4Octets> local_ip() override {
    ++calls_;
    return address_;
  }
  void set(std::optional<Ipv4Octets> address) { address_ = address; }
  int calls() const { return calls_; }

 private:
  std::optional<Ipv4Octets> address_;
  int calls_ = 0;
};

}  // namespace qorvat::network::http
