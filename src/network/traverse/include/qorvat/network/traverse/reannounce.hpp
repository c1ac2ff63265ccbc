#pragma once
// The re-announce after a network interface change: up to four bootstrap steps
// with the discovery service, 0, 1, 3 and 9 seconds apart, until the service
// has observed our public address again. The address goes to the slot the UI
// thread takes it from, and the UI thread is woken with the event code 4.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/clock.hpp"
#include "base/event_wake.hpp"
#include "base/secret.hpp"
#include "qorvat/network/http/relay.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::traverse {

inline constexpr std::uint32_t kReobservedEvent = 4;
inline constexpr const char* kReannounceThreadName = "reflexive-reseed";
// The delays before the four attempts.
inline constexpr std::array<std::chrono::milliseconds, 4> kReannounceSchedule = {
    std::chrono::milliseconds(0), std::chrono::milliseconds(1'000), std::chrono::milliseconds(3'000),
    std::chrono::milliseconds(9'000)};

// The address the service last observed us at after a re-announce, until the
// UI thread takes it. A newer address overwrites one nobody has taken.
class ReseedObservedAddr {
 public:
  void store(const SocketAddr& address) {
    std::lock_guard lock(mu_);
    address_ = address;
  }
  // The address, leaving the slot empty.
  std::optional<SocketAddr> take() {
    std::lock_guard lock(mu_);
    return std::exchange(address_, std::nullopt);
  }

 private:
  std::mutex mu_;
  std::optional<SocketAddr> address_;
};

// The process's slot: what the program's re-announce saw, until the next
// publication of our address takes it.
std::shared_ptr<ReseedObservedAddr> reseed_observed_slot();

// What the re-announce thread takes when it starts.
struct ReannounceContext {
  std::shared_ptr<http::Bootstrap> bootstrap;
  base::Secret<32> identity_secret;  // the device's Ed25519 signing seed; zero once the thread ends
  std::uint16_t udp_port = 0;
  base::EventWake event_proxy;  // null: no loop to wake; released when the thread ends
  std::shared_ptr<ReseedObservedAddr> observed;
  base::Clock* clock = &base::system_clock();
};

// The thread's body, on the calling thread: returns after the first attempt the
// service answers with an observation, or after the fourth.
void traverse_reannounce_thread(ReannounceContext& ctx);

// Starts the body on a thread of its own named "reflexive-reseed".
std::thread spawn_reflexive_reseed(ReannounceContext ctx);

}  // namespace qorvat::network::traverse
