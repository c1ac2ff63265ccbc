#pragma once
// The relay inject queue: inner frames the relay pipe took out of service
// envelopes, each with the contact's device key that signed its envelope, for
// the UDP receive task. Bounded at 64 frames and 64 MiB of frames in all, so
// frames from outside never pile up while the receiver lags; the receive side
// waits on the network thread's io_context.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "qorvat/network/status/async_queue.hpp"

namespace qorvat::network::status {

struct RelayedFrame {
  std::array<std::uint8_t, 32> sender{};  // the key that signed the envelope
  base::Bytes frame;
};

class RelayInjectQueue : public AsyncQueue<RelayedFrame> {
 public:
  static constexpr std::size_t kCapacity = 64;
  static constexpr std::size_t kByteBudget = std::size_t{64} << 20;
  RelayInjectQueue() : AsyncQueue(kCapacity, kByteBudget, [](const RelayedFrame& f) { return f.frame.size(); }) {}
};

}  // namespace qorvat::network::status
