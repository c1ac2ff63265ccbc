#pragma once
// The desktop notification target: which conversation a notification would point
// to. There is no notification service to raise one on; the target is only kept.

#include <array>
#include <cstdint>
#include <span>

namespace qorvat::platform {

using NotificationTarget = std::array<std::uint8_t, 32>;

// Records `target` unless the user is looking (window visible and focused, and
// this device holding the attention: `holds_ball`). Any thread; never fails.
void desktop_notify_set_target(std::span<const std::uint8_t, 32> target, bool holds_ball);

// The recorded target; all zero until first set.
NotificationTarget notification_target();

}  // namespace qorvat::platform
