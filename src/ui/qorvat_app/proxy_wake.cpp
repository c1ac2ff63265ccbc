/*
 * Wraps an event-loop proxy in a shared callable that posts a numeric code as a user event; a null
 * proxy yields a null wake.
 */
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"

#include "vimra/window_shell.hpp"

namespace qorvat::ui {

base::EventWake proxy_wake(std::shared_ptr<vimra::EventLoopProxy> proxy) {
  if (!proxy) return nullptr;
  return std::make_shared<const std::function<void(std::uint32_t)>>(
      [proxy = std::move(proxy)](std::uint32_t code) { proxy->send_event(static_cast<vimra::UserEvent>(code)); });
}

}  // namespace qorvat::ui
