#pragma once
// Two notices between the receive task and the UI thread's event drain: the
// interface-change flag (raised by the drain when this device's own LAN
// address, seen in its looped-back beacon, moves; taken by the receive task,
// which then forgets its reflexive addresses) and the re-aimed peer notice (set
// by the receive task when it re-aims call media; taken by the drain's periodic
// network duties).

#include <atomic>
#include <mutex>
#include <optional>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::status {

class InterfaceChangeFlag {
 public:
  void raise() { raised_.store(true); }
  // Reads and clears in one exchange: one raise is taken once.
  bool take() { return raised_.exchange(false); }

 private:
  std::atomic<bool> raised_{false};
};

// The drain's side: remembers this device's LAN address from its own beacons
// and raises the flag when a known address changes.
class OwnLanAddress {
 public:
  explicit OwnLanAddress(InterfaceChangeFlag& flag) : flag_(flag) {}
  // True when the flag was raised.
  bool observe(const IpAddr& addr);

 private:
  InterfaceChangeFlag& flag_;
  std::optional<IpAddr> known_;
};

class ReaimedPeerNotice {
 public:
  // A later value replaces one not yet taken.
  void set(const wire::Key32& device);
  std::optional<wire::Key32> take();

 private:
  std::mutex mu_;
  std::optional<wire::Key32> device_;
};

}  // namespace qorvat::network::status
