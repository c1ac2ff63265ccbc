#pragma once
// The bound of the event channel to the UI thread: it holds at most
// kStatusQueueEvents events and kStatusQueueBytes payload bytes. At the cap a
// new event is dropped and counted under its kind, never an older one, so the
// order of what is kept holds; the peers' retransmissions and sync records
// repair what was dropped. Past half of either cap, each sender (the key that
// signed an event's frame; events of no signer share one) adds only while it
// holds less than a fair share: with n other senders holding events, 1/(n + 2)
// of that cap, so one sender at its share leaves room for the others' events. The receiving end releases each event's
// room as it takes the event.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "base/channel.hpp"
#include "qorvat/network/status/status_sender.hpp"
#include "qorvat/network/status/status_update.hpp"

namespace qorvat::network::status {

inline constexpr std::size_t kStatusQueueEvents = 65'536;
inline constexpr std::size_t kStatusQueueBytes = std::size_t{256} << 20;

struct StatusQueueLimits {
  std::size_t events = kStatusQueueEvents;
  std::size_t bytes = kStatusQueueBytes;
};

// The bytes an event holds beside its own record: frames, blobs, payloads and lists.
std::size_t status_update_bytes(const StatusUpdate& event);
// The sender an event counts for: the key that signed its frame or announced
// its transfer; all zeros for events of no signer.
Key32 status_update_sender(const StatusUpdate& event);

// What the channel holds, shared by its senders and its receiver.
class StatusQueueBound {
 public:
  explicit StatusQueueBound(StatusQueueLimits limits = {}) : limits_(limits) {}

  // Room for one event of kind `kind` with `bytes` payload bytes: taken, or the
  // event is counted as dropped. The first drop of an overflow logs
  // "NET: status queue full — …", the first event taken after it "NET: status
  // queue has room again — …" with the drops by kind.
  bool admit(std::size_t kind, std::size_t bytes, const Key32& sender = {});
  // The room of an event that left the channel (taken, or refused by a closed channel).
  void release(std::size_t bytes, const Key32& sender = {});

  std::size_t events() const;
  std::size_t bytes() const;
  // What `sender`'s events hold.
  std::size_t events_of(const Key32& sender) const;

 private:
  const StatusQueueLimits limits_;
  mutable std::mutex mu_;
  std::size_t events_ = 0;
  std::size_t bytes_ = 0;
  bool overflowing_ = false;
  std::array<std::uint64_t, kStatusUpdateKinds> dropped_{};
  struct Held {
    std::size_t events = 0;
    std::size_t bytes = 0;
  };
  std::map<Key32, Held> senders_;  // only senders holding events
};

// "ChatMessage 3, Online 1": the drops by kind, in declaration order, kinds without drops left out.
std::string dropped_by_kind_text(const std::array<std::uint64_t, kStatusUpdateKinds>& dropped);

// The UI thread's end of the bounded channel.
class StatusReceiver {
 public:
  std::expected<StatusUpdate, base::RecvError> try_recv() { return took(rx_.try_recv()); }
  template <class Clock, class Duration>
  std::expected<StatusUpdate, base::RecvError> recv_until(std::chrono::time_point<Clock, Duration> deadline) {
    return took(rx_.recv_until(deadline));
  }
  std::size_t size() const { return rx_.size(); }
  const StatusQueueBound& bound() const { return *bound_; }

 private:
  friend std::pair<StatusSender, StatusReceiver> status_channel(StatusQueueLimits limits);
  StatusReceiver(base::Receiver<StatusUpdate> rx, std::shared_ptr<StatusQueueBound> bound)
      : rx_(std::move(rx)), bound_(std::move(bound)) {}

  std::expected<StatusUpdate, base::RecvError> took(std::expected<StatusUpdate, base::RecvError> event) {
    if (event) bound_->release(status_update_bytes(*event), status_update_sender(*event));
    return event;
  }

  base::Receiver<StatusUpdate> rx_;
  std::shared_ptr<StatusQueueBound> bound_;
};

// The channel from the network thread to the UI thread, bounded by `limits`.
// The sender has no wake-up yet; the caller gives it one.
std::pair<StatusSender, StatusReceiver> status_channel(StatusQueueLimits limits = {});

}  // namespace qorvat::network::status
