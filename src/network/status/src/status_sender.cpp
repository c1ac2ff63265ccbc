/*
 * Puts a status event into the channel and then wakes the consumer through an optional handle. If
 * the sender has a bound, the event must first be admitted by it. A failed wake is logged and does
 * not take the event back.
 */
#include "qorvat/network/status/status_sender.hpp"

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/network/status/status_queue.hpp"

namespace qorvat::network::status {

std::string wake_error_debug(const WakeError& e) {
  return base::format("WakeError {{ event_type: \"{}\" }}", e.event_type);
}

std::shared_ptr<const WakeHandle> wake_handle_from(std::function<bool()> wake) {
  return std::make_shared<const WakeHandle>(
      [wake = std::move(wake)](std::uint32_t) -> std::expected<void, WakeError> {
        if (wake()) return {};
        return std::unexpected(WakeError{"user event"});
      });
}

void send_wake_event(StatusSender& sender, StatusUpdate event) {
  if (sender.events && sender.bound) {
    // Size and sender are read before the event is moved away, because release needs the same
    // values if the send fails.
    const std::size_t bytes = status_update_bytes(event);
    const Key32 from = status_update_sender(event);
    // A refused event also skips the wake, since nothing was queued.
    if (!sender.bound->admit(event.index(), bytes, from)) return;
    // A failed send gives the reserved room back at once, as no receiver will ever do so for this
    // event.
    if (!sender.events->send(std::move(event))) sender.bound->release(bytes, from);
  } else if (sender.events) {
    (void)sender.events->send(std::move(event));
  }
  if (!sender.wake) return;
  if (auto woke = (*sender.wake)(kNetworkWakeCode); !woke) {
    logging::log_record(logging::Level::info, "Status: Failed to send wake event: {}",
                        {logging::LogValue::of_text(wake_error_debug(woke.error()))});
  }
}

}  // namespace qorvat::network::status
