#pragma once
// Test support (never linked into the program): a bootstrap seam that plays
// scripted outcomes and notes when, on which thread, with which key and for
// which port each step ran; a step may take time on a manual clock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/thread.hpp"
#include "qorvat/network/http/relay.hpp"

namespace qorvat::network::http::testing {

class BootstrapDouble final : public Bootstrap {
 public:
  // Each step moves `clock` on by `step_takes`; past the script a step observes nothing.
  BootstrapDouble(base::ManualClock& clock, std::deque<BootstrapOutcome> outcomes,
                  std::chrono::nanoseconds step_takes = {})
      : clock_(clock), outcomes_(std::move(outcomes)), step_takes_(step_takes) {}

  BootstrapOutcome bootstrap_step(const primitives::Ed25519KeyPair& identity, std::uint16_t udp_port) override {
    starts.push_back(clock_.monotonic_now());
    keys.push_back(identity.public_key());
    ports.push_back(udp_port);
    threads.push_back(base::thread_name());
    clock_.advance(step_takes_);
    if (outcomes_.empty()) return {};
    auto outcome = std::move(outcomes_.front());
    outcomes_.pop_front();
    return outcome;
  }

  std::vector<base::Clock::Monotonic> starts;
  std::vector<primitives::Ed25519PublicKey> keys;
  std::vector<std::uint16_t> ports;
  std::vector<std::string> threads;

 private:
  base::ManualClock& clock_;
  std::deque<BootstrapOutcome> outcomes_;
  std::chrono::nanoseconds step_takes_;
};

}  // namespace qorvat::network::http::testing
