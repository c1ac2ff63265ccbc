/*
 * Keeps one process-wide notification target under a mutex. A new one is ignored while the window
 * is visible and focused and the ball is held here.
 */
#include "qorvat/platform/notification.hpp"

#include <algorithm>
#include <mutex>

#include "qorvat/platform/presence.hpp"

namespace qorvat::platform {
namespace {

std::mutex g_mu;
NotificationTarget g_target{};  // guarded by g_mu

}  // namespace

void desktop_notify_set_target(std::span<const std::uint8_t, 32> target, bool holds_ball) {
  // An ignored call leaves the earlier target in place.
  if (window_visible.load() && window_focused.load() && holds_ball) return;
  std::lock_guard lock(g_mu);
  if (!std::equal(target.begin(), target.end(), g_target.begin())) {
    std::copy(target.begin(), target.end(), g_target.begin());
  }
}

NotificationTarget notification_target() {
  std::lock_guard lock(g_mu);
  return g_target;
}

}  // namespace qorvat::platform
