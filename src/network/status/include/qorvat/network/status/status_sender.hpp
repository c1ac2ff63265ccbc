#pragma once
// How network tasks hand events to the UI thread: one channel, bounded in the
// program (status_queue.hpp), and a wake-up of the UI's event loop after every
// event it takes.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/channel.hpp"
#include "qorvat/network/status/status_update.hpp"

namespace qorvat::network::status {

// A failed wake-up; `event_type` names the kind of wake-up.
struct WakeError {
  const char* event_type = "";
};
// "WakeError { event_type: \"...\" }".
std::string wake_error_debug(const WakeError& e);

// The UI's wake-up: takes an event code, succeeds or says why not.
using WakeHandle = std::function<std::expected<void, WakeError>(std::uint32_t code)>;
// The wake code of a network event.
inline constexpr std::uint32_t kNetworkWakeCode = 4;

// A wake handle over the event loop's own wake-up (which reports only whether
// it reached the loop).
std::shared_ptr<const WakeHandle> wake_handle_from(std::function<bool()> wake);

class StatusQueueBound;

struct StatusSender {
  std::optional<base::Sender<StatusUpdate>> events;  // none: events are dropped
  std::shared_ptr<const WakeHandle> wake;  // may be null
  // What the channel may hold (status_channel); none: a test's own unbounded channel.
  std::shared_ptr<StatusQueueBound> bound;
};

// Moves the event into the channel (dropped silently when the UI side is gone),
// then wakes the UI loop with code 4, logging a failed wake-up. An event the
// bound refuses is dropped without a wake-up. Never fails.
void send_wake_event(StatusSender& sender, StatusUpdate event);

}  // namespace qorvat::network::status
