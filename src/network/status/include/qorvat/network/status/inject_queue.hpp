#pragma once
// The relay inject queue: inner frames the relay pipe took out of service
// envelopes, for the UDP receive task. Bounded at 64 frames and 64 MiB of frames
// in all, so frames from outside never pile up while the receiver lags; the
// receive side waits on the network thread's io_context.

#include <cstddef>

#include "base/bytes.hpp"
#include "qorvat/network/status/async_queue.hpp"

namespace qorvat::network::status {

class RelayInjectQueue : public AsyncQueue<base::Bytes> {
 public:
  static constexpr std::size_t kCapacity = 64;
  static constexpr std::size_t kByteBudget = std::size_t{64} << 20;
  RelayInjectQueue() : AsyncQueue(kCapacity, kByteBudget, [](const base::Bytes& b) { return b.size(); }) {}
};

}  // namespace qorvat::network::status
