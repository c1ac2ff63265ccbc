#pragma once
// The conversation-state writer: the thread "conv_state" that stores each
// conversation's 13-byte state record off the UI thread. Requests waiting
// together are one batch in which only the newest request of each entry key is
// written, in arrival order. A failed write is logged and dropped; the flag the
// persist writers share records it until the next success of any of them.

#include <optional>
#include <thread>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/durable_writes.hpp"
#include "qorvat/services/services.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {

struct ConvStateRequest {
  yelb::EntryKey key{};
  base::Bytes value;
  std::shared_ptr<yelb::DeviceVault> vault;
  base::DurableWrites::Ticket ticket;
};

// The thread body; returns once every sender is gone and the channel is empty.
void conv_state_writer(base::Receiver<ConvStateRequest> requests, std::shared_ptr<services::Services> services);

// The writer as the application holds it: started by the first post.
class ConvStateWriterSlot {
 public:
  ConvStateWriterSlot() = default;
  ~ConvStateWriterSlot() { stop(); }
  ConvStateWriterSlot(const ConvStateWriterSlot&) = delete;
  ConvStateWriterSlot& operator=(const ConvStateWriterSlot&) = delete;

  void post(ConvStateRequest request, const std::shared_ptr<services::Services>& services);
  // Closes the requests: the writer stores what it holds and ends; waits for it.
  void stop();

 private:
  std::optional<base::Sender<ConvStateRequest>> requests_;
  std::thread thread_;
};

}  // namespace qorvat::app
