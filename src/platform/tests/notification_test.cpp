/*
 * Tests that a new notification target is stored unless the window is visible, focused and holding
 * the ball. The flags and the target are process-wide, so the steps build on each other.
 */
#include <gtest/gtest.h>

#include "qorvat/platform/notification.hpp"
#include "qorvat/platform/presence.hpp"

namespace qorvat::platform {
namespace {

NotificationTarget id(std::uint8_t b) {
  NotificationTarget t{};
  t.fill(b);
  return t;
}

void set_presence(bool visible, bool focused) {
  window_visible = visible;
  window_focused = focused;
}

TEST(NotificationTarget, KeptOnlyWhileTheUserIsNotLooking) {
  // The target is process-wide: other tests may have left one.
  const NotificationTarget before = notification_target();
  set_presence(true, true);
  desktop_notify_set_target(id(1), true);
  EXPECT_EQ(notification_target(), before);

  // Each row turns off one of the three conditions, which is enough to store the target.
  const bool cases[][3] = {{false, true, true}, {true, false, true}, {true, true, false}};
  std::uint8_t next = 2;
  for (const auto& c : cases) {
    set_presence(c[0], c[1]);
    desktop_notify_set_target(id(next), c[2]);
    EXPECT_EQ(notification_target(), id(next));
    // Setting the same target again must change nothing.
    desktop_notify_set_target(id(next), c[2]);
    EXPECT_EQ(notification_target(), id(next));
    ++next;
  }
  set_presence(true, true);
  desktop_notify_set_target(id(99), true);
  // next ends at 5, so the target of the last row, id(4), must remain.
  EXPECT_EQ(notification_target(), id(next - 1));
}

}  // namespace
}  // namespace qorvat::platform
